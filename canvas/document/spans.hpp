// Formatted text rebuilt from spans, and the cleaned address of a hyperlink field.
//
// text_from_spans appends the spans in order and merges a span into the run before it when the two have
// the same character format (paragraph fields ignored; the earlier run's format is kept). An empty span
// adds nothing once there is text; empty spans before any text leave only the last one's run; no span at
// all gives one empty run of the format with nothing set. The result always has at least one run.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "canvas/document/document.hpp"

namespace canvas {

using onestore::TextPiece;  // a span: UTF-8 text and its format

// The paragraph fields (alignment, direction and spacing) are ignored; every other field must be equal.
bool same_character_format(const Format& a, const Format& b);

// Appends spans one at a time; text_from_spans over a sequence built piece by piece.
class SpanText {
 public:
  void add(std::string_view text, const Format& format);
  FormattedText finish() &&;

 private:
  FormattedText out_;
};

FormattedText text_from_spans(std::span<const TextPiece> spans);
// The runs of a paragraph's text as spans, each format overlaid on `paragraph` (merge_format) and its
// alignment and spacing taken from `paragraph`.
FormattedText text_from_paragraph_runs(const FormattedText& text, const Format& paragraph);

// The address cleaned for a hyperlink field, which quotes it after U+FDDF, HYPERLINK and a space: U+FDDF,
// characters below U+0020 and U+007F to U+009F left out and a double quote written as %22, so that no
// address ends the quoted argument early or opens a field of its own; everything else unchanged.
std::string link_field_address(std::string_view address);

}  // namespace canvas
