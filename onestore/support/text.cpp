// UTF-8 to UTF-16LE, by hand: the well-formed sequences of UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF) pass, every maximal ill-formed subpart becomes one U+FFFD.
#include "onestore/support/text.hpp"

namespace onestore {

namespace {

void put_unit(std::vector<std::uint8_t>& out, std::uint32_t unit) {
  out.push_back(static_cast<std::uint8_t>(unit));
  out.push_back(static_cast<std::uint8_t>(unit >> 8));
}

void put_code_point(std::vector<std::uint8_t>& out, std::uint32_t cp) {
  if (cp < 0x10000) {
    put_unit(out, cp);
    return;
  }
  cp -= 0x10000;
  put_unit(out, 0xD800 | (cp >> 10));
  put_unit(out, 0xDC00 | (cp & 0x3FF));
}

}  // namespace

std::vector<std::uint8_t> utf16le_bytes(std::string_view text) {
  // No UTF-8 sequence yields more UTF-16 units than it has bytes.
  std::vector<std::uint8_t> out;
  out.reserve(2 * (text.size() + 1));
  const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    const std::uint8_t lead = s[i];
    if (lead < 0x80) {
      put_unit(out, lead);
      ++i;
      continue;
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
      put_unit(out, 0xFFFD);
      ++i;
      continue;
    }
    std::size_t k = 1;
    for (; k < length && i + k < n; ++k) {
      const std::uint8_t b = s[i + k];
      if (k == 1 ? (b < low || b > high) : (b < 0x80 || b > 0xBF)) break;
      cp = (cp << 6) | (b & 0x3F);
    }
    if (k < length) {  // the bytes read so far form one ill-formed subpart
      put_unit(out, 0xFFFD);
      i += k;
      continue;
    }
    put_code_point(out, cp);
    i += length;
  }
  put_unit(out, 0);
  return out;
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

}  // namespace onestore
