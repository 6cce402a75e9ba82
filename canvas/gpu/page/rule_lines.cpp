#include "canvas/gpu/page/rule_lines.hpp"

#include <cmath>

#include "canvas/editor/grid_lines.hpp"
#include "canvas/layout/contrast.hpp"

namespace canvas {
namespace rule_lines_detail {

// The page model keeps rule-line colours as 0xRRGGBB; the drawing reads COLORREFs, red in the low byte.
std::uint32_t colorref_of(std::uint32_t rgb) { return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF); }

// fmax keeps a spacing that is not a number from reaching the walk: it becomes the pixel.
float spacing_points(float stored, float px) { return std::fmax(stored * kRuleUnit, px); }

}  // namespace rule_lines_detail

void rule_line_primitives(std::vector<draw::RenderPrimitive>& out, const std::optional<onestore::RuleLines>& rules,
                          onestore::Point origin, const PageRect& visible, float px, draw::LinearRgba background) {
  using namespace rule_lines_detail;
  if (!rules) return;
  const float t = std::fmax(px, kLeastRuleThickness);
  const float half = t / 2;

  const float s = spacing_points(rules->spacing, px);
  const float first_row = std::fmax(std::ceil((visible.y0 - origin.second) / s), 0.0f);
  const draw::LinearRgba row_colour = rule_line_color(colorref_of(rules->color), background);
  for (const float y : rule_positions(origin.second, first_row, s, visible.y1)) {
    out.emplace_back(draw::primitive::Rect{{visible.x0, y - half, visible.x1, y + half}, row_colour});
  }

  if (const auto* grid = std::get_if<onestore::vertical_rule::Grid>(&rules->vertical)) {
    const float c = spacing_points(grid->spacing, px);
    grid_column_lines(out, {origin.first, std::floor((visible.x0 - origin.first) / c), c, t, visible.y0, visible.y1,
                            visible.x1, 0, colorref_of(grid->color), background});
  } else if (const auto* margin = std::get_if<onestore::vertical_rule::Margin>(&rules->vertical)) {
    const float x = origin.first - kMarginLineOffset;
    out.emplace_back(draw::primitive::Rect{{x - half, visible.y0, x + half, visible.y1},
                                           rule_line_color(colorref_of(margin->color), background)});
  }
}

}  // namespace canvas
