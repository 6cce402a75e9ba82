// Paragraph styles: a style put on a paragraph, taken off, or redefined for every paragraph using it.
// A style puts its formatting into the text that carries it: a run's own format object repeats the
// style's character attributes and the rich text its alignment and spacing. Before a style changes, the
// formatting that is the old style's (the same property with the same stored value) is found
// (style_ranges) and cleared from the text (restyle_text); the style objects and references are written
// by paragraph_format.hpp.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "onestore/op/apply.hpp"
#include "onestore/op/paragraph_format.hpp"
#include "onestore/page/op/edit.hpp"

namespace onestore {

// UTF-16 units `start` to `end` of a rich text, and the character attributes there that are its style's.
// Only Bold, Italic, Underline, Strike, Superscript, Subscript, Font, FontSize, Color and Highlight occur.
struct StyleRange {
  ExGuid object;
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  std::vector<FormatAttribute> clear;
  friend bool operator==(const StyleRange&, const StyleRange&) = default;
};

struct StyleFormatting {
  std::vector<StyleRange> ranges;
  std::vector<StyledParagraphProperties> properties;
};

// The formatting that `style` put into the rich texts that use it (`text` alone when given), in identity
// order. Boilerplate texts and texts whose runs refer to other objects (0x24003458) are left out. A
// property counts as the style's when both sets hold it with equal stored values (a Boolean's value and a
// text's content without its terminating zero unit included). Runs with equal lists that touch merge;
// ranges with nothing to clear are dropped. The failures of style_properties and of the parser.
Result<StyleFormatting> style_ranges(const WorkingRevision& working, const ExGuid& style,
                                     const std::optional<ExGuid>& text);

// Clears each range's attributes from its text, range by range, each range's changes applied before the
// next. The first failure stops.
OpResult restyle_text(const PageOpContext& context, std::span<const StyleRange> ranges);

// Sets a rich text's style (made from `definition` when the page does not store it), taking out of the
// text the properties `held` records.
OpResult apply_style_op(const PageOpContext& context, const ExGuid& text, const ExGuid& style,
                        const Definition& definition, const std::optional<StyledParagraphProperties>& held);

// Moves every rich text of `style` to `into`, taking out the properties `kept` records.
OpResult apply_restyle_op(const PageOpContext& context, const ExGuid& style, const ExGuid& into,
                          const Definition& definition, std::span<const StyledParagraphProperties> kept);

OpResult apply_style(const PageOpContext& context, const page_op::Style& op);
OpResult apply_unstyle(const PageOpContext& context, const page_op::Unstyle& op);
// "Restyle a paragraph style" unless both the stored style and the definition are styles; "A restyled
// paragraph style keeps its name" unless both name the same; AlreadyExists of `into` when it is nil, or
// stored with other bytes than the definition encodes to.
OpResult apply_restyle(const PageOpContext& context, const page_op::Restyle& op);

}  // namespace onestore
