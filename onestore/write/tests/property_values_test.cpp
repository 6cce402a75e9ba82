#include "onestore/write/property_values.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "onestore/read/properties.hpp"
#include "onestore/read/tests/image_builder.hpp"

namespace onestore {
namespace {
namespace property_values_test {

using testing::ByteWriter;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kNoOsids = 0x80000000;
constexpr std::uint32_t kExtended = 0x40000000;

std::uint32_t compact(std::uint32_t index, std::uint32_t n = 1) { return (index << 8) | n; }

Bytes compacts(std::initializer_list<std::uint32_t> ids) {
  ByteWriter w;
  for (std::uint32_t id : ids) w.u32(id);
  return w.data;
}

Bytes vec(ByteView v) { return {v.begin(), v.end()}; }

Bytes encoded(const std::vector<PropertyUpdate>& properties) {
  auto image = encode_property_set(properties);
  EXPECT_TRUE(image) << image.error();
  return image ? *image : Bytes{};
}

TEST(CreateEncodeImages, ByteExactLayouts) {
  struct Case {
    const char* name;
    std::vector<PropertyUpdate> properties;
    Bytes expected;
  };
  const Bytes line = measurement_bytes(std::vector<MeasurementPoint>{{0, 0}, {72, 36}});
  const std::vector<Case> cases = {
      {"empty list: OIDs header with bit 31, no properties, two padding bytes",
       {},
       {0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00}},
      {"one Bool carries its value in the id and nothing in rgData",
       {{0x88001D96, {}}},
       {0x00, 0x00, 0x00, 0x80, 0x01, 0x00, 0x96, 0x1D, 0x00, 0x88, 0, 0, 0, 0, 0, 0}},
      {"an array of two object references: CompactIDs in the stream, the count in rgData",
       {{0x24001C26, compacts({compact(1), compact(2)})}},
       ByteWriter()
           .u32(kNoOsids | 2).u32(compact(1)).u32(compact(2))
           .u16(1).u32(0x24001C26).u32(2).zeros(2).data},
      {"only a context reference: an empty OSIDs stream before the ContextIDs, bit 30 on both",
       {{0x30001D00, compacts({compact(5, 3)})}},
       ByteWriter()
           .u32(kExtended).u32(kExtended).u32(1).u32(compact(5, 3))
           .u16(1).u32(0x30001D00).zeros(2).data},
      {"only an object-space reference: OIDs and OSIDs without flags",
       {{0x28001D00, compacts({compact(4)})}},
       ByteWriter().u32(0).u32(1).u32(compact(4)).u16(1).u32(0x28001D00).zeros(6).data},
      {"an image already a multiple of 8 gets no padding",
       {{0x10001D01, {0x34, 0x12}}, {0x08001D02, {}}},
       ByteWriter().u32(kNoOsids).u16(2).u32(0x10001D01).u32(0x08001D02).u16(0x1234).data},
      {"each stream keeps list order, arrays keep their own order",
       {{0x20000001, compacts({compact(1)})},
        {0x2C000002, compacts({compact(2), compact(3)})},
        {0x24000003, compacts({compact(4), compact(5)})},
        {0x30000004, compacts({compact(6)})},
        {0x20000005, compacts({compact(7)})}},
       ByteWriter()
           .u32(kExtended | 4).u32(compact(1)).u32(compact(4)).u32(compact(5)).u32(compact(7))
           .u32(kExtended | 2).u32(compact(2)).u32(compact(3))
           .u32(1).u32(compact(6))
           .u16(5).u32(0x20000001).u32(0x2C000002).u32(0x24000003).u32(0x30000004).u32(0x20000005)
           .u32(2).u32(2).zeros(2).data},
      {"scalars of every width, NoData and length-prefixed data in list order",
       {{0x04000001, {}},
        {0x0C000002, {0xAB}},
        {0x14000003, {1, 2, 3, 4}},
        {0x18000004, {1, 2, 3, 4, 5, 6, 7, 8}},
        {0x1C000005, {}},
        {0x1C000006, {9, 8, 7}}},
       ByteWriter()
           .u32(kNoOsids).u16(6)
           .u32(0x04000001).u32(0x0C000002).u32(0x14000003).u32(0x18000004).u32(0x1C000005).u32(0x1C000006)
           .u8(0xAB).u32(0x04030201).u64(0x0807060504030201ull).u32(0).u32(3).u8(9).u8(8).u8(7)
           .zeros(2).data},
      {"a straight ink line: 16 measurement bytes behind their length",
       {{0x1C001DAC, line}},
       ByteWriter().u32(kNoOsids).u16(1).u32(0x1C001DAC).u32(0x10).bytes(line).zeros(2).data},
  };
  for (const Case& c : cases) {
    const Bytes image = encoded(c.properties);
    EXPECT_EQ(image, c.expected) << c.name;
    EXPECT_TRUE(parse_property_set(image)) << c.name;
  }
}

TEST(CreateEncodeImages, ParsesBackToTheGivenValues) {
  const std::vector<PropertyUpdate> properties = {
      {0x24000001, compacts({compact(1), compact(2)})},
      {0x88000002, {}},
      {0x1C000003, {'t', 'e', 'x', 't'}},
      {0x2C000004, compacts({compact(3)})},
      {0x20000005, compacts({compact(4)})},
      {0x34000006, compacts({compact(5), compact(6)})},
      {0x14000007, {4, 3, 2, 1}},
  };
  const Bytes image = encoded(properties);
  auto parsed = parse_property_set(image);
  ASSERT_TRUE(parsed) << parsed.error();
  ASSERT_EQ(parsed->sets.size(), 1u);
  ASSERT_EQ(parsed->sets[0].size(), properties.size());
  for (std::size_t i = 0; i < properties.size(); ++i) {
    const PropertyEntry& entry = parsed->sets[0][i];
    EXPECT_EQ(entry.id, properties[i].id) << i;
    if (const auto* b = std::get_if<property_value::Bytes>(&entry.value)) {
      EXPECT_EQ(vec(b->bytes), properties[i].value) << i;
    } else if (const auto* r = std::get_if<property_value::References>(&entry.value)) {
      EXPECT_EQ(vec(r->ids), properties[i].value) << i;
    } else {
      EXPECT_TRUE(properties[i].value.empty()) << i;
    }
  }
  EXPECT_EQ(image.size() % 8, 0u);
}

// The type-7 length limit (0x3FFFFFFF bytes) is not exercised here: an owned value of a gigabyte costs
// seconds of first-touch page faults per run. The editing engine checks the same limit on borrowed values
// (write_test), and the parser its stored form.
TEST(CreateEncodeLimits, PropertyCount) {
  std::vector<PropertyUpdate> many(0xFFFF, PropertyUpdate{0x04000001, {}});
  const Bytes image = encoded(many);
  EXPECT_EQ(load_u16(image.data() + 4), 0xFFFF);
  EXPECT_EQ(image.size(), (4 + 2 + 4 * 0xFFFFull + 7) & ~7ull);
}

TEST(CreateEncodePreconditionsDeathTest, BrokenPreconditionsEndTheProgram) {
  struct Case {
    const char* name;
    std::vector<PropertyUpdate> properties;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"Bool with bytes", {{0x08000001, {1}}}, "NoData and Bool values are empty"},
      {"four-byte value of three bytes", {{0x14000001, {1, 2, 3}}}, "fixed-size values have exactly their size"},
      {"single reference of eight bytes", {{0x20000001, Bytes(8, 0)}}, "single references are exactly 4 bytes"},
      {"reference array of six bytes", {{0x24000001, Bytes(6, 0)}}, "reference arrays are a multiple of 4 bytes"},
      {"array of property sets", {{0x40000001, Bytes(4, 0)}}, "property types 0x1 to 0xD only"},
      {"type 0", {{0x00000001, {}}}, "property types 0x1 to 0xD only"},
      {"65,536 properties", std::vector<PropertyUpdate>(0x10000, PropertyUpdate{0x04000001, {}}),
       "at most 65,535 properties"},
  };
  for (const Case& c : cases) {
    EXPECT_DEATH((void)encode_property_set(c.properties), c.message) << c.name;
  }
}

TEST(CreateEncodeText, Utf16WithTerminator) {
  struct Case {
    const char* name;
    std::string text;
    Bytes expected;
  };
  const std::vector<Case> cases = {
      {"empty text is the terminator alone", "", {0x00, 0x00}},
      {"two letters", "Ab", {0x41, 0x00, 0x62, 0x00, 0x00, 0x00}},
      {"two- and three-byte UTF-8", "\xC3\xA9\xE2\x82\xAC", {0xE9, 0x00, 0xAC, 0x20, 0x00, 0x00}},
      {"above U+FFFF: a surrogate pair", "\xF0\x9F\x98\x80", {0x3D, 0xD8, 0x00, 0xDE, 0x00, 0x00}},
      {"a stray continuation byte", "a\x80" "b", {0x61, 0x00, 0xFD, 0xFF, 0x62, 0x00, 0x00, 0x00}},
      // The cut sequence E2 82 is one ill-formed part, then the letter.
      {"a cut sequence is one replacement", "\xE2\x82" "b", {0xFD, 0xFF, 0x62, 0x00, 0x00, 0x00}},
      {"an encoded surrogate is refused at its second byte", "\xED\xA0\x80",
       {0xFD, 0xFF, 0xFD, 0xFF, 0xFD, 0xFF, 0x00, 0x00}},
      {"an overlong form", "\xC0\xAF", {0xFD, 0xFF, 0xFD, 0xFF, 0x00, 0x00}},
      {"a zero byte is a unit of its own", std::string("a\0b", 3), {0x61, 0x00, 0x00, 0x00, 0x62, 0x00, 0x00, 0x00}},
  };
  for (const Case& c : cases) EXPECT_EQ(utf16le_bytes(c.text), c.expected) << c.name;
}

TEST(CreateEncodeText, AuthorInitialsThenName) {
  struct Case {
    const char* name;
    std::string author;
    Bytes initials;
  };
  const std::vector<Case> cases = {
      {"two lower-case words", "ada lovelace", {0x41, 0x00, 0x4C, 0x00, 0x00, 0x00}},
      {"no words", "", {0x00, 0x00}},
      {"only spaces", "   ", {0x00, 0x00}},
      {"the sharp s gives two capitals", "\xC3\x9F" "ach", {0x53, 0x00, 0x53, 0x00, 0x00, 0x00}},
  };
  for (const Case& c : cases) {
    const auto properties = author_properties(c.author);
    ASSERT_EQ(properties.size(), 2u) << c.name;
    EXPECT_EQ(properties[0].id, 0x1C001DF8u) << c.name;
    EXPECT_EQ(properties[0].value, c.initials) << c.name;
    EXPECT_EQ(properties[1].id, 0x1C001D75u) << c.name;
    EXPECT_EQ(properties[1].value, utf16le_bytes(c.author)) << c.name;
  }
  // Both are length-prefixed values.
  const Bytes image = encoded(author_properties("ada lovelace"));
  EXPECT_EQ(load_u32(image.data() + 14), 6u);
}

TEST(CreateEncodeMeasurements, HalfInchFloats) {
  using Points = std::vector<MeasurementPoint>;
  struct Case {
    const char* name;
    Points points;
    Bytes expected;
  };
  const float inf = std::numeric_limits<float>::infinity();
  const std::vector<Case> cases = {
      {"no points", {}, {}},
      {"(0, 0) and (72, 36) are 0, 0, 2, 1", {{0, 0}, {72, 36}},
       {0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x80, 0x3F}},
      {"one point is 1/36 rounded to single precision", {{1, 1}}, {0x39, 0x8E, 0xE3, 0x3C, 0x39, 0x8E, 0xE3, 0x3C}},
      {"negative zero keeps its sign", {{-0.0f, 0}}, {0, 0, 0, 0x80, 0, 0, 0, 0}},
      {"infinities stay infinite", {{inf, -inf}}, {0, 0, 0x80, 0x7F, 0, 0, 0x80, 0xFF}},
  };
  for (const Case& c : cases) EXPECT_EQ(measurement_bytes(c.points), c.expected) << c.name;

  const Bytes nan = measurement_bytes(Points{{std::numeric_limits<float>::quiet_NaN(), 0}});
  ASSERT_EQ(nan.size(), 8u);
  float first;
  std::memcpy(&first, nan.data(), 4);
  EXPECT_TRUE(std::isnan(first));
}

}  // namespace property_values_test
}  // namespace
}  // namespace onestore
