#include "canvas/document/extent.hpp"

#include <algorithm>
#include <cmath>

namespace canvas {

std::vector<PageRect> drawing_extent(const onestore::Ink& ink) {
  std::vector<PageRect> rects;
  for (const onestore::InkStroke& stroke : ink.strokes) {
    const float r = std::fmax(stroke.width, stroke.height) * 0.5f;
    for (std::size_t i = 0; i < stroke.points.size(); ++i) {
      const auto [x, y] = stroke.points[i];
      const float half = r * spacing_points(stroke, i);
      rects.push_back(PageRect{x - half, y - half, x + half, y + half});
    }
  }
  for (const onestore::Ink& group : ink.groups) {
    if (auto extent = drawing_group_extent(group)) rects.push_back(*extent);
  }
  return rects;
}

std::optional<PageRect> rect_union(const std::vector<PageRect>& rects) {
  if (rects.empty()) return std::nullopt;
  PageRect out = rects.front();
  for (const PageRect& r : rects) {
    out.x0 = std::fmin(out.x0, r.x0);
    out.y0 = std::fmin(out.y0, r.y0);
    out.x1 = std::fmax(out.x1, r.x1);
    out.y1 = std::fmax(out.y1, r.y1);
  }
  return out;
}

std::optional<PageRect> drawing_group_extent(const onestore::Ink& group) { return rect_union(drawing_extent(group)); }

}  // namespace canvas
