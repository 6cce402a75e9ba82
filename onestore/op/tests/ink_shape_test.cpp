#include "onestore/op/lower/ink_shape.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "onestore/page/op/format.hpp"

namespace onestore {
namespace {
namespace ink_shape_test {

InkStroke pen() {
  InkStroke pen;
  pen.id = ExGuid{guid_constant("{0a0b0c0d-1111-2222-3333-444455556666}"), 9};
  pen.points = {{5.0f, 5.0f}};
  pen.pressure = {0.5f};
  pen.width = 2.0f;
  pen.height = 3.0f;
  pen.color = 0x00FF00;
  pen.transparency = 40;
  pen.pen_tip = 1;
  pen.raster_operation = 9;
  return pen;
}

// A coordinate as the store keeps it: whole hundredths of a millimetre.
float snapped(float v) { return std::round(v * 2540.0f / 72.0f) * 72.0f / 2540.0f; }

Ink made(ShapeKind kind, Point start, Point end) {
  auto ink = shape_ink(kind, start, end, pen());
  if (!ink) ADD_FAILURE() << ink.error().message;
  return ink ? *ink : Ink{};
}

std::vector<std::vector<Point>> paths_of(const Ink& ink) {
  std::vector<std::vector<Point>> out;
  for (const auto& stroke : ink.strokes) out.push_back(stroke.points);
  return out;
}

TEST(InkShapes, EveryKindMakesItsPathsAndShape) {
  struct Case {
    ShapeKind kind;
    std::size_t strokes;
    std::size_t points;  // of the first stroke
    bool line;
  };
  const std::vector<Case> cases = {
      {ShapeKind::Line, 1, 2, true},
      {ShapeKind::Arrow, 2, 2, true},
      {ShapeKind::Rectangle, 1, 5, false},
      {ShapeKind::Ellipse, 1, 51, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    const Ink ink = made(c.kind, {36.0f, 72.0f}, {108.0f, 144.0f});
    ASSERT_EQ(ink.strokes.size(), c.strokes);
    EXPECT_EQ(ink.strokes[0].points.size(), c.points);
    EXPECT_EQ(std::holds_alternative<ink_shape::Line>(*ink.shape), c.line);
    EXPECT_TRUE(ink.groups.empty());
    EXPECT_EQ(ink.layout, Layout{});
    std::set<ExGuid> ids{ink.id};
    for (const auto& stroke : ink.strokes) {
      ids.insert(stroke.id);
      EXPECT_TRUE(stroke.pressure.empty());
      EXPECT_EQ(stroke.width, 2.0f);
      EXPECT_EQ(stroke.height, 3.0f);
      EXPECT_EQ(stroke.color, 0x00FF00u);
      EXPECT_EQ(stroke.transparency, 40);
      EXPECT_EQ(stroke.pen_tip, 1);
      EXPECT_EQ(stroke.raster_operation, 9);
      for (const auto& [x, y] : stroke.points) {
        EXPECT_EQ(x, snapped(x));
        EXPECT_EQ(y, snapped(y));
      }
    }
    EXPECT_EQ(ids.size(), ink.strokes.size() + 1) << "every identity is fresh";
    EXPECT_FALSE(ids.contains(pen().id));
  }
}

TEST(InkShapes, LineKeepsItsEndsAtStoredPrecision) {
  const Ink ink = made(ShapeKind::Line, {1.0f, 0.7f}, {100.1f, 2.0f});
  ASSERT_EQ(ink.strokes.size(), 1u);
  // 1.0 point is 35.277... hundredths of a millimetre, stored as 35.
  EXPECT_FLOAT_EQ(ink.strokes[0].points[0].first, 35.0f * 72.0f / 2540.0f);
  EXPECT_EQ(ink.strokes[0].points[0].first, snapped(1.0f));
  EXPECT_EQ(ink.strokes[0].points[1], (Point{snapped(100.1f), snapped(2.0f)}));
  EXPECT_NE(half_inch_round_trip(0.7f), 0.7f);
  const ink_shape::Line expected{{half_inch_round_trip(1.0f), half_inch_round_trip(0.7f)},
                                 {half_inch_round_trip(100.1f), half_inch_round_trip(2.0f)}};
  EXPECT_EQ(*ink.shape, InkShape(expected));
}

TEST(InkShapes, ArrowHeadFollowsThePen) {
  const Ink ink = made(ShapeKind::Arrow, {0.0f, 0.0f}, {72.0f, 0.0f});
  ASSERT_EQ(ink.strokes.size(), 2u);
  const auto& head = ink.strokes[1].points;
  ASSERT_EQ(head.size(), 3u);
  EXPECT_EQ(head[1], (Point{72.0f, 0.0f}));
  // Arms of 2 × pen width + 8 points, pointing back along the shaft about 26.6 degrees off it; snapping
  // moves a point by at most half a hundredth of a millimetre on each axis.
  for (const Point& arm : {head[0], head[2]}) {
    EXPECT_NEAR(std::hypot(arm.first - 72.0f, arm.second), 12.0f, 0.03f);
    EXPECT_NEAR(arm.first, 72.0f - 12.0f * std::cos(0.4636476f), 0.02f);
  }
  EXPECT_NEAR(head[0].second, -head[2].second, 0.03f);
  EXPECT_NEAR(std::abs(head[0].second), 12.0f * std::sin(0.4636476f), 0.02f);

  const Ink dot = made(ShapeKind::Arrow, {10.0f, 10.0f}, {10.0f, 10.0f});
  EXPECT_EQ(dot.strokes.size(), 1u) << "no head without a shaft";
}

TEST(InkShapes, ClosedShapesDoNotDependOnDragDirection) {
  for (ShapeKind kind : {ShapeKind::Rectangle, ShapeKind::Ellipse}) {
    SCOPED_TRACE(static_cast<int>(kind));
    const Ink forward = made(kind, {10.0f, 20.0f}, {110.3f, 70.0f});
    const Ink backward = made(kind, {110.3f, 70.0f}, {10.0f, 20.0f});
    EXPECT_EQ(paths_of(forward), paths_of(backward));
    EXPECT_EQ(forward.shape, backward.shape);
    const auto& closed = std::get<ink_shape::Closed>(*forward.shape);
    const std::array<float, 6> transform = {half_inch_round_trip(110.3f - 10.0f), 0.0f, 0.0f, 50.0f, 10.0f, 20.0f};
    EXPECT_EQ(closed.transform, transform);
  }
}

TEST(InkShapes, AnchorsAndOutlinesOfClosedShapes) {
  const Ink rectangle = made(ShapeKind::Rectangle, {36.0f, 36.0f}, {108.0f, 72.0f});
  EXPECT_EQ(rectangle.strokes[0].points,
            (std::vector<Point>{{36.0f, 36.0f}, {108.0f, 36.0f}, {108.0f, 72.0f}, {36.0f, 72.0f}, {36.0f, 36.0f}}));
  EXPECT_EQ(std::get<ink_shape::Closed>(*rectangle.shape).anchors,
            (std::vector<Point>{{0, 0}, {0.5f, 0}, {1, 0}, {1, 0.5f}, {1, 1}, {0.5f, 1}, {0, 1}, {0, 0.5f}}));

  const Ink ellipse = made(ShapeKind::Ellipse, {0.0f, 0.0f}, {72.0f, 36.0f});
  const auto& path = ellipse.strokes[0].points;
  ASSERT_EQ(path.size(), 51u);
  EXPECT_EQ(path.front(), path.back());
  EXPECT_EQ(path.front(), (Point{72.0f, 18.0f}));  // the angle starts on the right
  EXPECT_EQ(path[25], (Point{0.0f, snapped(18.0f + 18.0f * std::sin(25 * 6.2831855f / 50))}));
  EXPECT_EQ(std::get<ink_shape::Closed>(*ellipse.shape).anchors,
            (std::vector<Point>{{0.5f, 0}, {1, 0.5f}, {0.5f, 1}, {0, 0.5f}}));
}

TEST(InkShapes, ACoordinateThatIsNotANumberGivesWayToTheOther) {
  const float nan = std::nanf("");
  const Ink ink = made(ShapeKind::Rectangle, {nan, 36.0f}, {72.0f, nan});
  const auto& closed = std::get<ink_shape::Closed>(*ink.shape);
  EXPECT_EQ(closed.transform, (std::array<float, 6>{0.0f, 0.0f, 0.0f, 0.0f, 72.0f, 36.0f}));
}

TEST(InkShapes, KindsFromNumbers) {
  struct Case {
    std::uint32_t number;
    ShapeKind kind;
  };
  const std::vector<Case> cases = {{0, ShapeKind::Line},      {1, ShapeKind::Arrow},    {2, ShapeKind::Rectangle},
                                   {3, ShapeKind::Ellipse},   {4, ShapeKind::Ellipse},  {0xFFFFFFFF, ShapeKind::Ellipse}};
  for (const auto& c : cases) EXPECT_EQ(shape_kind_from_number(c.number), c.kind) << c.number;
}

TEST(InkShapes, QuantizingTouchesNumbersButNotAnchors) {
  struct Case {
    InkShape shape;
    InkShape expected;
  };
  const float q = half_inch_round_trip(0.7f);
  ASSERT_NE(q, 0.7f);
  const std::vector<Case> cases = {
      {ink_shape::Line{{0.7f, 36.0f}, {-0.7f, 0.7f}}, ink_shape::Line{{q, 36.0f}, {-q, q}}},
      {ink_shape::Closed{{0.7f, 0, 0, 0.7f, 72.0f, 0.7f}, {{0.7f, 0.3f}}},
       ink_shape::Closed{{q, 0, 0, q, 72.0f, q}, {{0.7f, 0.3f}}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(quantize_ink_shape(c.shape), c.expected);
    EXPECT_EQ(quantize_ink_shape(c.expected), c.expected) << "a quantized shape stays";
  }
}

TEST(SpacingPoints, PressureScalesTheWidth) {
  InkStroke stroke;
  stroke.points = {{0, 0}, {1, 1}};
  EXPECT_EQ(spacing_points(stroke, 0), 1.0f);
  stroke.pressure = {0.5f, 1.0f};
  EXPECT_EQ(spacing_points(stroke, 0), 1.0f);
  EXPECT_EQ(spacing_points(stroke, 1), 1.75f);
  EXPECT_EQ(spacing_points(stroke, 2), 1.0f);
}

}  // namespace ink_shape_test
}  // namespace
}  // namespace onestore
