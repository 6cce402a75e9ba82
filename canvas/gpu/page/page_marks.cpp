#include "canvas/gpu/page/page_marks.hpp"

#include "canvas/layout/contrast.hpp"
#include "draw/model/colour.hpp"

namespace canvas {
namespace page_marks_detail {

draw::LinearRgba with_alpha(draw::LinearRgba colour, float alpha) {
  colour.a = alpha;
  return colour;
}

draw::Rectangle grown(const PageRect& r, float by) { return {r.x0 - by, r.y0 - by, r.x1 + by, r.y1 + by}; }

void dashed(const draw::Rectangle& rect, float px, draw::LinearRgba colour, std::vector<draw::RenderPrimitive>& out) {
  out.emplace_back(draw::primitive::Box{draw::primitive::BoxStyle::DashedOutline, px, rect, 0, 0, colour});
}

// rule_line_color reads COLORREFs, red in the low byte.
std::uint32_t colorref(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  return std::uint32_t{red} | (std::uint32_t{green} << 8) | (std::uint32_t{blue} << 16);
}

}  // namespace page_marks_detail

void placeholder_focus_primitives(const PageRect& b, float zoom, std::vector<draw::RenderPrimitive>& out) {
  const float d = 2 / zoom;
  const draw::LinearRgba colour{0.25f, 0.45f, 0.7f, 1.0f};
  out.emplace_back(draw::primitive::Rect{{b.x0, b.y0, b.x1, b.y0 + d}, colour});
  out.emplace_back(draw::primitive::Rect{{b.x0, b.y1 - d, b.x1, b.y1}, colour});
  out.emplace_back(draw::primitive::Rect{{b.x0, b.y0, b.x0 + d, b.y1}, colour});
  out.emplace_back(draw::primitive::Rect{{b.x1 - d, b.y0, b.x1, b.y1}, colour});
}

void file_focus_primitives(const PageRect& b, float px, std::vector<draw::RenderPrimitive>& out) {
  using namespace page_marks_detail;
  out.emplace_back(draw::primitive::Rect{{b.x0, b.y0, b.x1, b.y1}, {0, 0, 0, 0.08f}});
  dashed({b.x0, b.y0, b.x1, b.y1}, px, {0.25f, 0.45f, 0.7f, 1.0f}, out);
}

void picture_focus_primitives(const PageRect& picture, float px, std::vector<draw::RenderPrimitive>& out) {
  using namespace page_marks_detail;
  const PageRect& p = picture;
  out.emplace_back(draw::primitive::Rect{{p.x0, p.y0, p.x1, p.y1}, with_alpha(draw::srgb8_to_linear(230, 210, 224), 0.1f)});
  const draw::Rectangle frame = grown(picture, 5 * px);
  dashed(frame, px, draw::srgb8_to_linear(49, 154, 255), out);
  const draw::LinearRgba fill = draw::srgb8_to_linear(231, 239, 255);
  const draw::LinearRgba stroke = draw::srgb8_to_linear(123, 166, 222);
  for (int j = 0; j <= 2; ++j) {
    for (int i = 0; i <= 2; ++i) {
      if (i == 1 && j == 1) continue;
      const bool corner = i != 1 && j != 1;
      const float h = (corner ? 4.0f : 3.5f) * px, r = corner ? 4 * px : 0;
      const float cx = frame.x0 + (frame.x1 - frame.x0) * static_cast<float>(i) / 2;
      const float cy = frame.y0 + (frame.y1 - frame.y0) * static_cast<float>(j) / 2;
      const draw::Rectangle square{cx - h, cy - h, cx + h, cy + h};
      out.emplace_back(draw::primitive::Box{draw::primitive::BoxStyle::Fill, 0, square, r, r, fill});
      out.emplace_back(draw::primitive::Box{draw::primitive::BoxStyle::Outline, px, square, r, r, stroke});
    }
  }
}

void play_button_primitives(const PageRect& b, draw::LinearRgba background, std::vector<draw::RenderPrimitive>& out) {
  using namespace page_marks_detail;
  const float radius = (b.x1 - b.x0) / 2;
  out.emplace_back(draw::primitive::Gradient{rule_line_color(colorref(110, 165, 230), background),
                                             rule_line_color(colorref(58, 120, 200), background),
                                             {b.x0, b.y0, b.x1, b.y1}, radius, radius});
  draw::primitive::Path triangle;
  triangle.style = draw::primitive::PathStyle::Fill;
  triangle.data = kPlayTriangle;
  triangle.origin = {b.x0, b.y0};
  triangle.top_colour = {1, 1, 1, 1};
  triangle.bottom_colour = {1, 1, 1, 1};
  out.emplace_back(std::move(triangle));
}

void lasso_primitives(std::span<const draw::Point> points, float px, std::vector<draw::RenderPrimitive>& out) {
  const draw::LinearRgba grey = draw::srgb8_to_linear(128, 128, 128);
  for (std::size_t i = 1; i < points.size(); ++i) {
    out.emplace_back(draw::primitive::Line{points[i - 1], points[i], px, grey, true});
  }
}

void selected_drawings_primitives(const PageRect& bounds, float px, std::vector<draw::RenderPrimitive>& out) {
  using namespace page_marks_detail;
  dashed(grown(bounds, 3 * px), px, draw::srgb8_to_linear(96, 160, 224), out);
}

}  // namespace canvas
