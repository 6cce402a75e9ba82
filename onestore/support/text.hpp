// Text in the stored UTF-16LE form: the encoding side, the UTF-8 decoding it rests on, and the count of
// UTF-16 units by which every text offset is measured. Stored texts are decoded by the reading side
// (read/files.hpp); what is encoded here is the UTF-8 text of the callers. Also the ASCII case folding by
// which names and identity texts are compared, and bytes written as hexadecimal digits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace onestore {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// The code point of the well-formed UTF-8 sequence at `at` (which must lie inside `text`), `at` moved
// past it; or nothing for one maximal ill-formed subpart, `at` moved past that.
std::optional<char32_t> next_utf8_code_point(std::string_view text, std::size_t& at);
// Whether the whole text is well-formed UTF-8.
bool is_valid_utf8(std::string_view text);
// The UTF-16 code units of a code point (a surrogate pair above U+FFFF); their number.
std::size_t utf16_units(char32_t cp, std::uint16_t (&units)[2]);

// UTF-16LE code units of the UTF-8 text and one terminating zero unit: 2 × (units + 1) bytes. A
// malformed UTF-8 sequence becomes U+FFFD (one per maximal ill-formed subpart), so it never fails.
std::vector<std::uint8_t> utf16le_bytes(std::string_view text);

// One character of UTF-8 text as its UTF-16 form holds it: the code point, the bytes it takes and its
// UTF-16 units. A maximal ill-formed subpart is one character, U+FFFD in one unit, as utf16le_bytes
// writes it, so stepping through a text by characters counts exactly the units the encoder writes.
struct Utf8Character {
  char32_t code_point = 0;
  std::uint32_t bytes = 0;
  std::uint32_t units = 0;
};
// The character at `at`, which must lie inside `text`; ASCII is stepped over in line, the rest out of line.
Utf8Character multibyte_utf8_character(std::string_view text, std::size_t at);
inline Utf8Character utf8_character(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) return {lead, 1, 1};
  return multibyte_utf8_character(text, at);
}
// The UTF-16 units of the text as utf16le_bytes encodes it, the terminating zero unit not counted. The
// caller treats a count above 0xFFFFFFFF as too long for a text offset.
std::uint64_t utf16_length(std::string_view text);

// Equal when only the letters A to Z and a to z are folded; every other byte compares as it is.
bool ascii_iequal(std::string_view a, std::string_view b);
// The full lower-case form (ICU's, root locale) in UTF-16, ill-formed UTF-8 read as U+FFFD. It sees the
// whole text because the form of a capital sigma depends on the letters around it.
std::u16string full_lower_case(std::string_view text);
// Whether `text` ends with `suffix`, compared as ascii_iequal compares.
bool ends_with_ascii_folded(std::string_view text, std::string_view suffix);
// The UTF-8 form of one code point, appended.
void append_utf8(std::string& out, std::uint32_t cp);
// Each byte as two lowercase hexadecimal digits, appended.
void append_hex(std::span<const std::uint8_t> bytes, std::string& out);

}  // namespace onestore
