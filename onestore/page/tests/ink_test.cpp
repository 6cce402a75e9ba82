#include "onestore/page/ink/ink.hpp"

#include <gtest/gtest.h>

#include "onestore/page/tests/helpers.hpp"

#include <bit>
#include <cmath>
#include <functional>
#include <limits>

#include "onestore/read/tests/image_builder.hpp"

namespace onestore {
namespace {
namespace ink_test {

using testing::ByteWriter;
using testing::varints;

constexpr const char* kX = "{598A6A8F-52C0-4BA0-93AF-AF357411A561}";
constexpr const char* kY = "{B53F9F75-04E0-4498-A7EE-C30DBB5A9011}";
constexpr const char* kPressure = "{7307502D-F9F4-4E18-B3F2-2CE1B1A3610C}";
constexpr const char* kOther = "{00000000-0000-0000-0000-0000000000AB}";

std::vector<std::uint8_t> table(std::initializer_list<std::tuple<const char*, std::int32_t, std::int32_t>> records) {
  ByteWriter w;
  for (const auto& [guid, minimum, maximum] : records) {
    w.guid(guid_constant(guid)).u32(static_cast<std::uint32_t>(minimum)).u32(static_cast<std::uint32_t>(maximum)).zeros(8);
  }
  return w.data;
}

ExGuid id(std::uint32_t n) { return ExGuid{testing::test_guid(0x70), n}; }

// A drawing of one stroke with the packet and dimension table given; ink 1, data 2, stroke 3, style 4.
struct Drawing {
  DocumentObjects objects;
  DocumentObject& at(std::uint32_t n) { return objects[id(n)]; }
};

Drawing drawing(std::vector<std::uint8_t> packet, std::vector<std::uint8_t> dimensions) {
  Drawing d;
  kind::Ink ink;
  ink.data = id(2);
  d.at(1).kind = ink;
  kind::InkData data;
  data.strokes = {id(3)};
  d.at(2).kind = data;
  kind::InkStroke stroke;
  stroke.path = std::move(packet);
  stroke.style = id(4);
  d.at(3).kind = stroke;
  kind::InkStyle style;
  style.dimensions = std::move(dimensions);
  d.at(4).kind = style;
  return d;
}

Result<Ink> decode(Drawing& d) { return decode_ink(d.objects, id(1), d.at(1)); }

TEST(InkDecoding, PointsAndPressure) {
  // X deltas 1000 and 1000, in either table order and with another dimension between.
  for (const auto& dimensions : {table({{kX, 0, 0}, {kY, 0, 0}}), table({{kY, 0, 0}, {kOther, 0, 0}, {kX, 0, 0}})}) {
    const bool x_first = dimensions.size() == 64;
    Drawing d = x_first ? drawing(varints({8, 2000, 2000, 0, 0}), dimensions) : drawing(varints({12, 0, 0, 5, 5, 2000, 2000}), dimensions);
    auto ink = decode(d);
    ASSERT_TRUE(ink) << ink.error();
    ASSERT_EQ(ink->strokes[0].points.size(), 2u);
    EXPECT_FLOAT_EQ(ink->strokes[0].points[0].first, 28.346457f);
    EXPECT_FLOAT_EQ(ink->strokes[0].points[1].first, 56.692913f);
    EXPECT_TRUE(ink->strokes[0].pressure.empty());
  }
  // Pressure from 0 to 1023: sums 0, 512, 1023.
  Drawing pressed = drawing(varints({18, 0, 0, 0, 0, 0, 0, 0, 1024, 1022}), table({{kX, 0, 0}, {kY, 0, 0}, {kPressure, 0, 1023}}));
  auto ink = decode(pressed);
  ASSERT_TRUE(ink) << ink.error();
  ASSERT_EQ(ink->strokes[0].pressure.size(), 3u);
  EXPECT_EQ(ink->strokes[0].pressure[0], 0.0f);
  EXPECT_NEAR(ink->strokes[0].pressure[1], 0.5005f, 1e-4);
  EXPECT_EQ(ink->strokes[0].pressure[2], 1.0f);
  std::get<kind::InkStyle>(pressed.at(4).kind).ignore_pressure = true;
  EXPECT_TRUE(decode(pressed)->strokes[0].pressure.empty());
  // A packet of just a zero count: a stroke without points.
  Drawing empty = drawing(varints({1}), table({{kX, 0, 0}, {kY, 0, 0}}));
  EXPECT_TRUE(decode(empty)->strokes[0].points.empty());
}

TEST(InkDecoding, BrokenDrawingsAreRefused) {
  const auto xy = table({{kX, 0, 0}, {kY, 0, 0}});
  struct Case {
    const char* message;
    std::function<Drawing()> make;
  };
  const std::vector<Case> cases{
      {"Missing ink data", [&] { Drawing d = drawing({}, xy); d.objects.erase(id(2)); return d; }},
      {"Ink data has the wrong type", [&] { Drawing d = drawing({}, xy); d.at(2).kind = kind::Outline{}; return d; }},
      {"Missing ink stroke", [&] { Drawing d = drawing({}, xy); d.objects.erase(id(3)); return d; }},
      {"Ink stroke has the wrong type", [&] { Drawing d = drawing({}, xy); d.at(3).kind = kind::Outline{}; return d; }},
      {"Missing ink stroke style", [&] { Drawing d = drawing({}, xy); d.objects.erase(id(4)); return d; }},
      {"Ink stroke style has the wrong type", [&] { Drawing d = drawing({}, xy); d.at(4).kind = kind::Outline{}; return d; }},
      {"Ink dimension table has an invalid length", [&] { return drawing(varints({0}), {1, 2, 3}); }},
      {"Ink dimension table lacks X and Y", [&] { return drawing(varints({0}), table({{kX, 0, 0}})); }},
      {"Ink stroke packet is malformed", [&] { return drawing({}, xy); }},
      {"Ink stroke packet is malformed", [&] { return drawing(varints({2, 4, 0}), xy); }},
      {"Ink stroke packet is malformed", [&] { return drawing({0x84}, xy); }},
      {"Ink stroke packet does not cover its dimensions", [&] { return drawing(varints({2, 4}), xy); }},
      {"Missing nested ink", [&] { Drawing d = drawing(varints({0}), xy); d.at(1).children = {id(9)}; return d; }},
      {"Nested ink leads back to its own drawing",
       [&] {
         Drawing d = drawing(varints({0}), xy);
         d.at(1).children = {id(5)};
         d.at(5).kind = kind::Ink{};
         d.at(5).children = {id(6)};
         d.at(6).kind = kind::Ink{};
         d.at(6).children = {id(1)};
         return d;
       }},
  };
  for (const Case& c : cases) {
    Drawing d = c.make();
    auto ink = decode(d);
    ASSERT_FALSE(ink) << c.message;
    EXPECT_EQ(ink.error(), (Error{0, c.message}));
  }
}

TEST(InkDecoding, GroupsShapesAndBounds) {
  const auto xy = table({{kX, 0, 0}, {kY, 0, 0}});
  Drawing d = drawing(varints({0}), xy);
  // A nested drawing twice (not a cycle), and a child of another kind, skipped.
  d.at(1).children = {id(5), id(7), id(5)};
  kind::Ink inner;
  inner.data = id(12);
  d.at(5).kind = inner;
  d.at(7).kind = kind::Paragraph{};
  d.at(12).kind = kind::InkData{{id(13)}, std::nullopt};
  kind::InkStroke stroke;
  stroke.path = varints({4, 2540 * 2, 2540 * 2});  // one point at (72, 72)
  stroke.style = id(4);
  d.at(13).kind = stroke;
  kind::Ink& root = std::get<kind::Ink>(d.at(1).kind);
  root.shape_kind = 11;
  root.line = ByteWriter().u32(std::bit_cast<std::uint32_t>(1.0f)).u32(std::bit_cast<std::uint32_t>(2.0f))
                  .u32(std::bit_cast<std::uint32_t>(3.0f)).u32(std::bit_cast<std::uint32_t>(4.0f)).data;
  auto ink = decode(d);
  ASSERT_TRUE(ink) << ink.error();
  ASSERT_EQ(ink->groups.size(), 2u);
  EXPECT_EQ(ink->shape, (InkShape{ink_shape::Line{{36.0f, 72.0f}, {108.0f, 144.0f}}}));
  EXPECT_EQ(ink_bounds(*ink), (InkRect{72.0f, 72.0f, 0.0f, 0.0f}));
  EXPECT_FALSE(ink_bounds(Ink{}));

  root.line->resize(12);
  EXPECT_FALSE(decode(d)->shape);
  root.line = ByteWriter().u32(std::bit_cast<std::uint32_t>(std::numeric_limits<float>::infinity())).zeros(12).data;
  EXPECT_FALSE(decode(d)->shape);
  root.shape_kind = 12;
  root.anchors = std::vector<std::uint8_t>(20, 0);
  EXPECT_FALSE(decode(d)->shape);
  root.anchors = std::vector<std::uint8_t>(32, 0);
  ASSERT_TRUE(decode(d)->shape);
  EXPECT_EQ(std::get<ink_shape::Closed>(*decode(d)->shape).anchors.size(), 1u);
}

TEST(InkUnits, PointsBackToStoredUnits) {
  const std::vector<Point> points{{28.346457f, 0.0176f}, {-0.0176f, std::nanf("")}, {1e30f, -1e30f}};
  EXPECT_EQ(ink_units_from_points(points, 0), (std::vector<std::int64_t>{1000, -1, std::numeric_limits<std::int64_t>::max()}));
  EXPECT_EQ(ink_units_from_points(points, 1), (std::vector<std::int64_t>{1, 0, std::numeric_limits<std::int64_t>::min()}));
  std::size_t at = 0;
  const std::vector<std::uint8_t> longest{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01};
  EXPECT_EQ(read_unsigned_leb128(longest, at), std::numeric_limits<std::uint64_t>::max());
  at = 0;
  const std::vector<std::uint8_t> too_long{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x81};
  EXPECT_FALSE(read_unsigned_leb128(too_long, at));
}

}  // namespace ink_test
}  // namespace
}  // namespace onestore
