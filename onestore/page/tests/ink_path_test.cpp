// The stroke paths and dimension tables new ink stores: their exact bytes, and what the ink reader makes
// of them again.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "onestore/page/ink/ink.hpp"
#include "onestore/read/tests/image_builder.hpp"
#include "onestore/read/schema.hpp"

namespace onestore {
namespace {
namespace ink_path_test {

using Bytes = std::vector<std::uint8_t>;

InkStroke stroke_of(std::vector<Point> points, std::vector<float> pressure = {}) {
  InkStroke s;
  s.points = std::move(points);
  s.pressure = std::move(pressure);
  s.width = 1;
  s.height = 1;
  return s;
}

TEST(InkPath, SignedIntegers) {
  const std::vector<std::pair<std::int64_t, Bytes>> cases{
      {0, {0x00}}, {-1, {0x03}}, {1, {0x02}}, {63, {0x7E}}, {64, {0x80, 0x01}}, {-64, {0x81, 0x01}},
      {2540, {0xD8, 0x27}}, {-177, {0xE3, 0x02}}, {std::int64_t{1} << 40, {0x80, 0x80, 0x80, 0x80, 0x80, 0x40}},
  };
  for (const auto& [value, bytes] : cases) {
    Bytes out;
    append_signed_leb128(out, value);
    EXPECT_EQ(out, bytes) << value;
    std::size_t at = 0;
    const auto read = read_unsigned_leb128(out, at);
    ASSERT_TRUE(read);
    EXPECT_EQ(at, out.size());
    EXPECT_EQ((*read & 1) ? -static_cast<std::int64_t>(*read >> 1) : static_cast<std::int64_t>(*read >> 1), value);
  }
}

TEST(InkPath, StrokeBytes) {
  struct Case {
    const char* name;
    InkStroke stroke;
    Bytes bytes;
  };
  const std::vector<Case> cases{
      {"two points without pressure: x 0 and 2540, y 0 and 1270", stroke_of({{0, 0}, {72, 36}}),
       {0x08, 0x00, 0xD8, 0x27, 0x00, 0xEC, 0x13}},
      {"two points with pressure: x 353 then -177, y 706 then 0, pressure 512 then 511",
       stroke_of({{10, 20}, {5, 20}}, {0.5f, 1.0f}),
       {0x0C, 0xC2, 0x05, 0xE3, 0x02, 0x84, 0x0B, 0x00, 0x80, 0x08, 0xFE, 0x07}},
      {"pressure below 0 and above 1 clamped to 0 and 1023", stroke_of({{0, 0}, {0, 0}}, {-0.2f, 1.7f}),
       {0x0C, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFE, 0x0F}},
      {"one point: absolute coordinates", stroke_of({{72, 36}}), {0x04, 0xD8, 0x27, 0xEC, 0x13}},
      {"one point with pressure", stroke_of({{72, 36}}, {1.0f}), {0x06, 0xD8, 0x27, 0xEC, 0x13, 0xFE, 0x0F}},
      {"negative coordinates, halves away from zero", stroke_of({{-1.8f, 0}, {1.8f, 0}}),
       // ±63.5 HIMETRIC: x -64 then +128.
       {0x08, 0x81, 0x01, 0x80, 0x02, 0x00, 0x00}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(encode_ink_path(c.stroke), c.bytes) << c.name;
  }
}

std::uint32_t f32_bits(const Bytes& bytes, std::size_t at) {
  return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (std::uint32_t{bytes[at + 3]} << 24);
}

TEST(InkPath, DimensionTables) {
  const Bytes free_hand_x{0x8F, 0x6A, 0x8A, 0x59, 0xC0, 0x52, 0xA0, 0x4B, 0x93, 0xAF, 0xAF, 0x35, 0x74, 0x11, 0xA5, 0x61,
                          0x00, 0x00, 0x00, 0x00, 0x80, 0x07, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x21, 0xE2, 0xE2, 0x41};
  const Bytes free_hand = ink_dimension_table(false, false);
  ASSERT_EQ(free_hand.size(), 64u);
  EXPECT_EQ(Bytes(free_hand.begin(), free_hand.begin() + 32), free_hand_x);

  struct Record {
    std::string_view guid;
    float minimum, maximum;
    std::uint32_t units, resolution;
  };
  constexpr float kLow = -2147483648.0f, kHigh = 2147483647.0f;
  const Record x{kInkDimensionXGuid, 0, 1920, 2, 0x41E2E221}, y{kInkDimensionYGuid, 0, 1080, 2, 0x41E2C58B};
  const Record sx{kInkDimensionXGuid, kLow, kHigh, 2, 0x447A0000}, sy{kInkDimensionYGuid, kLow, kHigh, 2, 0x447A0000};
  const Record p{kInkDimensionPressureGuid, 0, 1023, 0, 0x3F800000};
  struct Case {
    bool shape, pressure;
    std::vector<Record> records;
  };
  const std::vector<Case> cases{
      {false, false, {x, y}}, {false, true, {x, y, p}}, {true, false, {sx, sy}}, {true, true, {sx, sy, p}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.shape) + std::to_string(c.pressure));
    const Bytes table = ink_dimension_table(c.shape, c.pressure);
    ASSERT_EQ(table.size(), 32 * c.records.size());
    for (std::size_t i = 0; i < c.records.size(); ++i) {
      const Record& r = c.records[i];
      const Guid g = guid_constant(r.guid);
      EXPECT_EQ(Bytes(table.begin() + 32 * i, table.begin() + 32 * i + 16), Bytes(g.bytes.begin(), g.bytes.end()));
      EXPECT_EQ(ink_dimension_range(table, i), (std::pair<float, float>{r.minimum, r.maximum}));
      EXPECT_EQ(f32_bits(table, 32 * i + 24), r.units);
      EXPECT_EQ(f32_bits(table, 32 * i + 28), r.resolution);
    }
  }
}

// A drawing of the given strokes, each with the dimension table it needs; what the page reads back is the
// stroke at HIMETRIC precision and pressure in 1023 steps.
TEST(InkPath, TheReaderGivesTheStrokesBack) {
  const Guid g = testing::test_guid(0x71);
  const auto id = [&](std::uint32_t n) { return ExGuid{g, n}; };
  std::vector<InkStroke> strokes{stroke_of({{0, 0}, {72, 36}, {-10.3f, 400.77f}}),
                                 stroke_of({{10, 20}, {5, 20}}, {0.5f, 1.0f}), stroke_of({{1.5f, 2.25f}}, {0.25f})};
  for (bool shape : {false, true}) {
    DocumentObjects objects;
    kind::Ink ink;
    ink.data = id(2);
    objects[id(1)].kind = ink;
    kind::InkData data;
    for (std::uint32_t k = 0; k < strokes.size(); ++k) {
      strokes[k].id = id(10 + k);
      data.strokes.push_back(strokes[k].id);
      kind::InkStroke stored;
      stored.path = encode_ink_path(strokes[k]);
      stored.style = id(20 + k);
      objects[strokes[k].id].kind = stored;
      kind::InkStyle style;
      style.dimensions = ink_dimension_table(shape, !strokes[k].pressure.empty());
      style.ignore_pressure = strokes[k].pressure.empty() && !shape ? std::optional<bool>(true) : std::nullopt;
      objects[id(20 + k)].kind = style;
    }
    objects[id(2)].kind = data;
    auto read = decode_ink(objects, id(1), objects.at(id(1)));
    ASSERT_TRUE(read) << read.error();
    ASSERT_EQ(read->strokes.size(), strokes.size());
    for (std::size_t k = 0; k < strokes.size(); ++k) {
      const InkStroke& back = read->strokes[k];
      ASSERT_EQ(back.points.size(), strokes[k].points.size());
      for (std::size_t i = 0; i < back.points.size(); ++i) {
        const auto stored = [](float v) { return std::round(v * 2540.0f / 72.0f) * 72.0f / 2540.0f; };
        EXPECT_EQ(back.points[i].first, stored(strokes[k].points[i].first));
        EXPECT_EQ(back.points[i].second, stored(strokes[k].points[i].second));
      }
      ASSERT_EQ(back.pressure.size(), strokes[k].pressure.size());
      for (std::size_t i = 0; i < back.pressure.size(); ++i) {
        EXPECT_EQ(back.pressure[i], std::round(strokes[k].pressure[i] * 1023.0f) / 1023.0f);
      }
    }
  }
}

}  // namespace ink_path_test
}  // namespace
}  // namespace onestore
