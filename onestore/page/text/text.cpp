#include "onestore/page/text/text.hpp"

#include <limits>
#include <utility>

#include "onestore/support/text.hpp"

namespace onestore {

namespace {

constexpr std::uint64_t kMaxOffset = std::numeric_limits<std::uint32_t>::max();

bool continuation(unsigned char byte) { return byte >= 0x80 && byte <= 0xBF; }

}  // namespace

TextResult<std::uint64_t> byte_offset(std::string_view text, std::uint32_t offset) {
  std::uint64_t count = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    if (count == offset) return std::uint64_t{at};
    const Utf8Character c = utf8_character(text, at);
    count += c.units;
    at += c.bytes;
    if (count > offset) return std::unexpected(PageModelError::InvalidRange);
  }
  if (count == offset) return std::uint64_t{text.size()};
  return std::unexpected(PageModelError::InvalidRange);
}

TextResult<std::uint32_t> utf16_offset(std::string_view text, std::uint64_t position) {
  if (position != 0) {
    if (position > text.size()) return std::unexpected(PageModelError::InvalidRange);
    if (position < text.size() && continuation(static_cast<unsigned char>(text[position]))) {
      return std::unexpected(PageModelError::InvalidRange);
    }
  }
  const std::uint64_t count = utf16_length(text.substr(0, position));
  if (count > kMaxOffset) return std::unexpected(PageModelError::TextTooLong);
  return static_cast<std::uint32_t>(count);
}

TextResult<std::uint32_t> utf16_units(std::string_view text) {
  const std::uint64_t count = utf16_length(text);
  if (count > kMaxOffset) return std::unexpected(PageModelError::TextTooLong);
  return static_cast<std::uint32_t>(count);
}

Paragraph rich_text_with_format(std::string text, Format format) {
  Paragraph out;
  const std::uint64_t end = text.size();
  out.text = std::move(text);
  out.spans.push_back(Span{end, std::move(format)});
  return out;
}

TextResult<const Span*> run_at(const Paragraph& text, std::uint32_t offset) {
  auto p = byte_offset(text.text, offset);
  if (!p) return std::unexpected(p.error());
  const auto& spans = text.spans;
  std::size_t size = spans.size();
  std::size_t base = 0;
  while (size > 1) {
    const std::size_t half = size / 2;
    const std::size_t mid = base + half;
    if (spans[mid].end < *p) base = mid;
    size -= half;
  }
  const std::size_t index = spans[base].end < *p ? base + 1 : base;
  if (index >= spans.size()) end_on_broken("formatted text invariant", "a span reaches every position of its text");
  return &spans[index];
}

std::string_view span_text(const Paragraph& text, std::size_t i) {
  const std::uint64_t begin = i == 0 ? 0 : text.spans[i - 1].end;
  return std::string_view(text.text).substr(begin, text.spans[i].end - begin);
}

TextResult<Paragraph> text_range_bytes(const Paragraph& text, std::uint32_t start, std::uint32_t end) {
  if (start > end) return std::unexpected(PageModelError::InvalidRange);
  auto b0 = byte_offset(text.text, start);
  if (!b0) return std::unexpected(b0.error());
  auto b1 = byte_offset(text.text, end);
  if (!b1) return std::unexpected(b1.error());
  Paragraph out;
  if (*b0 == *b1) {
    auto run = run_at(text, start);
    if (!run) return std::unexpected(run.error());
    out.spans.push_back(Span{0, (*run)->format});
    return out;
  }
  out.text.assign(text.text, *b0, *b1 - *b0);
  std::uint64_t prev = 0;
  for (const Span& span : text.spans) {
    if (prev < *b1 && span.end > *b0) out.spans.push_back(Span{std::min(span.end, *b1) - *b0, span.format});
    prev = span.end;
    if (prev >= *b1) break;
  }
  return out;
}

template <class F>
void PieceBuilder::add_piece(std::string_view text, F&& format) {
  out_.text.append(text);
  const std::uint64_t total = out_.text.size();
  if (!out_.spans.empty() && out_.spans.back().format == format) {
    out_.spans.back().end = total;
    return;
  }
  if (text.empty() && total > 0) return;
  if (!out_.spans.empty() && out_.spans.back().end == 0) out_.spans.pop_back();
  out_.spans.push_back(Span{total, std::forward<F>(format)});
}

void PieceBuilder::add(std::string_view text, const Format& format) { add_piece(text, format); }
void PieceBuilder::add(std::string_view text, Format&& format) { add_piece(text, std::move(format)); }

Paragraph PieceBuilder::finish() && {
  if (out_.spans.empty()) out_.spans.push_back(Span{0, Format{}});
  return std::move(out_);
}

Paragraph formatted_text_from_pieces(std::span<const TextPiece> pieces) {
  PieceBuilder builder;
  for (const TextPiece& piece : pieces) builder.add(piece.text, piece.format);
  return std::move(builder).finish();
}

namespace {

// Each non-empty span of `text` as a piece.
void add_spans(PieceBuilder& builder, const Paragraph& text) {
  std::uint64_t prev = 0;
  for (const Span& span : text.spans) {
    if (span.end > prev) builder.add(std::string_view(text.text).substr(prev, span.end - prev), span.format);
    prev = span.end;
  }
}

}  // namespace

Paragraph spliced_text(const Paragraph& target, std::uint64_t b0, std::uint64_t b1, const Paragraph& with) {
  PieceBuilder builder;
  const std::string_view all = target.text;
  std::uint64_t prev = 0;
  for (const Span& span : target.spans) {
    const std::uint64_t cut = std::min(span.end, b0);
    if (cut > prev) builder.add(all.substr(prev, cut - prev), span.format);
    prev = span.end;
    if (prev >= b0) break;
  }
  add_spans(builder, with);
  prev = 0;
  for (const Span& span : target.spans) {
    const std::uint64_t from = std::max(prev, b1);
    if (span.end > from) builder.add(all.substr(from, span.end - from), span.format);
    prev = span.end;
  }
  return std::move(builder).finish();
}

TextResult<TextReplacement> replace_text_range(Paragraph& target, TextReplacement replacement) {
  auto length = utf16_units(target.text);
  if (!length) return std::unexpected(length.error());
  const std::uint32_t start = replacement.range.start;
  const std::uint32_t end = replacement.range.end;
  auto removed = text_range_bytes(target, start, end);
  if (!removed) return std::unexpected(removed.error());
  auto inserted = utf16_units(replacement.with.text);
  if (!inserted) return std::unexpected(inserted.error());
  const std::uint64_t new_end = std::uint64_t{start} + *inserted;
  const std::uint64_t new_length = std::uint64_t{*length} - (end - start) + *inserted;
  if (new_end > kMaxOffset || new_length > kMaxOffset) return std::unexpected(PageModelError::TextTooLong);

  if (new_length == 0) {
    target = std::move(replacement.with);
  } else {
    // Byte positions of the range; both are valid, text_range_bytes checked them.
    target = spliced_text(target, *byte_offset(target.text, start), *byte_offset(target.text, end), replacement.with);
  }
  return TextReplacement{Utf16Range{start, static_cast<std::uint32_t>(new_end)}, std::move(*removed)};
}

TextResult<TextReplacement> append_text(Paragraph& target, Paragraph with) {
  auto length = utf16_units(target.text);
  if (!length) return std::unexpected(length.error());
  return replace_text_range(target, TextReplacement{Utf16Range{*length, *length}, std::move(with)});
}

}  // namespace onestore
