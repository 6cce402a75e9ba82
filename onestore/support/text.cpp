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

}  // namespace onestore
