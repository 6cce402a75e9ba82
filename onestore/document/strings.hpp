// The text encodings of document properties, turned into UTF-8: UTF-16LE texts, 8-bit texts (a code
// point per byte, U+0000 to U+00FF) and back, and list formats (a u16 count, then that many UTF-16LE
// units). The UTF-16 length of UTF-8 text, which text-run offsets count in, is the support layer's
// (support/text.hpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "onestore/support/error.hpp"

namespace onestore {

Result<std::string> utf16_to_string(ByteView bytes);  // one final zero unit dropped, strict decoding
std::string latin1_to_string(ByteView bytes);
std::optional<std::vector<std::uint8_t>> string_to_latin1(std::string_view text);
Result<std::string> list_format_to_string(ByteView bytes);  // u16 count, then count UTF-16 units

}  // namespace onestore
