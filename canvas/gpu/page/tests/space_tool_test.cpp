// The space tool's drawing and the marks over the page's objects, read from their primitives: what a
// drag shorter than a pixel leaves out, the arrow's slices and outline in either direction and on
// either axis, the focused picture's handles in their order and shapes, the placeholder's device-pixel
// bars and the frames grown by pixels.
#include "canvas/gpu/page/space_tool.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "canvas/gpu/page/page_marks.hpp"
#include "canvas/gpu/page/tests/page_drawing_fixture.hpp"
#include "draw/model/colour.hpp"

namespace {
namespace space_tool_test {

using namespace canvas;
using namespace canvas::testing;

TEST(SpaceTool, TheArrowAlongTheDrag) {
  const PageRect visible{0, 0, 400, 600};
  const std::vector<PageRect> moving{{50, 300, 150, 350}};
  struct Case {
    const char* name;
    std::uint8_t axis;
    float start, end, px;
    bool arrow;
    std::size_t slices;
  };
  const Case cases[] = {
      {"shorter than a pixel: no arrow", 1, 200, 200.5f, 1, false, 0},
      {"a long drag down: a head 31 px long in 31 slices", 1, 200, 300, 1, true, 31},
      {"a drag shorter than the head: the head is the drag", 1, 200, 210, 1, true, 10},
      {"upwards", 1, 200, 100, 1, true, 31},
      {"at 200 %: half-point pixels", 1, 200, 300, 0.5f, true, 31},
      {"the horizontal axis", 0, 100, 180, 1, true, 31},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<draw::RenderPrimitive> out;
    space_tool_primitives(c.axis, c.start, c.end, moving, visible, out, c.px);
    const auto rects = all_of<draw::primitive::Rect>(out);
    const auto lines = all_of<draw::primitive::Line>(out);
    const float delta = c.end - c.start;
    // The moving rectangle first, shifted by the drag.
    ASSERT_FALSE(rects.empty());
    const draw::Rectangle shifted = c.axis == 1 ? draw::Rectangle{50, 300 + delta, 150, 350 + delta}
                                                : draw::Rectangle{50 + delta, 300, 150 + delta, 350};
    EXPECT_EQ(rects.front().rect, shifted);
    EXPECT_FLOAT_EQ(rects.front().colour.a, 0.6f);
    // The guide lines last, a pixel thick across the visible area, at the start and the end.
    const draw::Rectangle g0 = rects[rects.size() - 2].rect, g1 = rects.back().rect;
    const auto centre = [&](const draw::Rectangle& r) { return c.axis == 1 ? (r.y0 + r.y1) / 2 : (r.x0 + r.x1) / 2; };
    const auto across = [&](const draw::Rectangle& r) { return c.axis == 1 ? r.x1 - r.x0 : r.y1 - r.y0; };
    EXPECT_FLOAT_EQ(centre(g0), c.start);
    EXPECT_FLOAT_EQ(centre(g1), c.end);
    EXPECT_FLOAT_EQ(across(g0), c.axis == 1 ? 400 : 600);
    if (!c.arrow) {
      EXPECT_EQ(rects.size(), 3u);
      EXPECT_TRUE(lines.empty());
      continue;
    }
    // Moving rectangle, shaft, slices, guides; six outline lines, two of them meeting at the tip.
    EXPECT_EQ(rects.size(), 1 + 1 + c.slices + 2);
    ASSERT_EQ(lines.size(), 6u);
    const float m = c.axis == 1 ? 200 : 300;
    const draw::Point tip = c.axis == 1 ? draw::Point{m, c.end} : draw::Point{c.end, m};
    EXPECT_EQ(lines[4].b, tip);
    EXPECT_EQ(lines[5].b, tip);
    // The slices narrow towards the tip.
    const float first_half = across(rects[2].rect) / 2, last_half = across(rects[1 + c.slices].rect) / 2;
    EXPECT_NEAR(first_half, 73 * c.px * (1 - 0.5f / static_cast<float>(c.slices)), 1e-3);
    EXPECT_LT(last_half, first_half);
    EXPECT_NEAR(across(rects[1].rect), 73 * c.px, 1e-3);  // the shaft
  }
}

TEST(PageMarks, TheFocusedPictureHasEightHandlesRowByRow) {
  std::vector<draw::RenderPrimitive> out;
  const float px = 0.75f;
  picture_focus_primitives({100, 100, 200, 160}, px, out);
  ASSERT_EQ(out.size(), 2u + 16u);
  EXPECT_EQ(std::get<draw::primitive::Rect>(out[0]).rect, (draw::Rectangle{100, 100, 200, 160}));
  const auto& frame = std::get<draw::primitive::Box>(out[1]);
  EXPECT_EQ(frame.style, draw::primitive::BoxStyle::DashedOutline);
  EXPECT_EQ(frame.rect, (draw::Rectangle{100 - 5 * px, 100 - 5 * px, 200 + 5 * px, 160 + 5 * px}));
  const float x0 = 100 - 5 * px, y0 = 100 - 5 * px, x1 = 200 + 5 * px, y1 = 160 + 5 * px;
  const draw::Point centres[] = {{x0, y0}, {(x0 + x1) / 2, y0}, {x1, y0}, {x0, (y0 + y1) / 2},
                                 {x1, (y0 + y1) / 2}, {x0, y1}, {(x0 + x1) / 2, y1}, {x1, y1}};
  for (std::size_t i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    const auto& fill = std::get<draw::primitive::Box>(out[2 + 2 * i]);
    const auto& stroke = std::get<draw::primitive::Box>(out[3 + 2 * i]);
    const bool corner = i == 0 || i == 2 || i == 5 || i == 7;
    const float h = (corner ? 4 : 3.5f) * px;
    EXPECT_EQ(fill.style, draw::primitive::BoxStyle::Fill);
    EXPECT_EQ(stroke.style, draw::primitive::BoxStyle::Outline);
    EXPECT_NEAR((fill.rect.x0 + fill.rect.x1) / 2, centres[i].x, 1e-4);
    EXPECT_NEAR((fill.rect.y0 + fill.rect.y1) / 2, centres[i].y, 1e-4);
    EXPECT_NEAR(fill.rect.x1 - fill.rect.x0, 2 * h, 1e-4);
    EXPECT_EQ(fill.rx, corner ? 4 * px : 0);
    EXPECT_EQ(stroke.rect, fill.rect);
    EXPECT_EQ(stroke.width, px);
  }
}

TEST(PageMarks, FramesOfPlaceholdersFilesAndSelectedDrawings) {
  {
    std::vector<draw::RenderPrimitive> out;
    placeholder_focus_primitives({10, 20, 170, 62}, 2.0f, out);  // 200 %: a device pixel is half a point
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(std::get<draw::primitive::Rect>(out[0]).rect, (draw::Rectangle{10, 20, 170, 21}));
    EXPECT_EQ(std::get<draw::primitive::Rect>(out[1]).rect, (draw::Rectangle{10, 61, 170, 62}));
    EXPECT_EQ(std::get<draw::primitive::Rect>(out[2]).rect, (draw::Rectangle{10, 20, 11, 62}));
    EXPECT_EQ(std::get<draw::primitive::Rect>(out[3]).rect, (draw::Rectangle{169, 20, 170, 62}));
  }
  {
    std::vector<draw::RenderPrimitive> out;
    file_focus_primitives({10, 20, 60, 80}, 0.5f, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(std::get<draw::primitive::Rect>(out[0]).colour, (draw::LinearRgba{0, 0, 0, 0.08f}));
    EXPECT_EQ(std::get<draw::primitive::Box>(out[1]).rect, (draw::Rectangle{10, 20, 60, 80}));
  }
  {
    std::vector<draw::RenderPrimitive> out;
    selected_drawings_primitives({10, 20, 60, 80}, 0.5f, out);
    ASSERT_EQ(out.size(), 1u);
    const auto& frame = std::get<draw::primitive::Box>(out[0]);
    EXPECT_EQ(frame.style, draw::primitive::BoxStyle::DashedOutline);
    EXPECT_EQ(frame.rect, (draw::Rectangle{8.5f, 18.5f, 61.5f, 81.5f}));
    EXPECT_EQ(frame.colour, draw::srgb8_to_linear(96, 160, 224));
  }
}

TEST(PageMarks, ThePlayButtonKeepsItsContrastOnADarkPage) {
  std::vector<draw::RenderPrimitive> light, dark;
  const PageRect button{50, 100, 60.5f, 110.5f};
  play_button_primitives(button, {1, 1, 1, 1}, light);
  play_button_primitives(button, {0.01f, 0.01f, 0.01f, 1}, dark);
  ASSERT_EQ(light.size(), 2u);
  ASSERT_EQ(dark.size(), 2u);
  const auto& circle = std::get<draw::primitive::Gradient>(light[0]);
  EXPECT_EQ(circle.rx, 5.25f);
  EXPECT_EQ(circle.ry, 5.25f);
  const auto& triangle = std::get<draw::primitive::Path>(light[1]);
  EXPECT_EQ(triangle.data, "M4 3L8 5.25L4 7.5Z");
  EXPECT_EQ(triangle.origin, (draw::Point{50, 100}));
  // On a white page the stored blues stay; on a dark one the lightness is mirrored, the hue kept.
  const auto lab = [](const draw::LinearRgba& c) { return draw::linear_srgb_to_oklab(c.r, c.g, c.b); };
  const draw::OkLab page = lab({0.01f, 0.01f, 0.01f, 1});
  struct Stop {
    const char* name;
    draw::LinearRgba light, dark, stored;
  };
  const auto& shaded = std::get<draw::primitive::Gradient>(dark[0]);
  const Stop stops[] = {{"top", circle.top_colour, shaded.top_colour, draw::srgb8_to_linear(110, 165, 230)},
                        {"bottom", circle.bottom_colour, shaded.bottom_colour, draw::srgb8_to_linear(58, 120, 200)}};
  for (const Stop& stop : stops) {
    SCOPED_TRACE(stop.name);
    const draw::OkLab stored = lab(stop.stored), on_white = lab(stop.light), on_dark = lab(stop.dark);
    EXPECT_NEAR(on_white.l, stored.l, 2e-3);
    EXPECT_NEAR(on_dark.l, page.l + (1 - stored.l), 2e-3);
    EXPECT_NEAR(on_dark.a, stored.a, 2e-3);
    EXPECT_NEAR(on_dark.b, stored.b, 2e-3);
  }
}

}  // namespace space_tool_test
}  // namespace
