// Code points of UTF-8 text, and the few character properties the page model asks about. Texts of the
// page model are valid UTF-8 (the decoders make them so); an ill-formed part reads as one U+FFFD, as
// utf8_character (support/text.hpp) steps over it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "onestore/support/text.hpp"

namespace onestore {

// The code point at `at` and its byte length.
struct Decoded {
  char32_t c;
  std::size_t length;
};
Decoded decode_utf8(std::string_view text, std::size_t at);
std::vector<char32_t> code_points(std::string_view text);
std::string utf8_text(const std::vector<char32_t>& points);

// Unicode White_Space.
bool is_white_space(char32_t c);
bool is_alphabetic(char32_t c);
// General category Nd, Nl or No.
bool is_numeric(char32_t c);

}  // namespace onestore
