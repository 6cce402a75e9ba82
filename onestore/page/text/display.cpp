#include "onestore/page/text/display.hpp"

#include <limits>
#include <string>

#include "onestore/support/text.hpp"

namespace onestore {

TextResult<DisplayText> format_text_range(const Paragraph& stored) {
  DisplayText out;
  PieceBuilder builder;
  bool shown_any = false;
  std::uint64_t prev = 0, s = 0, d = 0;
  std::string piece;
  for (const Span& span : stored.spans) {
    const std::string_view text = std::string_view(stored.text).substr(prev, span.end - prev);
    prev = span.end;
    const std::uint64_t n = utf16_length(text);
    if (n > std::numeric_limits<std::uint32_t>::max() || s + n > std::numeric_limits<std::uint32_t>::max()) {
      return std::unexpected(PageModelError::TextTooLong);
    }
    const std::uint64_t start = s;
    s += n;
    if (span.format.hidden == true) continue;
    piece.assign(text);
    for (char& c : piece) {
      if (c == '\x0B') c = '\x0A';
    }
    builder.add(piece, span.format);
    shown_any = true;
    if (n > 0) {
      if (!out.segments.empty()) {
        TextSegment& last = out.segments.back();
        if (std::uint64_t{last.stored_start} + last.display_end - last.display_start == start) {
          last.display_end = static_cast<std::uint32_t>(last.display_end + n);
          d += n;
          continue;
        }
      }
      out.segments.push_back(TextSegment{static_cast<std::uint32_t>(d), static_cast<std::uint32_t>(d + n),
                                         static_cast<std::uint32_t>(start)});
      d += n;
    }
  }
  if (!shown_any) {
    Format first = stored.spans.front().format;
    first.hidden = false;
    builder.add(std::string_view(), first);
  }
  out.text = std::move(builder).finish();
  out.stored_len = static_cast<std::uint32_t>(s);
  return out;
}

TextResult<std::uint32_t> display_offset(const DisplayText& shown, std::uint32_t x, bool forward) {
  if (auto valid = byte_offset(shown.text.text, x); !valid) return std::unexpected(valid.error());
  if (forward) {
    for (const TextSegment& segment : shown.segments) {
      if (segment.display_end > x) return segment.stored_start + (x - segment.display_start);
    }
    return shown.stored_len;
  }
  for (auto it = shown.segments.rbegin(); it != shown.segments.rend(); ++it) {
    if (it->display_start < x) return it->stored_start + (x - it->display_start);
  }
  return std::uint32_t{0};
}

TextResult<std::uint32_t> stored_offset(const DisplayText& shown, std::uint32_t y) {
  if (y > shown.stored_len) return std::unexpected(PageModelError::InvalidRange);
  for (const TextSegment& segment : shown.segments) {
    if (y < segment.stored_start) return segment.display_start;
    if (std::uint64_t{y} < std::uint64_t{segment.stored_start} + (segment.display_end - segment.display_start)) {
      const std::uint32_t z = segment.display_start + (y - segment.stored_start);
      if (auto valid = byte_offset(shown.text.text, z); !valid) return std::unexpected(valid.error());
      return z;
    }
  }
  return utf16_units(shown.text.text);
}

std::vector<std::pair<std::uint64_t, std::uint32_t>> display_positions(const DisplayText& shown) {
  std::vector<std::pair<std::uint64_t, std::uint32_t>> out;
  const std::string_view text = shown.text.text;
  std::size_t segment = 0;
  std::uint32_t d = 0;
  for (std::size_t at = 0; at < text.size();) {
    while (segment < shown.segments.size() && shown.segments[segment].display_end <= d) ++segment;
    if (segment == shown.segments.size()) end_on_broken("displayed text invariant", "segments tile the displayed text");
    const TextSegment& s = shown.segments[segment];
    out.emplace_back(at, s.stored_start + (d - s.display_start));
    const Utf8Character c = utf8_character(text, at);
    at += c.bytes;
    d += c.units;
  }
  out.emplace_back(text.size(), shown.stored_len);
  return out;
}

}  // namespace onestore
