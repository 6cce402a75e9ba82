// The extent of an ink drawing with the thickness of its strokes: one rectangle per stroke point (a
// square of half-side r · f around it, r half the larger pen side, f the point's width factor, the store's
// spacing_points) and one per group (the union of its own), so that the union of all is the drawing's
// extent. Rectangles are in page points; unions ignore a NaN coordinate, as every maximum and minimum of
// the canvas's geometry does.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "canvas/document/document.hpp"

namespace canvas {

struct PageRect {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  friend bool operator==(const PageRect&, const PageRect&) = default;
};

// Strokes first, in order, then one rectangle per group that has anything to measure; nothing for a
// drawing without points.
std::vector<PageRect> drawing_extent(const onestore::Ink& ink);
// The union of a group's rectangles; none when there are none.
std::optional<PageRect> drawing_group_extent(const onestore::Ink& group);
std::optional<PageRect> rect_union(const std::vector<PageRect>& rects);

}  // namespace canvas
