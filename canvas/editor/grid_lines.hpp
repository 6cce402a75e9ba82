// The vertical lines of a page whose rule lines form a grid. The page background drawing decides the
// spacing, the thickness and the visible area and draws the horizontal lines itself; the column lines'
// colour keeps its lightness distance from the page background, so they show on dark and light pages.
#pragma once

#include <cstdint>
#include <vector>

#include "draw/model/frame.hpp"

namespace canvas {

struct GridColumns {
  float origin = 0;   // x of line number 0
  float first = 0;    // number of the first line drawn: floor((visible left − origin) / spacing)
  float spacing = 0;  // greater than 0
  float thickness = 0;
  float top = 0;
  float bottom = 0;
  float right = 0;        // the largest x still drawn is right + right_extra
  float right_extra = 0;
  std::uint32_t line_color = 0;  // COLORREF
  draw::LinearRgba page_background;
};

// One filled rectangle per line from `first` up to the right bound (a line on the bound is drawn).
void grid_column_lines(std::vector<draw::RenderPrimitive>& out, const GridColumns& grid);

// The places of evenly spaced rule lines, columns or rows: origin + (first + i) × spacing for i = 0, 1,
// ..., in single precision, while at most `bound`. The walk ends at NaN, past the bound, or when the
// place stops growing, so a spacing of 0 or line numbers past the float's integers cannot loop.
std::vector<float> rule_positions(float origin, float first, float spacing, float bound);

}  // namespace canvas
