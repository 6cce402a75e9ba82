#include "onestore/section/wire.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace onestore {
namespace {

using Bytes = std::vector<std::uint8_t>;

Transaction sample() {
  Transaction t;
  t.base = Bytes(1024, 7);
  t.length = 5000;
  t.append = {1, 2, 255};
  t.patches = {Patch{24, {9, 8}}, Patch{40, {}}};
  t.header = Bytes(1024, 0);
  t.header[0] = 200;
  return t;
}

std::string bytes_text(const Bytes& bytes) {
  std::string out = "[";
  for (std::size_t i = 0; i < bytes.size(); ++i) out += (i ? "," : "") + std::to_string(bytes[i]);
  return out + "]";
}

TEST(TransactionJson, CompactKeysInOrderAndBack) {
  const Transaction t = sample();
  const std::string text = transaction_json(t);
  const std::string expected = "{\"base\":" + bytes_text(t.base) + ",\"length\":5000,\"append\":[1,2,255]," +
                               "\"patches\":[[24,[9,8]],[40,[]]],\"header\":" + bytes_text(t.header) + "}";
  EXPECT_EQ(text, expected);
  auto back = read_transaction_json(text);
  ASSERT_TRUE(back) << back.error().message;
  ASSERT_TRUE(*back);
  EXPECT_EQ(**back, t);

  EXPECT_EQ(transaction_json(std::nullopt), "null");
  auto none = read_transaction_json("  null");
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);

  Transaction bare = t;
  bare.append.clear();
  bare.patches.clear();
  EXPECT_NE(transaction_json(bare).find("\"append\":[],\"patches\":[]"), std::string::npos);

  auto wire = transaction_of(wire_of(t));
  ASSERT_TRUE(wire);
  EXPECT_EQ(*wire, t);
}

TEST(TransactionJson, ReadingForms) {
  const Transaction t = sample();
  const std::string base = bytes_text(t.base), header = bytes_text(t.header);
  const std::string reordered = "{\"header\":" + header + ",\"extra\":{\"a\":[1]},\"patches\":[],\"append\":[],\"length\":3,\"base\":" + base + "}";
  auto keyed = read_transaction_json(reordered);
  ASSERT_TRUE(keyed) << keyed.error().message;
  EXPECT_EQ((*keyed)->length, 3u);
  auto positional = read_transaction_json("[" + base + ",3,[],[[1,[2]]]," + header + "]");
  ASSERT_TRUE(positional) << positional.error().message;
  EXPECT_EQ((*positional)->patches, (std::vector<Patch>{Patch{1, {2}}}));

  struct Case {
    const char* name;
    std::string text;
    std::string message;
  };
  const std::string tail = ",\"append\":[],\"patches\":[],\"header\":" + header + "}";
  const std::vector<Case> cases{
      {"a short base", "{\"base\":" + bytes_text(Bytes(1023, 0)) + ",\"length\":0" + tail, "A transaction header is 1024 bytes"},
      {"a long header", "{\"base\":" + base + ",\"length\":0,\"append\":[],\"patches\":[],\"header\":" + bytes_text(Bytes(1025, 0)) + "}",
       "A transaction header is 1024 bytes"},
      {"an empty header", "{\"base\":" + base + ",\"length\":0,\"append\":[],\"patches\":[],\"header\":[]}",
       "A transaction header is 1024 bytes"},
      {"a repeated key", "{\"base\":" + base + ",\"length\":0,\"length\":1" + tail, "duplicate field `length`"},
      {"a missing key", "{\"length\":0,\"append\":[],\"patches\":[]}", "missing field `base`"},
      {"four elements", "[" + base + ",3,[],[]]", "invalid length 4, expected struct Wire with 5 elements"},
      {"a byte out of range", "{\"base\":" + base + ",\"length\":0,\"append\":[256],\"patches\":[],\"header\":" + header + "}",
       "invalid value: integer `256`, expected u8"},
      {"a number", "5", "invalid type: integer `5`, expected struct Wire"},
  };
  for (const Case& c : cases) {
    auto read = read_transaction_json(c.text);
    ASSERT_FALSE(read) << c.name;
    EXPECT_EQ(read.error().message, c.message) << c.name;
  }
  for (const char* broken : {"nul", "{\"base\":[1,", "null x"}) {
    auto read = read_transaction_json(broken);
    ASSERT_FALSE(read) << broken;
    EXPECT_NE(read.error().message.find("line 1, column"), std::string::npos) << read.error().message;
  }
}

}  // namespace
}  // namespace onestore
