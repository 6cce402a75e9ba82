// Paragraph layout: one text paragraph at its level, its text broken into lines for the width left
// after its indent, its minimum line height applied, one marker per list it belongs to (nearest the
// text the last list) and its note-tag pictures to the left of the markers.
//
// Indent of level L with indent values v[0..n): v[1] + ... + v[k] with k = min(L, n - 1), plus 27 points
// for each of the L - k levels beyond, summed in double precision. v[0] never counts.
//
// Geometry in points: a paragraph's text lines, markers' y and tags' y are relative to the paragraph's
// top; markers' and tags' x are in the outline's coordinates.
#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "canvas/document/note_tags.hpp"
#include "canvas/layout/errors.hpp"
#include "canvas/layout/fonts.hpp"
#include "canvas/layout/text_layout.hpp"
#include "canvas/outline/restyle.hpp"
#include "onestore/onestore.hpp"

namespace canvas {

using Definitions = std::map<onestore::ExGuid, onestore::Definition>;

// The numbering a paragraph leaves for the next numbered paragraph of its level.
enum class CounterOrigin : std::uint8_t { Counted, Restart, None };
struct ListCounter {
  std::shared_ptr<const std::string> format;  // the number format; empty for None
  std::uint32_t number = 0;
  CounterOrigin origin = CounterOrigin::None;
  friend bool operator==(const ListCounter& a, const ListCounter& b) {
    const bool same_format = a.format == b.format || (a.format && b.format && *a.format == *b.format);
    return same_format && a.number == b.number && a.origin == b.origin;
  }
};

struct ListMarker {
  TextLayout layout;
  float laid_out_for = 0;  // the width the marker was laid out for
  float width = 0;         // of its line
  float x = 0;
  float y = 0;  // puts the marker's first baseline on the text's first baseline
};

struct TagIcon {
  std::string label;
  float x = 0;
  float y = 0;
  std::uint8_t own_shape = 0;
  std::uint8_t ticked = 0;
  std::uint16_t shape = 0;
  float size = 0;
  std::uint8_t dimmed = 0;
  friend bool operator==(const TagIcon&, const TagIcon&) = default;
};

// An equation laid out by the canvas's equation code, drawn inside its inline box.
struct EquationLayout {
  RestyleSpan range;  // bytes of the displayed text
  float width = 0;
  float ascent = 0;
  float descent = 0;
  std::shared_ptr<const void> drawing;  // what the equation code draws it from
};

// Where links and equations of a text lie and how an equation is laid out; the canvas's objects code
// provides it. Without one a text has neither.
class InlineContent {
 public:
  virtual ~InlineContent() = default;
  // Link and equation ranges of a displayed text, in bytes, sorted.
  virtual std::vector<RestyleSpan> ranges(const onestore::Paragraph& shown) const = 0;
  // None when the equation cannot be laid out (it is then left out).
  virtual std::optional<EquationLayout> lay_out_equation(CanvasFonts& fonts, const onestore::Paragraph& shown,
                                                         const RestyleSpan& range) const = 0;
};

struct LayoutContext {
  CanvasFonts& fonts;
  const InlineContent* inline_content = nullptr;
};

struct ParagraphLayout {
  onestore::DisplayText text;
  TextLayout text_layout;
  float laid_out_for = 0;  // the width the text was laid out for
  std::vector<InlineBox> inline_boxes;
  std::vector<ListMarker> markers;
  std::vector<TagIcon> tags;
  std::vector<EquationLayout> equations;
  std::optional<onestore::ExGuid> parent;
  std::optional<std::uint32_t> highlight;
  ListCounter list_state;
  float x = 0;
  float y = 0;
  onestore::ExGuid id;
};

// A note tag with what its definition gives it.
struct ResolvedTag {
  onestore::Tag tag;
  bool own_shape = false;
  std::string label;
  std::optional<std::uint16_t> shape;
  std::optional<std::uint32_t> color;
  std::optional<std::uint32_t> highlight;
};

// Bit 2 keeps the tag's own shape without a definition; otherwise the definition must be a tag
// definition of the map.
std::optional<ResolvedTag> resolve_note_tag(const onestore::Tag& tag, const Definitions& definitions);

// The picture's side for a font size (11 when unset): 24, 18, 12, or 9 below 10 points.
float tag_size_for(std::optional<float> font_size);

// 1 without a previous state or with another format text; else the previous number plus one, held at
// the largest u32.
std::uint32_t next_list_number(const ListCounter* previous, std::string_view format);

// Text set in `font` as it is drawn with these fonts: the symbol-font mappings, with the Unicode stand-ins
// of a Wingdings font the system lacks (`displayed_symbol_font_text`). List markers and the bullet
// gallery draw their bullets through it.
std::string displayed_font_text(CanvasFonts& fonts, std::string_view font, std::string_view text);

// The indent of a level: InvalidIndentation for a level of 0, an indent value negative or not finite,
// or an indent not finite.
[[nodiscard]] std::expected<float, LayoutError> level_indent(std::span<const float> indents, std::uint32_t level);

// Lines restacked from 0, each at least `minimum` high; InvalidSpacing for a minimum negative or not
// finite or a height past the f32 range.
[[nodiscard]] std::expected<void, LayoutError> apply_line_spacing(std::vector<TextLine>& lines, float minimum);

[[nodiscard]] std::expected<ParagraphLayout, LayoutError> lay_out_paragraph(
    const LayoutContext& context, const onestore::PageParagraph& paragraph, const ListCounter* previous,
    std::span<const float> indents, const Definitions& definitions, float width);

// The width of a laid-out text: its widest line.
float text_width(const TextLayout& layout);
// The bottom of the last line.
float last_line_bottom(const TextLayout& layout);

}  // namespace canvas
