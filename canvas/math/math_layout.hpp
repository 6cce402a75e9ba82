// Equations laid out as boxes: every node of a row is shaped or built into a box with a width, an ink
// ascent and an ink descent, and the boxes are put side by side along the baseline. Text is shaped in
// the equation font through the canvas's text layout; its extents are the ink of its glyphs read from
// the font, not the font's ascender and descender, so structures stack and centre on what shows. The
// structures (fractions, scripts, radicals, matrices and the rest) are in math_structures.cpp; all
// their proportions are fractions of the size they are laid out at, around the math axis 0.25 em above
// the baseline.
//
// Coordinates are points, x to the right from a box's left edge and y down, the box's baseline at
// y = 0. Widths, ascents and descents are never negative: a box starts at 0 and only grows. Layout
// keeps no state between calls and draws nothing.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "canvas/layout/errors.hpp"
#include "canvas/layout/fonts.hpp"
#include "canvas/layout/text_layout.hpp"
#include "draw/model/geometry.hpp"
#include "draw/model/glyph_source.hpp"
#include "onestore/onestore.hpp"

namespace canvas {

namespace math_item {
// A one-line text layout drawn with its top-left corner at (x, y).
struct Glyphs {
  std::shared_ptr<const TextLayout> text;
  float x = 0;
  float y = 0;
};
// A filled axis-aligned rectangle: left, top, right, bottom.
using Rule = draw::Rectangle;
// A straight segment of a width.
struct Stroke {
  float x0 = 0;
  float y0 = 0;
  float x1 = 0;
  float y1 = 0;
  float width = 0;
  friend bool operator==(const Stroke&, const Stroke&) = default;
};
// Glyphs named by their ids in one face (a size variant of a delimiter, or its parts stacked), drawn
// from the source's origin placed at (x, y), on the baseline.
struct FontGlyphs {
  std::shared_ptr<const draw::GlyphSource> source;
  float x = 0;
  float y = 0;
};
}  // namespace math_item
// Items carry no colour: a whole equation is drawn in one.
using MathItem = std::variant<math_item::Glyphs, math_item::Rule, math_item::Stroke, math_item::FontGlyphs>;

struct MathBox {
  std::vector<MathItem> items;  // in drawing order
  float width = 0;
  float ascent = 0;   // ink above the baseline
  float descent = 0;  // ink below it
};

// What every layout call carries: the fonts and the equation's colour (COLORREF; unset: the drawing's).
struct MathContext {
  CanvasFonts& fonts;
  std::optional<std::uint32_t> colour;
};

// A whole equation as a line: items with y from the line's top.
struct EquationLine {
  std::vector<MathItem> items;
  std::optional<std::uint32_t> colour;
  float width = 0;
  float height = 0;
  float baseline = 0;  // from the line's top
};

// The equation's text (its math runs) parsed and laid out at its first run's font size (11 points
// without one), at least as tall as a line of plain text of that size and 0.15 em taller than its ink
// on each side: UnsupportedContent when the text does not parse, else the layout's errors.
[[nodiscard]] std::expected<EquationLine, LayoutError> lay_out_equation(CanvasFonts& fonts,
                                                                        const FormattedText& text);

// A row of nodes at a size (points): letters in mathematical italic, words and numbers upright, a
// space 0.2 em of nothing, binary operators 4/18 em and relations 5/18 em apart from their neighbours
// (a leading operator gets none, a trailing one none after it). InvalidFontSize for a size that is not
// finite and above 0, else the first failure of any node.
[[nodiscard]] std::expected<MathBox, LayoutError> lay_out_math(const MathContext& context,
                                                               std::span<const onestore::MathNode> row, float size);

// One box per argument, in order, each laid out at the size; the first failure is the result.
[[nodiscard]] std::expected<std::vector<MathBox>, LayoutError> lay_out_math_arguments(
    const MathContext& context, std::span<const onestore::MathArgument> arguments, float size);

// An object node by the rule of its kind (math_structures.cpp).
[[nodiscard]] std::expected<MathBox, LayoutError> lay_out_math_object(const MathContext& context,
                                                                      const onestore::math_node::Object& object,
                                                                      float size);

// The characters on one unbroken line in the equation font at the size, with their baseline on y = 0
// and their ink extents: InvalidFontMetrics when the layout has no line.
[[nodiscard]] std::expected<MathBox, LayoutError> shape_math_text(const MathContext& context, std::string_view text,
                                                                  float size);

// The character drawn from its face's MATH data so that its ink is at least `extent` tall: the smallest
// vertical size variant that reaches it, else past the largest the glyph's assembly of parts, stacked
// with their connectors overlapping. The box is the drawn ink with its baseline on y = 0; none when the
// face has no variants or assembly for the character.
[[nodiscard]] std::expected<std::optional<MathBox>, LayoutError> math_tall_glyph(const MathContext& context,
                                                                                 char32_t c, float size,
                                                                                 float extent);

// The face math text lands on, as the text layout's family chain resolves it on this system: its
// family, its file (empty for a face registered from memory) and whether it has a MATH table, which
// a math font has and a text face with a few math characters lacks.
struct MathFace {
  std::string family;
  std::string path;
  bool math_table = false;
};
[[nodiscard]] std::expected<MathFace, LayoutError> math_text_face(const MathContext& context);

// The part added to the box at (dx, dy); the box grows to hold it.
void place_box(MathBox& box, MathBox part, float dx, float dy);
// The part added at the box's right edge.
void append_box(MathBox& box, MathBox part);

// The base centred over the box below it and under the box above it, 0.08 em of gap between ink.
MathBox stack_limits(float size, MathBox base, std::optional<MathBox> below, std::optional<MathBox> above);
// The character reaching around content of that ascent and descent, centred on the axis. It keeps its
// natural glyph until twice the content's larger reach from the axis passes 1.15 em; then its ink
// covers that twice-the-reach extent, drawn by math_tall_glyph, or where the face has no variants
// shaped larger by the extent over the natural glyph's ink height.
[[nodiscard]] std::expected<MathBox, LayoutError> stretch_delimiter(const MathContext& context, float ascent,
                                                                    float descent, float size, char32_t c);
// The first argument with its scripts at 0.7 size after it: the superscript (the argument at
// `superscript_index`) 0.4 em up, the subscript (the second argument) 0.2 em down alone or 0.3 em down
// beside a superscript.
[[nodiscard]] std::expected<MathBox, LayoutError> attach_scripts(const MathContext& context, float size,
                                                                 std::span<const onestore::MathArgument> arguments,
                                                                 bool subscript, bool superscript,
                                                                 std::size_t superscript_index);

// The items moved by (dx, dy): a text's corner, a rule's corners, a stroke's ends.
std::vector<MathItem> offset_math_items(std::vector<MathItem> items, float dx, float dy);

// +1 for every object start (U+FDD0) and -1 for every object end (U+FDEF) of a UTF-8 text.
std::int32_t math_marker_balance(std::string_view text);

}  // namespace canvas
