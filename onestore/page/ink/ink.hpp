// Drawings of the page model: a stored ink object (its ink data listing strokes, each with a style, and
// further ink objects among its children as nested groups) decoded into an `Ink` in page points.
//
// Stored inputs (the typed document's fields): Ink {data, scale_x, scale_y, shape_kind, line, anchors},
// InkData {strokes}, InkStroke {path, style}, InkStyle {dimensions, width, height, color, transparency,
// pen_tip, raster_operation, ignore_pressure}. Geometry is stored in HIMETRIC (2540 per inch) and becomes
// points as v × 72 / 2540 in 32-bit floats.
//
// Dimension table: 32-byte records, little-endian: GUID naming the dimension (16 bytes), minimum i32 at
// 16, maximum i32 at 20, 8 bytes not read. X {598A6A8F-52C0-4BA0-93AF-AF357411A561}, Y
// {B53F9F75-04E0-4498-A7EE-C30DBB5A9011}, pressure {7307502D-F9F4-4E18-B3F2-2CE1B1A3610C}; the first
// record of each counts.
//
// Stroke packet: unsigned LEB128 integers (at most ten bytes; the tenth adds only bit 63 and must not
// continue). The first, C, gives N = C >> 1 values; then N integers in sign-and-magnitude form (magnitude
// v >> 1, negative when bit 0 is set). With D dimensions and P = N / D points, values k·P .. (k+1)·P − 1
// belong to the table's k-th dimension, each the difference from the previous point's value. A packet
// that ends early or has bytes left over is malformed; N not a multiple of D does not cover its
// dimensions.
//
// Shapes: shape kind 11 reads `line`, four little-endian floats × 36 (two points); kind 12 reads
// `anchors`, at least 24 bytes and a multiple of 8: six floats × 36 (the transform), then (x, y) pairs as
// stored. Anything else, or a number that is not finite, gives no shape.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "onestore/document/kinds.hpp"
#include "onestore/page/page.hpp"
#include "onestore/support/error.hpp"

namespace onestore {

// `object` must be an Ink (a broken invariant otherwise). Nested ink that leads back to a drawing being
// decoded fails with "Nested ink leads back to its own drawing".
Result<Ink> decode_ink(const std::map<ExGuid, DocumentObject>& objects, const ExGuid& id,
                       const DocumentObject& object);

struct InkRect {
  float x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const InkRect&, const InkRect&) = default;
};
// Every point of the strokes and of the groups' bounds; none when there is no point.
std::optional<InkRect> ink_bounds(const Ink& ink);
// round(v × 2540 / 72) of the chosen axis (0 x, 1 y) in floats, halves away from zero, saturating, NaN 0.
std::vector<std::int64_t> ink_units_from_points(std::span<const Point> points, int axis);

// One unsigned LEB128 integer at `at`, which advances; none when the data ends first, a tenth byte
// continues, or a tenth byte carries bits above the 64 a number holds (anything but its bit 0).
std::optional<std::uint64_t> read_unsigned_leb128(ByteView bytes, std::size_t& at);
// The shape when all its numbers are finite.
std::optional<InkShape> finite_ink_shape(const std::optional<InkShape>& shape);
// Minimum and maximum of dimension record `index` (which must exist) as floats.
std::pair<float, float> ink_dimension_range(ByteView records, std::size_t index);

}  // namespace onestore
