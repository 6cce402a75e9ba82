#include "canvas/gpu/page/space_tool.hpp"

#include <algorithm>
#include <cmath>

#include "draw/model/colour.hpp"

namespace canvas {
namespace space_tool_detail {

constexpr float kShaftHalf = 36.5f;  // px
constexpr float kHeadHalf = 73.0f;   // px
constexpr float kHeadLength = 31.0f;  // px

// A rectangle given along the axis (g0..g1) and across it (h0..h1), ordered.
draw::Rectangle along(std::uint8_t axis, float g0, float g1, float h0, float h1) {
  const float ga = std::min(g0, g1), gb = std::max(g0, g1);
  const float ha = std::min(h0, h1), hb = std::max(h0, h1);
  return axis == 0 ? draw::Rectangle{ga, ha, gb, hb} : draw::Rectangle{ha, ga, hb, gb};
}

draw::Point point_at(std::uint8_t axis, float g, float h) { return axis == 0 ? draw::Point{g, h} : draw::Point{h, g}; }

}  // namespace space_tool_detail

void space_tool_primitives(std::uint8_t axis, float start, float end, std::span<const PageRect> moving,
                           const PageRect& visible, std::vector<draw::RenderPrimitive>& out, float px) {
  using namespace space_tool_detail;
  const float delta = end - start;
  const draw::LinearRgba band = [] {
    draw::LinearRgba c = draw::srgb8_to_linear(204, 228, 247);
    c.a = 0.6f;
    return c;
  }();
  for (const PageRect& r : moving) {
    const float dx = axis == 0 ? delta : 0, dy = axis == 0 ? 0 : delta;
    out.emplace_back(draw::primitive::Rect{{r.x0 + dx, r.y0 + dy, r.x1 + dx, r.y1 + dy}, band});
  }
  const float h_lo = axis == 0 ? visible.y0 : visible.x0;
  const float h_hi = axis == 0 ? visible.y1 : visible.x1;
  const float m = (h_lo + h_hi) / 2;
  if (std::fabs(delta) >= px) {
    const draw::LinearRgba fill = draw::srgb8_to_linear(229, 242, 255);
    const draw::LinearRgba edge = draw::srgb8_to_linear(96, 164, 232);
    const float u = std::min(kHeadLength * px, std::fabs(delta));
    const float sigma = delta < 0 ? -1.0f : 1.0f;
    const float base = end - sigma * u;
    const float shaft = kShaftHalf * px, head = kHeadHalf * px;
    out.emplace_back(draw::primitive::Rect{along(axis, start, base, m - shaft, m + shaft), fill});
    const auto slices = static_cast<std::uint32_t>(std::max(std::ceil(u / px), 1.0f));
    for (std::uint32_t j = 0; j < slices; ++j) {
      const float g0 = base + sigma * static_cast<float>(j) * px;
      const float g1 = base + sigma * std::min(static_cast<float>(j + 1) * px, u);
      const float half = head * (1 - (static_cast<float>(j) + 0.5f) / static_cast<float>(slices));
      out.emplace_back(draw::primitive::Rect{along(axis, g0, g1, m - half, m + half), fill});
    }
    const auto line = [&](draw::Point a, draw::Point b) {
      out.emplace_back(draw::primitive::Line{a, b, px, edge, true});
    };
    line(point_at(axis, start, m - shaft), point_at(axis, base, m - shaft));
    line(point_at(axis, start, m + shaft), point_at(axis, base, m + shaft));
    line(point_at(axis, base, m - shaft), point_at(axis, base, m - head));
    line(point_at(axis, base, m + shaft), point_at(axis, base, m + head));
    line(point_at(axis, base, m - head), point_at(axis, end, m));
    line(point_at(axis, base, m + head), point_at(axis, end, m));
  }
  const draw::LinearRgba guide = draw::srgb8_to_linear(45, 134, 223);
  for (const float g : {start, end}) {
    out.emplace_back(draw::primitive::Rect{along(axis, g - px / 2, g + px / 2, h_lo, h_hi), guide});
  }
}

}  // namespace canvas
