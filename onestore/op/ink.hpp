// Ink: drawings added with their strokes, and strokes of stored ink kept, dropped and added.
//
// Stored ink is an ink node, one ink-data object listing the strokes, one object per stroke and the
// stroke styles the strokes refer to. What new ink writes (little-endian; lengths in half inches, points /
// 36 as f32; pen sizes in HIMETRIC, points × 2540 / 72 as f32; the path and dimension table as laid out
// in page/ink/ink.hpp):
//   ink node     the Ink's id, JCID 0x00060014: 0x14001D7A edit time; with a shape 0x0C001D4F its kind
//                (11 line, 12 closed) and 0x1C001DAC the line's x1, y1, x2, y2 / 36 or 0x1C001DAA the
//                transform / 36 followed by the anchors as they are (unit-square numbers); 0x14001D4E 1
//                free-hand, 2 a shape; 0x20003415 -> the ink data
//   ink data     a fresh GUID with n 1, JCID 0x0002003B: 0x24003416 -> the strokes, in order
//   stroke       the InkStroke's id, JCID 0x00020047: 0x1C00340B the path; free-hand only, 0x14003419 its
//                index, 0x1000341B 1033, 0x0C00341C 2 for a highlighter (raster operation 9) else 0,
//                0x1C00341A a fresh GUID, 0x1C00341D the edit time as a FILETIME, 0x1C00345B the smallest
//                x and y less half the pen width and height, / 36; then 0x20003409 -> its style
//   stroke style a fresh GUID with n 1, JCID 0x00120048: 0x1C00340A the dimension table, 0x1400340C pen
//                height, 0x1400340D pen width, then when present 0x1400340F colour, 0x0C003414
//                transparency, 0x0C003412 pen tip, 0x0C003413 raster operation; 0x08003411 = true for a
//                free-hand stroke without pressure
// Strokes written by one call that look alike (pen size bit for bit, shape, pressure or none, colour,
// transparency, pen tip, raster operation) share one style; stored styles are never reused. Stroke
// indexes continue after the largest index the page's strokes carry (1 on a page without any).
//
// New ink goes into its container paragraph as the paragraph's only content (0x24001C1F), or last among
// the page's children (0x24001C20); the parent gets the edit time. Rewritten ink lists the kept strokes
// in their stored order, then the new ones; a dropped stroke is no longer referenced, so the revision
// writer leaves it (and a style only it used) out of the revision it writes.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "onestore/op/apply.hpp"
#include "onestore/page/op/edit.hpp"
#include "onestore/page/page.hpp"
#include "onestore/support/error.hpp"

namespace onestore {

inline constexpr const char* kInkGroups = "New ink holds strokes, not nested groups";
inline constexpr const char* kInkWithoutStrokes = "New ink needs at least one stroke";
inline constexpr const char* kInkSizes = "Ink sizes come from its strokes";
inline constexpr const char* kInkPosition = "An ink position needs both coordinates";
inline constexpr const char* kInkShapeNumbers = "An ink shape's numbers must be finite";
inline constexpr const char* kStrokeWithoutPoints = "A stroke needs at least one point";
inline constexpr const char* kStrokeNumbers = "Stroke points and pen size must be finite and positive";
inline constexpr const char* kStrokeRange = "Stroke points must lie within the ink coordinate range";
inline constexpr const char* kStrokePressure = "A stroke's pressure needs one finite level per point";
inline constexpr const char* kInkWithoutData = "Stored ink has no stroke data to rewrite";
inline constexpr const char* kSelectInk = "Select ink";
inline constexpr const char* kGroupedInk = "Grouped ink keeps its strokes";

// Adds `ink` as the only content of `container` (a new paragraph), or at the end of the page's objects,
// then places it at its layout's x and y when it has both. The ink's identity, or a stroke's that is
// zero, already on the page, the ink's own or repeated: AlreadyExists. Then the refusals of
// check_new_ink; all of these come before anything is written. A failure of placing the ink (such as a
// position that is not finite, or one given to ink inside a paragraph) comes after it is written: the
// edit applier takes the whole edit back.
OpResult add_ink(const PageOpContext& context, const Ink& ink, const std::optional<ExGuid>& container);

// PageOp::Strokes: the ink must be stored ink ("Select ink") without nested groups ("Grouped ink keeps its
// strokes"), each removed identity one of its strokes (else NotOnPage of it), each added stroke new
// (AlreadyExists). The ink then lists its other strokes, in stored order, followed by the added ones, and
// gets the edit time.
OpResult apply_strokes(const PageOpContext& context, const page_op::Strokes& op);

// The refusals of new ink that need no stored object, in add_ink's order: the messages above (bare
// store failures, kInkPosition a refusal) and those of stroke_path_property.
OpResult check_new_ink(const Ink& ink);

// Whether a stroke can be stored: the failures of stroke_path_property.
Result<void> check_stroke(const InkStroke& stroke);

// The checked path of a stroke, as its one stored property (0x1C00340B). Failures at 0: kStrokeWithoutPoints,
// kStrokeNumbers (a point or the pen size, also once in HIMETRIC, not finite, or a pen size not above 0),
// kStrokeRange (a coordinate beyond what a path holds), kStrokePressure.
Result<std::vector<PropertyUpdate>> stroke_path_property(const InkStroke& stroke);

// A shape's kind byte (11 line, 12 closed) and its stored numbers (0x1C001DAC or 0x1C001DAA).
std::pair<std::uint8_t, PropertyUpdate> ink_shape_properties(const InkShape& shape);

}  // namespace onestore
