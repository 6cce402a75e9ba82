// The small texts the desktop side makes of file names, file addresses and dialog answers: titles and
// recording names made fit for a file name, paths made URI-safe, the file patterns of a dialog's
// filter, the paths a list of addresses names under a prefix, and the numbers in a typed answer.
//
// Each is a pure function of its text, byte for byte on the UTF-8 form unless it says characters.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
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

}  // namespace quillmere
