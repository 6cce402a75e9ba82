#include "canvas/editor/grid_lines.hpp"

#include <cmath>

#include "canvas/layout/contrast.hpp"

namespace canvas {

void grid_column_lines(std::vector<draw::RenderPrimitive>& out, const GridColumns& grid) {
  const draw::LinearRgba colour = contrast_color(grid.page_background, colorref_to_linear(grid.line_color));
  const float bound = grid.right + grid.right_extra;
  const float half = grid.thickness / 2;
  // x is computed in single precision; once it no longer grows (a spacing of 0, or line numbers beyond
  // the float's integers) no further line could differ, so the walk ends.
  float previous = -INFINITY;
  for (std::uint64_t i = 0;; ++i) {
    const float x = grid.origin + (grid.first + static_cast<float>(i)) * grid.spacing;
    if (std::isnan(x) || x > bound || !(x > previous)) break;
    out.emplace_back(draw::primitive::Rect{{x - half, grid.top, x + half, grid.bottom}, colour});
    previous = x;
  }
}

}  // namespace canvas
