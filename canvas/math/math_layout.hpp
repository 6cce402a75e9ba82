// Equations laid out from their math nodes: each text node shaped in the equation font, each math object
// built from the layouts of its arguments moved into place around its symbols. Fractions stack their
// numerator over a rule above their denominator, scripts are smaller and raised or lowered, brackets
// stand around their content; every other object shows its first symbol before its arguments in a row.
//
// Coordinates are points, x to the right and y down; an equation laid out at (x, y) has its baseline at
// y and begins at x. Glyph runs stand at the top-left corner of their laid-out text.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include "canvas/layout/errors.hpp"
#include "canvas/layout/fonts.hpp"
#include "canvas/layout/text_layout.hpp"
#include "onestore/onestore.hpp"

namespace canvas {

// One shaped piece of an equation: its text layout, drawn with its top-left corner at `origin`; `bounds`
// is relative to the origin.
struct MathGlyphRun {
  std::shared_ptr<const TextLayout> text;
  LayoutRect bounds;
  float x = 0;
  float y = 0;
};
// A fraction's rule or a radical's bar: left, top, right, bottom.
struct MathRule {
  float left = 0;
  float top = 0;
  float right = 0;
  float bottom = 0;
  friend bool operator==(const MathRule&, const MathRule&) = default;
};
using MathItem = std::variant<MathGlyphRun, MathRule>;

struct MathLayout {
  std::vector<MathItem> items;
  float width = 0;
  float ascent = 0;   // above the baseline
  float descent = 0;  // below it
};

// The nodes laid out with their baseline at (x, y) at the font size (points): InvalidFontSize for a size
// that is not finite and above 0, else the text layout's errors.
[[nodiscard]] std::expected<MathLayout, LayoutError> lay_out_math(CanvasFonts& fonts,
                                                                  std::span<const onestore::MathNode> nodes, float x,
                                                                  float y, float font_size);

// One layout per argument, in order, each at (0, 0); the first failure is the result.
[[nodiscard]] std::expected<std::vector<MathLayout>, LayoutError> lay_out_math_arguments(
    CanvasFonts& fonts, std::span<const onestore::MathArgument> arguments, float font_size);

// The items moved by (dx, dy): a glyph run's origin, a rule's four edges.
std::vector<MathItem> offset_math_items(std::vector<MathItem> items, float dx, float dy);

// +1 for every object start (U+FDD0) and -1 for every object end (U+FDEF) of a UTF-8 text.
std::int32_t math_marker_balance(std::string_view text);

}  // namespace canvas
