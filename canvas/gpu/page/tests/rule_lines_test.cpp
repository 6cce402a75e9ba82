// The rule lines of a page inside a visible area, as the screen and the printed sheets draw them.
#include "canvas/gpu/page/rule_lines.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "canvas/layout/contrast.hpp"

namespace {
namespace rule_lines_test {

using namespace canvas;

struct Line {
  PageRect rect;
  draw::LinearRgba colour;
};

std::vector<Line> lines_of(const std::optional<onestore::RuleLines>& rules, onestore::Point origin, PageRect visible,
                           float px, draw::LinearRgba background = {1, 1, 1, 1}) {
  std::vector<draw::RenderPrimitive> out;
  rule_line_primitives(out, rules, origin, visible, px, background);
  std::vector<Line> lines;
  for (const auto& p : out) {
    const auto& rect = std::get<draw::primitive::Rect>(p);
    lines.push_back({{rect.rect.x0, rect.rect.y0, rect.rect.x1, rect.rect.y1}, rect.colour});
  }
  return lines;
}

onestore::RuleLines ruled(float spacing, std::uint32_t colour, std::uint32_t margin) {
  return {spacing, colour, onestore::vertical_rule::Margin{margin}};
}
onestore::RuleLines grid(float spacing, std::uint32_t colour, float columns, std::uint32_t column_colour) {
  return {spacing, colour, onestore::vertical_rule::Grid{columns, column_colour}};
}

TEST(RuleLines, PlacesOfRowsColumnsAndTheMarginLine) {
  struct Case {
    const char* name;
    std::optional<onestore::RuleLines> rules;
    PageRect visible;
    float px;
    std::vector<PageRect> rects;
  };
  // Origin (36, 10); spacing 0.5 is 18 points, 1 is 36.
  const Case cases[] = {
      {"no rule lines", std::nullopt, {0, 0, 100, 50}, 1, {}},
      {"ruled: rows, then the margin line 0.75 left of the origin",
       ruled(0.5f, 0, 0),
       {0, 0, 100, 50},
       1,
       {{0, 9.5f, 100, 10.5f}, {0, 27.5f, 100, 28.5f}, {0, 45.5f, 100, 46.5f}, {34.75f, 0, 35.75f, 50}}},
      {"no rows above the origin", ruled(0.5f, 0, 0), {0, -100, 100, 20}, 1,
       {{0, 9.5f, 100, 10.5f}, {34.75f, -100, 35.75f, 20}}},
      {"rows from the area's top, a row on its bottom drawn", ruled(0.5f, 0, 0), {0, 30, 100, 64}, 1,
       {{0, 45.5f, 100, 46.5f}, {0, 63.5f, 100, 64.5f}, {34.75f, 30, 35.75f, 64}}},
      {"grid columns from the floor of the area's left edge", grid(1, 0, 1, 0), {-40, 0, 80, 20}, 1,
       {{-40, 9.5f, 80, 10.5f},
        {-72.5f, 0, -71.5f, 20},
        {-36.5f, 0, -35.5f, 20},
        {-0.5f, 0, 0.5f, 20},
        {35.5f, 0, 36.5f, 20},
        {71.5f, 0, 72.5f, 20}}},
      {"lines are at least 0.75 thick", ruled(1, 0, 0), {0, 0, 40, 40}, 0.25f,
       {{0, 9.625f, 40, 10.375f}, {34.875f, 0, 35.625f, 40}}},
      {"thicker at a coarse pixel", ruled(1, 0, 0), {0, 0, 40, 40}, 2, {{0, 9, 40, 11}, {34.25f, 0, 36.25f, 40}}},
      {"spacing never finer than a pixel", grid(0.0001f, 0, 0, 0), {36, 10, 40, 13}, 1,
       {{36, 9.5f, 40, 10.5f}, {36, 10.5f, 40, 11.5f}, {36, 11.5f, 40, 12.5f}, {36, 12.5f, 40, 13.5f},
        {35.5f, 10, 36.5f, 13}, {36.5f, 10, 37.5f, 13}, {37.5f, 10, 38.5f, 13}, {38.5f, 10, 39.5f, 13},
        {39.5f, 10, 40.5f, 13}}},
      {"a spacing that is not a number is the pixel", ruled(NAN, 0, 0), {0, 10, 40, 11}, 1,
       {{0, 9.5f, 40, 10.5f}, {0, 10.5f, 40, 11.5f}, {34.75f, 10, 35.75f, 11}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto lines = lines_of(c.rules, {36, 10}, c.visible, c.px);
    std::vector<PageRect> rects;
    for (const Line& line : lines) rects.push_back(line.rect);
    EXPECT_EQ(rects, c.rects);
  }
}

TEST(RuleLines, ColoursFollowThePageBackground) {
  // Rows blue (0xRRGGBB as the page model keeps it), the margin red.
  const onestore::RuleLines rules = ruled(1, 0x0000FF, 0xFF0000);
  for (const draw::LinearRgba background : {draw::LinearRgba{1, 1, 1, 1}, draw::LinearRgba{0, 0, 0, 1}}) {
    const auto lines = lines_of(rules, {36, 10}, {0, 0, 40, 20}, 1, background);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].colour, rule_line_color(0xFF0000, background));  // COLORREF: blue in the high byte
    EXPECT_EQ(lines[1].colour, rule_line_color(0x0000FF, background));
    EXPECT_GT(lines[0].colour.b, lines[0].colour.r);
    EXPECT_GT(lines[1].colour.r, lines[1].colour.b);
  }
  // Black grid columns are black on white and white on black.
  const onestore::RuleLines black = grid(1, 0, 1, 0);
  EXPECT_NEAR(lines_of(black, {0, 0}, {0, 0, 10, 10}, 1, {1, 1, 1, 1}).back().colour.g, 0, 1e-4f);
  EXPECT_NEAR(lines_of(black, {0, 0}, {0, 0, 10, 10}, 1, {0, 0, 0, 1}).back().colour.g, 1, 1e-3f);
}

}  // namespace rule_lines_test
}  // namespace
