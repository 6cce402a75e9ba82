#include "onestore/section/wire.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace onestore {
namespace {
namespace wire_test {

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
}

// Failures are the text reader's own, with the line and column where reading stopped.
TEST(TransactionJson, ReaderFailuresNameTheirPlace) {
  const Transaction t = sample();
  const std::string base = bytes_text(t.base), header = bytes_text(t.header);
  const std::string keyed = transaction_json(t);
  struct Case {
    const char* name;
    std::string text;
    std::string message;
    std::size_t line;
    std::size_t column;
  };
  const std::vector<Case> cases{
      {"a partial literal", "nul", "EOF while parsing a value", 1, 4},
      {"another word", "nult", "expected ident", 1, 4},
      {"an unfinished array", "{\"base\":[1,", "EOF while parsing a list", 1, 12},
      {"text after null", "null x", "trailing characters", 1, 6},
      {"text after the object", keyed + "\n  }", "trailing characters", 2, 3},
      {"six elements", "[" + base + ",3,[],[]," + header + ",[]]", "trailing characters", 1, 0},
      {"a repeated key on the second line", "{\"length\":0,\n\"length\":1}", "duplicate field `length`", 2, 10},
      {"the first missing key in order", "{\"header\":" + header + ",\"base\":" + base + ",\"length\":1}",
       "missing field `append`", 1, 0},
      {"a negative length", "{\"base\":" + base + ",\"length\":-1}", "invalid value: integer `-1`, expected u64", 1, 0},
      {"a fractional byte", "{\"base\":[1.5]}", "invalid type: floating point `1.5`, expected u8", 1, 0},
      {"bytes as a string", "{\"base\":\"AAEC\"}", "invalid type: string \"AAEC\", expected a sequence", 1, 0},
      {"a patch of three elements", "{\"patches\":[[1,[],2]]}", "trailing characters", 1, 0},
      {"a patch without bytes", "{\"patches\":[[1]]}", "invalid length 1, expected a tuple of size 2", 1, 0},
      {"a header of 1023 bytes", "{\"base\":" + base + ",\"length\":0,\"append\":[],\"patches\":[],\"header\":" +
                                     bytes_text(Bytes(1023, 0)) + "} x",
       "A transaction header is 1024 bytes", 1, 0},
  };
  for (const Case& c : cases) {
    auto read = read_transaction_json(c.text);
    ASSERT_FALSE(read) << c.name;
    EXPECT_EQ(read.error().message, c.message) << c.name;
    EXPECT_EQ(read.error().line, c.line) << c.name;
    if (c.column != 0) {
      EXPECT_EQ(read.error().column, c.column) << c.name;
    }
    EXPECT_GT(read.error().column, 0u) << c.name;
  }
}

TEST(TransactionJson, ExtraKeysAndEmptyPatchesReadBack) {
  Transaction t = sample();
  t.patches = {Patch{7, {}}};
  std::string text = transaction_json(t);
  EXPECT_NE(text.find("\"patches\":[[7,[]]]"), std::string::npos);
  text.insert(1, "\"note\":[{\"base\":1},null,\"x\"],");
  auto back = read_transaction_json(" \t\r\n" + text + "\n ");
  ASSERT_TRUE(back) << to_string(back.error());
  ASSERT_TRUE(*back);
  EXPECT_EQ(**back, t);
}

}  // namespace wire_test
}  // namespace
}  // namespace onestore
