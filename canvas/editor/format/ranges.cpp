// Reformatting a range of a paragraph's text, and the fixed changes made through it.
#include "canvas/editor/format/ranges.hpp"

#include <algorithm>
#include <string_view>
#include <vector>

#include "canvas/editor/format/runs.hpp"

namespace canvas {

using onestore::Format;

FormattedText reformat_range(const FormattedText& text, std::uint64_t start, std::uint64_t end,
                             const FormatChange& change) {
  if (text.spans.empty()) onestore::end_on_broken("formatted text invariant", "a text has at least one run");
  if (text.text.empty()) {
    Format format = text.spans.front().format;
    change(format);
    return onestore::rich_text_with_format(std::string(), format);
  }
  std::vector<onestore::TextPiece> pieces;
  const std::string_view all = text.text;
  std::uint64_t from = 0;
  for (const onestore::Span& span : text.spans) {
    const std::uint64_t a = std::clamp(start, from, span.end);
    const std::uint64_t b = std::clamp(end, from, span.end);
    if (a > from) pieces.push_back({all.substr(from, a - from), span.format});
    if (b > a) {
      Format changed = span.format;
      change(changed);
      pieces.push_back({all.substr(a, b - a), std::move(changed)});
    }
    if (span.end > b) pieces.push_back({all.substr(b, span.end - b), span.format});
    from = span.end;
  }
  return onestore::formatted_text_from_pieces(pieces);
}

FormattedText set_range_alignment(const FormattedText& text, std::uint64_t start, std::uint64_t end,
                                  std::optional<std::uint8_t> alignment) {
  return reformat_range(text, start, end, [&](Format& f) { f.alignment = alignment; });
}

FormattedText copy_range_alignment(const FormattedText& text, std::uint64_t start, std::uint64_t end,
                                   const Format& from) {
  return set_range_alignment(text, start, end, from.alignment);
}

FormattedText restyle_range(const FormattedText& text, std::uint64_t start, std::uint64_t end, const Format& previous,
                            const Format& next) {
  return reformat_range(text, start, end, [&](Format& f) { restyle_run_format(previous, next, f); });
}

FormattedText change_range_format(const FormattedText& text, std::uint64_t start, std::uint64_t end,
                                  const FormatCommand& command, bool on, const Format& selection) {
  return reformat_range(text, start, end, [&](Format& f) { apply_character_command(command, on, selection, f); });
}

Format link_label_format(Format format) {
  format.hidden = false;
  format.hyperlink = true;
  format.hyperlink_label = true;
  return format;
}

FormattedText link_range(const FormattedText& text, std::uint64_t start, std::uint64_t end) {
  return reformat_range(text, start, end, [](Format& f) { f = link_label_format(std::move(f)); });
}

FormattedText unlink_range(const FormattedText& text, std::uint64_t start, std::uint64_t end) {
  return reformat_range(text, start, end, [](Format& f) {
    if (f.hyperlink) f.hyperlink = false;
    if (f.hidden) f.hidden = false;
    f.hyperlink_label.reset();
  });
}

}  // namespace canvas
