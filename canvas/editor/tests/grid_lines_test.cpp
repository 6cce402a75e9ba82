#include <gtest/gtest.h>

#include <cmath>

#include "canvas/editor/grid_lines.hpp"
#include "canvas/layout/contrast.hpp"

namespace {
namespace grid_lines_test {

using namespace canvas;

std::vector<draw::primitive::Rect> lines(const GridColumns& grid) {
  std::vector<draw::RenderPrimitive> out;
  grid_column_lines(out, grid);
  std::vector<draw::primitive::Rect> rects;
  for (const auto& p : out) rects.push_back(std::get<draw::primitive::Rect>(p));
  return rects;
}

float lightness(draw::LinearRgba c) { return draw::linear_srgb_to_oklab(c.r, c.g, c.b).l; }

TEST(GridLines, LinesUpToTheBoundInclusive) {
  const struct {
    float first;
    float right;
    std::vector<float> xs;
  } cases[] = {
      {1, 100, {36, 72}},
      {1, 72, {36, 72}},  // a line exactly on the bound is drawn
      {3, 100, {}},       // the first line already beyond the bound
      {-1, 40, {-36, 0, 36}},
  };
  for (const auto& c : cases) {
    GridColumns grid{0, c.first, 36, 2, 10, 50, c.right, 0, 0x000000, {1, 1, 1, 1}};
    const auto rects = lines(grid);
    ASSERT_EQ(rects.size(), c.xs.size()) << c.first << " " << c.right;
    for (std::size_t i = 0; i < rects.size(); ++i) {
      EXPECT_EQ(rects[i].rect.x0, c.xs[i] - 1);
      EXPECT_EQ(rects[i].rect.x1, c.xs[i] + 1);
      EXPECT_EQ(rects[i].rect.y0, 10);
      EXPECT_EQ(rects[i].rect.y1, 50);
    }
  }
}

TEST(GridLines, HostileNumbersEnd) {
  EXPECT_TRUE(lines({NAN, 0, 36, 1, 0, 10, 100, 1, 0, {1, 1, 1, 1}}).empty());
  EXPECT_EQ(lines({0, 0, 0, 1, 0, 10, 100, 1, 0, {1, 1, 1, 1}}).size(), 1u);  // x never grows
  EXPECT_EQ(lines({0, 0, 36, 1, 0, 10, INFINITY, 0, 0, {1, 1, 1, 1}}).size() > 0, true);
}

TEST(GridLines, ColourKeepsItsDistanceFromTheBackground) {
  const draw::LinearRgb mid = draw::oklab_to_linear_srgb(0.5f, 0, 0);
  const draw::LinearRgb light_grey = draw::oklab_to_linear_srgb(0.8f, 0, 0);
  const std::uint32_t grey = draw::pack_srgb8(light_grey.r, light_grey.g, light_grey.b);
  const struct {
    std::uint32_t colour;
    draw::LinearRgba background;
    float expected;
  } cases[] = {
      {0x000000, {1, 1, 1, 1}, 0},
      {0x000000, {0, 0, 0, 1}, 1},
      {grey, {mid.r, mid.g, mid.b, 1}, 0.3f},
  };
  for (const auto& c : cases) {
    const auto rects = lines({0, 0, 36, 1, 0, 10, 10, 0, c.colour, c.background});
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_NEAR(lightness(rects[0].colour), c.expected, 3e-3);
  }
}

}  // namespace grid_lines_test
}  // namespace
