// The text encodings of document properties, turned into UTF-8: UTF-16LE texts, 8-bit texts (a code
// point per byte, U+0000 to U+00FF) and back, list formats (a u16 count, then that many UTF-16LE units),
// and the UTF-16 length of UTF-8 text, which text-run offsets count in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "onestore/support/error.hpp"

namespace onestore {

Result<std::string> utf16_to_string(ByteView bytes);  // one final zero unit dropped, strict decoding
std::string latin1_to_string(ByteView bytes);
std::optional<std::vector<std::uint8_t>> string_to_latin1(std::string_view text);
Result<std::string> list_format_to_string(ByteView bytes);  // u16 count, then count UTF-16 units
std::uint64_t utf16_length(std::string_view text);

// Bytes of the UTF-8 sequence a lead byte opens, and the UTF-16 units of its character; a byte that leads
// nothing counts as one byte and one unit.
inline std::pair<std::size_t, std::uint32_t> utf8_step(unsigned char lead) {
  if (lead < 0xC0) return {1, 1};
  if (lead < 0xE0) return {2, 1};
  if (lead < 0xF0) return {3, 1};
  return {4, 2};
}

}  // namespace onestore
