#include "canvas/outline/restyle.hpp"

#include <algorithm>

namespace canvas {

std::vector<StyledPiece> restyle_runs(const onestore::Paragraph& text, std::span<const RestyleSpan> spans,
                                      std::optional<std::uint32_t> tag_color,
                                      std::optional<std::uint32_t> tag_highlight) {
  std::vector<StyledPiece> out;
  const std::string_view all = text.text;
  std::uint64_t cursor = 0;
  const auto emit = [&](std::uint64_t from, std::uint64_t to, const onestore::Format& format) {
    out.push_back({std::string(all.substr(from, to - from)), format});
  };
  for (const onestore::Span& run : text.spans) {
    onestore::Format format = run.format;
    if (tag_color) format.color = tag_color;
    if (tag_highlight) format.highlight = tag_highlight;
    const std::uint64_t end = std::max(run.end, cursor);
    for (const RestyleSpan& span : spans) {
      const std::uint64_t s = std::clamp(span.start, cursor, end);
      const std::uint64_t e = std::clamp(span.end, cursor, end);
      if (s >= e) continue;
      emit(cursor, s, format);
      onestore::Format changed = format;
      if (span.kind == SpanKind::Link) {
        changed.hyperlink = true;
      } else {
        changed.font_size = 0.01f;
        changed.superscript.reset();
        changed.subscript.reset();
      }
      emit(s, e, changed);
      cursor = e;
    }
    emit(cursor, end, format);
    cursor = end;
  }
  return out;
}

onestore::Paragraph text_from_pieces(std::span<const StyledPiece> pieces) {
  onestore::PieceBuilder builder;
  for (const StyledPiece& piece : pieces) builder.add(piece.text, piece.format);
  return std::move(builder).finish();
}

}  // namespace canvas
