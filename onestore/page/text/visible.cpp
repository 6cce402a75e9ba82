#include "onestore/page/text/visible.hpp"

#include <cstdint>

#include "onestore/page/text/unicode.hpp"

namespace onestore {

namespace {

constexpr std::string_view kPlaceholder = "\xEF\xB7\x9F";  // U+FDDF
constexpr std::string_view kFieldCode = "HYPERLINK \"";

std::string_view trim(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const Decoded d = decode_utf8(text, begin);
    if (!is_white_space(d.c)) break;
    begin += d.length;
  }
  std::size_t end = begin;
  for (std::size_t at = begin; at < text.size();) {
    const Decoded d = decode_utf8(text, at);
    at += d.length;
    if (!is_white_space(d.c)) end = at;
  }
  return text.substr(begin, end - begin);
}

}  // namespace

std::string visible_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t found = text.find(kPlaceholder, at);
    if (found == std::string_view::npos) {
      out.append(text.substr(at));
      break;
    }
    out.append(text.substr(at, found - at));
    at = found + kPlaceholder.size();
    if (text.substr(at).starts_with(kFieldCode)) {
      const std::size_t close = text.find('"', at + kFieldCode.size());
      if (close != std::string_view::npos) at = close + 1;
    }
  }
  return out;
}

std::string title_text(std::string_view text) {
  const std::string visible = visible_text(text.substr(0, text.find('\r')));
  const std::string_view s = trim(visible);
  std::uint64_t units = 0;
  for (std::size_t at = 0; at < s.size();) {
    if (units >= 255) return std::string(trim(s.substr(0, at)));
    const Decoded d = decode_utf8(s, at);
    units += d.c >= 0x10000 ? 2 : 1;
    at += d.length;
  }
  return std::string(s);
}

}  // namespace onestore
