// The displayed form of a stored text: hidden spans left out and vertical tabs shown as line feeds, with
// the segments that map displayed UTF-16 offsets to stored ones and back.
//
// Segments tile the displayed text (none when nothing is shown), their stored offsets increase, and two
// neighbours are never contiguous in stored offsets: stored text between them, before the first or after
// the last is hidden.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "onestore/page/text/text.hpp"

namespace onestore {

struct TextSegment {
  std::uint32_t display_start = 0;
  std::uint32_t display_end = 0;
  std::uint32_t stored_start = 0;
  friend bool operator==(const TextSegment&, const TextSegment&) = default;
};

struct DisplayText {
  Paragraph text;
  std::vector<TextSegment> segments;
  std::uint32_t stored_len = 0;
  friend bool operator==(const DisplayText&, const DisplayText&) = default;
};

TextResult<DisplayText> format_text_range(const Paragraph& stored);
// At hidden text, forward gives the stored offset after it and backward the one before.
TextResult<std::uint32_t> display_offset(const DisplayText& shown, std::uint32_t x, bool forward);
TextResult<std::uint32_t> stored_offset(const DisplayText& shown, std::uint32_t y);
// (byte position in the displayed text, stored UTF-16 offset) per displayed character, then the end.
std::vector<std::pair<std::uint64_t, std::uint32_t>> display_positions(const DisplayText& shown);

}  // namespace onestore
