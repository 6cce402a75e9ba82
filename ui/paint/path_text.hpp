// The SVG path texts of the painter: node shapes (the rounded rectangle of a focus ring, the open
// outline of a tab) and the rounded corners of stroked polylines. Every corner is a cubic Bézier
// that replaces the point by a curve from r before it to r after it, with control points 0.5522848 r
// along the edges (the usual quarter-circle approximation). Numbers are written in their shortest
// round-trip decimal form, so equal geometry always gives equal text. Pure functions.
#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "draw/model/geometry.hpp"

namespace ui {

// A polyline point and the radius its corner is rounded by.
struct PathPoint {
  float x = 0, y = 0;
  float radius = 0;
};

// The rounded corner at one point: the curve runs from `start` through the controls to `end`.
struct PathCorner {
  draw::Point point;
  draw::Point start;
  draw::Point end;
  draw::Point control1;
  draw::Point control2;
  bool turn = false;  // the path turns one way rather than the other here (cross product positive)
  friend bool operator==(const PathCorner&, const PathCorner&) = default;
};

// The corner of point `index`; its neighbours wrap around the list's ends.
PathCorner ui_round_corner(std::span<const PathPoint> points, std::size_t index);
// "C" and the x and y of the first control, the second control and the end, relative to `origin`.
std::string ui_cubic_path_text(const PathCorner& corner, draw::Point origin);
// The outline of a node of size (w, h) relative to its top-left corner: a closed rounded rectangle,
// or (closed false) the open outline of a tab whose right edge leans by `slant`.
std::string shape_path_text(bool closed, float width, float height, float slant, float radius);

// Appends a number in shortest round-trip form ("12", "12.5", "-0.25"); negative zero is "0".
void append_path_number(std::string& out, float value);

}  // namespace ui
