#include "canvas/editor/grid_lines.hpp"

#include <cmath>

#include "canvas/layout/contrast.hpp"

namespace canvas {

void grid_column_lines(std::vector<draw::RenderPrimitive>& out, const GridColumns& grid) {
  const draw::LinearRgba colour = rule_line_color(grid.line_color, grid.page_background);
  const float half = grid.thickness / 2;
  for (const float x : rule_positions(grid.origin, grid.first, grid.spacing, grid.right + grid.right_extra)) {
    out.emplace_back(draw::primitive::Rect{{x - half, grid.top, x + half, grid.bottom}, colour});
  }
}

std::vector<float> rule_positions(float origin, float first, float spacing, float bound) {
  std::vector<float> places;
  float previous = -INFINITY;
  for (std::uint64_t i = 0;; ++i) {
    const float at = origin + (first + static_cast<float>(i)) * spacing;
    if (std::isnan(at) || at > bound || !(at > previous)) break;
    places.push_back(at);
    previous = at;
  }
  return places;
}

}  // namespace canvas
