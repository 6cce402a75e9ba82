// The small texts the desktop side makes of file names, file addresses and dialog answers: titles and
// recording names made fit for a file name, paths made URI-safe, the file patterns of a dialog's
// filter, the paths a list of addresses names under a prefix, the numbers in a typed answer, the UTF-8
// reading and white-space trimming of what another program printed, and the colour values of desktop
// configuration files.
//
// Each is a pure function of its text, byte for byte on the UTF-8 form unless it says characters.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillmere {

// Every byte kept when it is an ASCII letter or digit or one of "-._~/", else "%" and two upper-case
// hexadecimal digits: the path part of a file or server address ("a b/ü" gives "a%20b/%C3%BC").
[[nodiscard]] std::string percent_encode(std::string_view text);

// A title as a file name: each of " * / : < > ? \ | becomes "-", each control character (below
// U+0020, and U+007F to U+009F) a space; every other character is kept. Trimming is the caller's.
[[nodiscard]] std::string title_file_name(std::string_view title);

// A name as one file name, for recordings and kept texts: NUL, "/" and "\" become "_"; nothing else
// changes.
[[nodiscard]] std::string recording_file_name(std::string_view name);

// For each text that starts with `prefix`, the rest with every "\" turned into "/"; the others are
// left out.
[[nodiscard]] std::vector<std::string> paths_after_prefix(std::span<const std::string> texts, std::string_view prefix);

// "*." and the extension, for each extension in order.
[[nodiscard]] std::vector<std::string> extension_patterns(std::span<const std::string_view> extensions);

// Each maximal run of the digits 0-9 read in decimal, in order; anything else only separates runs, so
// a sign is never read. A run past the largest 32-bit signed value reads as that value.
[[nodiscard]] std::vector<std::int32_t> digit_runs(std::string_view text);

// The code point of the UTF-8 sequence at `at` and its length; none where no well-formed sequence
// starts (a stray or cut byte, an overlong form, a surrogate, past U+10FFFF).
[[nodiscard]] std::optional<std::pair<char32_t, std::size_t>> utf8_code_point_at(std::string_view text, std::size_t at);
// Whether every byte belongs to a well-formed UTF-8 sequence.
[[nodiscard]] bool is_utf8(std::string_view text);
// Unicode's White_Space property.
[[nodiscard]] bool is_white_space_code_point(char32_t c);
// The text without the White_Space characters at its two ends (bytes that are not UTF-8 are kept).
[[nodiscard]] std::string_view trim_white_space(std::string_view text);
// The bytes as UTF-8 text, each byte that starts no well-formed sequence replaced by U+FFFD.
[[nodiscard]] std::string replace_invalid_utf8(std::string_view bytes);

// A colour as desktop configuration files write it: "#" and exactly six hexadecimal digits ("#FF8000"),
// or red, green and blue in decimal, 0 to 255, separated by commas, each trimmed of white space and
// with an optional "+" (pieces after the third are ignored). None for anything else.
struct ColorValue {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  friend bool operator==(const ColorValue&, const ColorValue&) = default;
};
[[nodiscard]] std::optional<ColorValue> parse_color_value(std::string_view text);

}  // namespace quillmere
