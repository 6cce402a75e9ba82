// Drawings of the page model: a stored ink object (its ink data listing strokes, each with a style, and
// further ink objects among its children as nested groups) decoded into an `Ink` in page points, and the
// stroke paths and dimension tables new ink stores.
//
// Stored inputs (the typed document's fields): Ink {data, scale_x, scale_y, shape_kind, line, anchors},
// InkData {strokes}, InkStroke {path, style}, InkStyle {dimensions, width, height, color, transparency,
// pen_tip, raster_operation, ignore_pressure}. Geometry is stored in HIMETRIC (2540 per inch) and becomes
// points as v × 72 / 2540 in 32-bit floats.
//
// Dimension table: 32-byte records, one after another, no count or padding, little-endian: GUID naming
// the dimension (16 bytes, first three fields little-endian), minimum i32 at 16, maximum i32 at 20, units
// u32 at 24, resolution f32 at 28 (the last two are not read). X {598A6A8F-52C0-4BA0-93AF-AF357411A561},
// Y {B53F9F75-04E0-4498-A7EE-C30DBB5A9011}, pressure {7307502D-F9F4-4E18-B3F2-2CE1B1A3610C}; the first
// record of each counts. New ink stores X and Y, then pressure when the stroke has pressure levels:
//   X free-hand  0 .. 1920, units 2 (centimetres), resolution 28.360414
//   Y free-hand  0 .. 1080, units 2, resolution 28.346457
//   X, Y shape   i32 minimum .. i32 maximum, units 2, resolution 1000.0 (ink with a shape)
//   pressure     0 .. 1023, units 0, resolution 1.0
//
// Stroke packet: unsigned LEB128 integers (at most ten bytes; the tenth adds only bit 63 and must not
// continue). The first, C, gives N = C >> 1 values; then N integers in sign-and-magnitude form (magnitude
// v >> 1, negative when bit 0 is set). With D dimensions and P = N / D points, values k·P .. (k+1)·P − 1
// belong to the table's k-th dimension, each the difference from the previous point's value (the first
// from zero). A packet that ends early or has bytes left over is malformed; N not a multiple of D does not
// cover its dimensions. New ink writes C as N in the same sign-and-magnitude form (so C = 2N), then the X
// run, the Y run and the pressure run; a pressure level p is round(clamp(p, 0, 1) × 1023), halves away
// from zero.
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
#include "onestore/document/objects.hpp"
#include "onestore/page/page.hpp"
#include "onestore/support/error.hpp"

namespace onestore {

// `object` must be an Ink (a broken invariant otherwise). Nested ink that leads back to a drawing being
// decoded fails with "Nested ink leads back to its own drawing".
Result<Ink> decode_ink(const DocumentObjects& objects, const ExGuid& id,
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

// The largest HIMETRIC magnitude a stroke coordinate may have: the range of a dimension record.
inline constexpr std::int64_t kInkCoordinateLimit = 2147483647;

// The stroke's packet. Its points must be finite with coordinates within kInkCoordinateLimit HIMETRIC,
// and its pressure empty or one finite level per point (broken invariants otherwise: the writer checks).
std::vector<std::uint8_t> encode_ink_path(const InkStroke& stroke);
// `value` in sign-and-magnitude form as one unsigned LEB128 integer; |value| must be below 2^63.
void append_signed_leb128(std::vector<std::uint8_t>& out, std::int64_t value);
// The dimension table of a new stroke: the free-hand or shape X and Y records, then the pressure record
// when it has pressure.
std::vector<std::uint8_t> ink_dimension_table(bool shape, bool pressure);

}  // namespace onestore
