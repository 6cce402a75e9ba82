#include "onestore/support/identity.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>


namespace onestore {
namespace {

const std::vector<std::uint8_t> kSample = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99,
                                           0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0x05, 0x00, 0x00, 0x00};

TEST(IdentityExGuid, StoredFormReadsAndShowsAsText) {
  StoreCursor c(kSample, 40);
  auto id = read_ex_guid(c);
  ASSERT_TRUE(id);
  EXPECT_EQ(ex_guid_text(*id), "{33221100-5544-7766-8899-AABBCCDDEEFF},5");
  EXPECT_EQ(c.offset(), 60u);
  EXPECT_EQ(ex_guid_text(ExGuid{}), "{00000000-0000-0000-0000-000000000000},0");
  EXPECT_EQ(ex_guid_text(ExGuid{id->guid, 4294967295u}), "{33221100-5544-7766-8899-AABBCCDDEEFF},4294967295");
}

TEST(IdentityExGuid, StoredFormFailures) {
  struct Case {
    std::size_t length;
    std::uint64_t offset;
  };
  // 15 bytes left: at the cursor's own offset; 16 to 19: after the GUID.
  for (Case c : {Case{0, 100}, Case{15, 100}, Case{16, 116}, Case{19, 116}}) {
    StoreCursor cursor(ByteView(kSample).first(c.length), 100);
    auto r = read_ex_guid(cursor);
    ASSERT_FALSE(r) << c.length;
    EXPECT_EQ(r.error(), (Error{c.offset, "Truncated structure"})) << c.length;
  }
  std::vector<std::uint8_t> zero(20, 0);
  StoreCursor ok(zero, 0);
  EXPECT_TRUE(read_ex_guid(ok)->is_zero());
  zero[16] = 1;
  StoreCursor bad(zero, 8);
  EXPECT_EQ(read_ex_guid(bad).error(), (Error{8, "Zero GUID has a nonzero extension"}));
}

TEST(IdentityExGuid, TextFormParsing) {
  const std::string one = "{7B5C52E4-D88C-4DA7-AEB1-5378D02996D3},1";
  auto parsed = parse_ex_guid(one);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->guid, guid_constant("{7B5C52E4-D88C-4DA7-AEB1-5378D02996D3}"));
  EXPECT_EQ(parsed->guid.bytes[0], 0xE4);
  EXPECT_EQ(parsed->n, 1u);
  EXPECT_EQ(ex_guid_text(*parsed), one);
  EXPECT_EQ(*parse_ex_guid("{7b5c52e4-d88c-4da7-aeb1-5378d02996d3},1"), *parsed);
  EXPECT_EQ(parse_ex_guid("{7B5C52E4-D88C-4DA7-AEB1-5378D02996D3},4294967295")->n, 4294967295u);
  EXPECT_TRUE(parse_ex_guid("{00000000-0000-0000-0000-000000000000},0")->is_zero());

  for (const char* bad : {
           "{7B5C52E4-D88C-4DA7-AEB1-5378D02996D3},01",
           "{7B5C52E4-D88C-4DA7-AEB1-5378D02996D3},+1",
           "{7B5C52E4-D88C-4DA7-AEB1-5378D02996D3},4294967296",
           "{7B5C52E4-D88C-4DA7-AEB1-5378D02996D3},",
           "7B5C52E4-D88C-4DA7-AEB1-5378D02996D3},1",
           "{7B5C52E4-D88C-4DA7-AEB1-5378D02996D3,1",
           "{7B5C52E4D88C-4DA7-AEB1-5378D02996D3-},1",
           "{7B5C52E4-D88C-4DA7-AEB1-5378D02996DG},1",
           "{00000000-0000-0000-0000-000000000000},5",
           "(7B5C52E4-D88C-4DA7-AEB1-5378D02996D3),1",
           "{7B5C52E4-D88C-4DA7-AEB1-5378D02996D3},1 ",
           "{7B5C52E4-D88C-4DA7-AEB1-5378D02996D3},12345678901",
           "{7B5C52E4-D88C-4DA7-AEB1-5378D02996D3}\xC3\xA9,1",
       }) {
    EXPECT_EQ(parse_ex_guid(bad).error(), (Error{0, "Invalid extended GUID"})) << bad;
  }
}

TEST(IdentityExGuid, OrderIsStoredBytesThenN) {
  ExGuid a, b;
  a.guid.bytes[15] = 1;
  b.guid.bytes[15] = 2;
  b.guid.bytes[0] = 0;
  EXPECT_LT(a, b);
  ExGuid c = a;
  c.guid.bytes[0] = 1;  // first stored byte outranks everything after it
  EXPECT_LT(b, c);
  ExGuid two{a.guid, 2}, ten{a.guid, 10};
  EXPECT_LT(two, ten);
  // Text order would put Data1's high byte first; stored order puts its low byte first.
  ExGuid low = *parse_ex_guid("{000000FF-0000-0000-0000-000000000000},1");
  ExGuid high = *parse_ex_guid("{01000000-0000-0000-0000-000000000000},1");
  EXPECT_LT(high, low);
}

TEST(IdentityRandom, VersionAndVariantBits) {
  std::set<Guid> seen;
  for (int i = 0; i < 64; ++i) {
    auto g = random_guid();
    ASSERT_TRUE(g);
    EXPECT_EQ(g->bytes[7] & 0xF0, 0x40);
    EXPECT_EQ(g->bytes[8] & 0xC0, 0x80);
    seen.insert(*g);
  }
  EXPECT_EQ(seen.size(), 64u);
  EXPECT_EQ(guid_text(*random_guid())[15], '4');
}

}  // namespace
}  // namespace onestore
