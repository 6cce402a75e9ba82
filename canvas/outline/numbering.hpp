// List numbers: a number format text is a prefix, U+FFFD, one style character and a suffix; the marker
// is the prefix, the number written in that style, and the suffix. Only the first U+FFFD counts.
//
//   style  0 decimal, 1 / 2 upper / lower roman (1..999999), 3 / 4 upper / lower letters (from 1,
//          the letter repeated up to thirty times), 5 decimal with "st", "nd", "rd", "th",
//          6 English number words and 7 English ordinal words (1..999999, first letter capital),
//          22 decimal of at least two digits
//
// InvalidList when the format holds no U+FFFD; UnsupportedContent when nothing follows it, the style is
// not one of these, or the number lies outside the style's range.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "canvas/layout/errors.hpp"

namespace canvas {

[[nodiscard]] std::expected<std::string, LayoutError> list_number_text(std::string_view format, std::uint32_t number);

// The style code of a number format (the character after its first U+FFFD), or none.
std::optional<std::uint32_t> list_number_style(std::string_view format);

}  // namespace canvas
