#include "canvas/document/spans.hpp"

#include <utility>

namespace canvas {

bool same_character_format(const Format& a, const Format& b) {
  return a.bold == b.bold && a.italic == b.italic && a.underline == b.underline && a.strike == b.strike &&
         a.superscript == b.superscript && a.subscript == b.subscript && a.hidden == b.hidden &&
         a.hyperlink == b.hyperlink && a.hyperlink_label == b.hyperlink_label && a.math == b.math &&
         a.embedded_object == b.embedded_object && a.font == b.font && a.font_size == b.font_size &&
         a.color == b.color && a.highlight == b.highlight && a.language == b.language &&
         a.math_object == b.math_object;
}

void SpanText::add(std::string_view text, const Format& format) {
  out_.text.append(text);
  const std::uint64_t total = out_.text.size();
  if (!out_.spans.empty() && same_character_format(out_.spans.back().format, format)) {
    out_.spans.back().end = total;
    return;
  }
  if (text.empty() && total > 0) return;
  // Only empty spans so far: the first span with text, or the last empty one, decides the format.
  if (!out_.spans.empty() && out_.spans.back().end == 0) out_.spans.clear();
  out_.spans.push_back(onestore::Span{total, format});
}

FormattedText SpanText::finish() && {
  if (out_.spans.empty()) out_.spans.push_back(onestore::Span{0, Format{}});
  return std::move(out_);
}

FormattedText text_from_spans(std::span<const TextPiece> spans) {
  SpanText out;
  for (const TextPiece& span : spans) out.add(span.text, span.format);
  return std::move(out).finish();
}

FormattedText text_from_paragraph_runs(const FormattedText& text, const Format& paragraph) {
  SpanText out;
  std::uint64_t begin = 0;
  for (const onestore::Span& run : text.spans) {
    Format format = onestore::merge_format(run.format, paragraph);
    format.alignment = paragraph.alignment;
    format.space_before = paragraph.space_before;
    format.space_after = paragraph.space_after;
    format.line_spacing = paragraph.line_spacing;
    format.list_spacing = paragraph.list_spacing;
    out.add(std::string_view(text.text).substr(begin, run.end - begin), format);
    begin = run.end;
  }
  return std::move(out).finish();
}

std::string link_field_address(std::string_view address) {
  std::string out;
  out.reserve(address.size());
  for (std::size_t at = 0; at < address.size();) {
    const onestore::Utf8Character c = onestore::utf8_character(address, at);
    const char32_t cp = c.code_point;
    if (cp == U'"') {
      out += "%22";
    } else if (cp != 0xFDDF && cp >= 0x20 && !(cp >= 0x7F && cp <= 0x9F)) {
      out.append(address.substr(at, c.bytes));
    }
    at += c.bytes;
  }
  return out;
}

}  // namespace canvas
