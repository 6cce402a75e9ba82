// Drawn shapes as ink: lines, arrows, rectangles and ellipses dragged between two points with the current
// pen, made into the Ink the canvas previews while dragging and puts on the page on release; and the width
// factor of a stroke's points, which every measure and drawing of ink applies to the pen.
//
// What is made is what a store and reload gives back: stroke points snap to whole hundredths of a
// millimetre (the unit stored paths keep), and the numbers of the shape's line or transform pass through
// the half-inch 32-bit floats the ink node stores. A rectangle or ellipse is described by the map from the
// unit square onto its bounding box, (width, 0, 0, height, left, top), and its handles in unit-square
// coordinates.
#pragma once

#include <cstddef>
#include <cstdint>

#include "onestore/page/page.hpp"
#include "onestore/support/error.hpp"

namespace onestore {

// Line and Arrow make a line shape, Rectangle and Ellipse a closed one.
enum class ShapeKind : std::uint8_t { Line, Arrow, Rectangle, Ellipse };

// The kind the canvas passes as a number: 0 to 3 in the order above, anything larger an ellipse.
ShapeKind shape_kind_from_number(std::uint32_t number);

// The whole ink of a shape from `start` to `end` (points, page coordinates) drawn with `pen`, whose colour,
// size, transparency, tip and raster operation every stroke takes. Fresh identities for each stroke, then
// the ink; "System random source failed" when one cannot be drawn, and no ink is made.
Result<Ink> shape_ink(ShapeKind kind, Point start, Point end, const InkStroke& pen);

// The shape at the precision the store keeps its numbers: each number of a line or of a transform through
// v / 36 × 36 in 32-bit floats; anchors unchanged.
InkShape quantize_ink_shape(const InkShape& shape);

// The width factor of a stroke at a point: its pressure there × 1.5 + 0.25, or 1.0 when the stroke has no
// pressure value for the point.
float spacing_points(const InkStroke& stroke, std::size_t point);

}  // namespace onestore
