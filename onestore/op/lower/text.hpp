// Lowering text edits: equations replaced, paragraph texts made equal by replacing their changed middles, then the character formatting made equal run by run.
//
// Every phase walks the paragraphs of the page after in identity order and finds each one on the working
// page by identity (a resolver's place table over the working page), so that a page costs its changed
// paragraphs, not its length squared; a paragraph whose text already equals the text after is passed over
// before anything is computed for it. The operations these phases record change texts only, never where a
// paragraph lies, so the places found at the start of a phase stay good through it.
//
// The formatting services compare two texts with equal strings over the union of their run ends (UTF-16
// offsets): each stretch between two neighbouring ends gets the attributes that differ between the run of
// the one text and of the other covering it; neighbouring stretches with the same change are one range.
// Paragraph-level attributes (embedded object, direction, alignment, spacing) are not character formatting
// and must already agree: their own phase sets them, and what it cannot set is refused here.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "onestore/op/lower/lower.hpp"

namespace onestore {

Result<void> lower_equations(LoweringContext& context, const IndexedPage& after);
Result<void> lower_text_changes(LoweringContext& context, const IndexedPage& after);
// Also the check that every text edit converged.
Result<void> lower_text_formatting(LoweringContext& context, const IndexedPage& before, const IndexedPage& after);

// What a Format operation sets and clears to turn one run format into another.
struct FormatDelta {
  std::vector<FormatValue> set;
  std::vector<FormatAttribute> clear;
  friend bool operator==(const FormatDelta&, const FormatDelta&) = default;
};

struct FormatRange {
  std::vector<FormatValue> set;
  Utf16Range range;
  std::vector<FormatAttribute> clear;
  friend bool operator==(const FormatRange&, const FormatRange&) = default;
};

// The ranges, ascending and none without change, over which `current` must be formatted to match
// `target`; the two have equal strings. An empty text carries its formatting on the range (0, 0).
// `new_text` says the text object did not exist before the edit. Failures: "Text range is outside the
// paragraph or splits a surrogate pair" (a run end inside a character or past the text), "Text exceeds
// the UTF-16 offset range", and those of format_delta.
Result<std::vector<FormatRange>> format_ranges(const Paragraph& current, const Paragraph& target, bool new_text);

// The character attributes that differ, in a fixed attribute order. A run that loses its language fails
// with "Inherited character formatting cannot be restored" (a new text object has nothing to inherit and
// passes); paragraph-level attributes that differ fail with "Fields and paragraph spacing cannot be
// edited through the page model".
Result<FormatDelta> format_delta(const Format& before, const Format& after, bool new_text);

// The format of the run covering the UTF-16 offset: the first run ending after it, else the last. An
// offset inside a character or past the end fails with "Text range is outside the paragraph or splits a
// surrogate pair".
Result<Format> format_at(const Paragraph& text, std::uint32_t offset);

// The Text operation on text object `text` that turns the string `was` into `now`: the middle between
// their common prefix and suffix replaced; none when they are equal.
Result<std::optional<page_op::Text>> text_difference(const ExGuid& text, std::string_view was, std::string_view now);

}  // namespace onestore
