// UTF-8 to UTF-16LE, by hand: the well-formed sequences of UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF) pass, every maximal ill-formed subpart becomes one U+FFFD.
#include "onestore/support/text.hpp"

#include <cstring>

#include <unicode/ustring.h>

#include "onestore/support/error.hpp"

namespace onestore {

namespace {

void put_unit(std::vector<std::uint8_t>& out, std::uint32_t unit) {
  out.push_back(static_cast<std::uint8_t>(unit));
  out.push_back(static_cast<std::uint8_t>(unit >> 8));
}

}  // namespace

std::optional<char32_t> next_utf8_code_point(std::string_view text, std::size_t& at) {
  const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
  const std::size_t n = text.size();
  const std::size_t i = at;
  const std::uint8_t lead = s[i];
  if (lead < 0x80) {
    ++at;
    return lead;
  }
  // Length of the sequence and the range its second byte must lie in (the well-formed sequences of
  // UTF-8, which exclude overlong forms, surrogates and code points above U+10FFFF).
  std::size_t length = 0;
  std::uint8_t low = 0x80, high = 0xBF;
  std::uint32_t cp = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    cp = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    cp = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  }
  if (length == 0) {  // a continuation byte or a lead that no well-formed sequence starts with
    ++at;
    return std::nullopt;
  }
  std::size_t k = 1;
  for (; k < length && i + k < n; ++k) {
    const std::uint8_t b = s[i + k];
    if (k == 1 ? (b < low || b > high) : (b < 0x80 || b > 0xBF)) break;
    cp = (cp << 6) | (b & 0x3F);
  }
  if (k < length) {  // the bytes read so far form one ill-formed subpart
    at += k;
    return std::nullopt;
  }
  at += length;
  return static_cast<char32_t>(cp);
}

bool is_valid_utf8(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    if (!next_utf8_code_point(text, at)) return false;
  }
  return true;
}

std::size_t utf16_units(char32_t cp, std::uint16_t (&units)[2]) {
  if (cp < 0x10000) {
    units[0] = static_cast<std::uint16_t>(cp);
    return 1;
  }
  const std::uint32_t v = cp - 0x10000;
  units[0] = static_cast<std::uint16_t>(0xD800 | (v >> 10));
  units[1] = static_cast<std::uint16_t>(0xDC00 | (v & 0x3FF));
  return 2;
}

std::vector<std::uint8_t> utf16le_bytes(std::string_view text) {
  // No UTF-8 sequence yields more UTF-16 units than it has bytes.
  std::vector<std::uint8_t> out;
  out.reserve(2 * (text.size() + 1));
  std::size_t at = 0;
  while (at < text.size()) {
    std::uint16_t units[2];
    const std::size_t count = utf16_units(next_utf8_code_point(text, at).value_or(kReplacementCharacter), units);
    for (std::size_t k = 0; k < count; ++k) put_unit(out, units[k]);
  }
  put_unit(out, 0);
  return out;
}

Utf8Character multibyte_utf8_character(std::string_view text, std::size_t at) {
  std::size_t next = at;
  const char32_t cp = next_utf8_code_point(text, next).value_or(kReplacementCharacter);
  return {cp, static_cast<std::uint32_t>(next - at), cp > 0xFFFF ? 2u : 1u};
}

std::uint64_t utf16_length(std::string_view text) {
  std::uint64_t units = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    // Eight ASCII bytes at a time are eight units.
    if (at + 8 <= text.size()) {
      std::uint64_t eight;
      std::memcpy(&eight, text.data() + at, 8);
      if ((eight & 0x8080808080808080u) == 0) {
        units += 8;
        at += 8;
        continue;
      }
    }
    const Utf8Character c = utf8_character(text, at);
    units += c.units;
    at += c.bytes;
  }
  return units;
}

bool ascii_iequal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

bool ends_with_ascii_folded(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && ascii_iequal(text.substr(text.size() - suffix.size()), suffix);
}

void append_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

void append_hex(std::span<const std::uint8_t> bytes, std::string& out) {
  static constexpr char kDigits[] = "0123456789abcdef";
  out.reserve(out.size() + 2 * bytes.size());
  for (const std::uint8_t b : bytes) {
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 0xF]);
  }
}

std::u16string full_lower_case(std::string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  std::int32_t length = 0;
  const auto size = static_cast<std::int32_t>(text.size());
  u_strFromUTF8WithSub(nullptr, 0, &length, text.data(), size, 0xFFFD, nullptr, &status);
  std::u16string units(static_cast<std::size_t>(length), u'\0');
  status = U_ZERO_ERROR;
  u_strFromUTF8WithSub(units.data(), length, &length, text.data(), size, 0xFFFD, nullptr, &status);
  if (U_FAILURE(status)) end_on_broken("UTF-8 text converts to UTF-16", u_errorName(status));

  status = U_ZERO_ERROR;
  const std::int32_t lower_length = u_strToLower(nullptr, 0, units.data(), length, "", &status);
  std::u16string lower(static_cast<std::size_t>(lower_length), u'\0');
  status = U_ZERO_ERROR;
  u_strToLower(lower.data(), lower_length, units.data(), length, "", &status);
  if (U_FAILURE(status)) end_on_broken("text maps to lower case", u_errorName(status));
  return lower;
}

}  // namespace onestore
