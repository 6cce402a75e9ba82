#include "canvas/outline/restyle.hpp"

#include <algorithm>

namespace canvas {

RunRestyling::RunRestyling(const onestore::Paragraph& text, std::span<const RestyleSpan> spans,
                           std::optional<std::uint32_t> tag_color, std::optional<std::uint32_t> tag_highlight)
    : text_(&text), spans_(spans), tag_color_(tag_color), tag_highlight_(tag_highlight) {}

bool RunRestyling::next_run(std::vector<StyledPiece>& out) {
  if (run_ >= text_->spans.size()) return false;
  const onestore::Span& run = text_->spans[run_++];
  const std::string_view all = text_->text;
  const auto emit = [&](std::uint64_t from, std::uint64_t to, const onestore::Format& format) {
    out.push_back({std::string(all.substr(from, to - from)), format});
  };
  onestore::Format format = run.format;
  if (tag_color_) format.color = tag_color_;
  if (tag_highlight_) format.highlight = tag_highlight_;
  const std::uint64_t end = std::max(run.end, cursor_);
  for (const RestyleSpan& span : spans_) {
    const std::uint64_t s = std::clamp(span.start, cursor_, end);
    const std::uint64_t e = std::clamp(span.end, cursor_, end);
    if (s >= e) continue;
    emit(cursor_, s, format);
    onestore::Format changed = format;
    if (span.kind == SpanKind::Link) {
      changed.hyperlink = true;
    } else {
      changed.font_size = 0.01f;
      changed.superscript.reset();
      changed.subscript.reset();
    }
    emit(s, e, changed);
    cursor_ = e;
  }
  emit(cursor_, end, format);
  cursor_ = end;
  return true;
}

std::vector<StyledPiece> restyled_pieces(RunRestyling& restyling) {
  std::vector<StyledPiece> out;
  while (restyling.next_run(out)) {
  }
  return out;
}

std::vector<StyledPiece> restyle_runs(const onestore::Paragraph& text, std::span<const RestyleSpan> spans,
                                      std::optional<std::uint32_t> tag_color,
                                      std::optional<std::uint32_t> tag_highlight) {
  RunRestyling restyling(text, spans, tag_color, tag_highlight);
  return restyled_pieces(restyling);
}

onestore::Paragraph text_from_pieces(std::span<const StyledPiece> pieces) {
  onestore::PieceBuilder builder;
  for (const StyledPiece& piece : pieces) builder.add(piece.text, piece.format);
  return std::move(builder).finish();
}

}  // namespace canvas
