#include "quillmere/desktop/file_texts.hpp"

#include <algorithm>
#include <limits>

namespace quillmere {

std::string percent_encode(std::string_view text) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    const bool kept = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '-' ||
                      b == '.' || b == '/' || b == '_' || b == '~';
    if (kept) {
      out += c;
    } else {
      out += '%';
      out += kDigits[b >> 4];
      out += kDigits[b & 0xF];
    }
  }
  return out;
}

std::string title_file_name(std::string_view title) {
  constexpr std::string_view kRefused = "\"*/:<>?\\|";
  std::string name;
  name.reserve(title.size());
  for (std::size_t i = 0; i < title.size(); ++i) {
    const char c = title[i];
    const auto b = static_cast<unsigned char>(c);
    // U+0080 to U+009F are the two bytes C2 80 to C2 9F.
    if (b == 0xC2 && i + 1 < title.size() && static_cast<unsigned char>(title[i + 1]) <= 0x9F &&
        static_cast<unsigned char>(title[i + 1]) >= 0x80) {
      name += ' ';
      ++i;
    } else if (b < 0x20 || b == 0x7F) {
      name += ' ';
    } else {
      name += kRefused.find(c) != std::string_view::npos ? '-' : c;
    }
  }
  return name;
}

std::string recording_file_name(std::string_view name) {
  std::string out(name);
  for (char& c : out)
    if (c == '\0' || c == '/' || c == '\\') c = '_';
  return out;
}

std::vector<std::string> paths_after_prefix(std::span<const std::string> texts, std::string_view prefix) {
  std::vector<std::string> out;
  for (const std::string& text : texts) {
    if (!std::string_view(text).starts_with(prefix)) continue;
    std::string rest = text.substr(prefix.size());
    for (char& c : rest)
      if (c == '\\') c = '/';
    out.push_back(std::move(rest));
  }
  return out;
}

std::vector<std::string> extension_patterns(std::span<const std::string_view> extensions) {
  std::vector<std::string> out;
  out.reserve(extensions.size());
  for (const std::string_view extension : extensions) out.push_back("*." + std::string(extension));
  return out;
}

std::vector<std::int32_t> digit_runs(std::string_view text) {
  constexpr std::int64_t kLargest = std::numeric_limits<std::int32_t>::max();
  std::vector<std::int32_t> out;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] < '0' || text[i] > '9') {
      ++i;
      continue;
    }
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
      value = std::min(kLargest + 1, value * 10 + (text[i] - '0'));
    out.push_back(static_cast<std::int32_t>(std::min(value, kLargest)));
  }
  return out;
}

std::optional<std::pair<char32_t, std::size_t>> utf8_code_point_at(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(at);
  if (lead < 0x80) return std::pair<char32_t, std::size_t>{lead, 1};
  std::size_t length = 0;
  char32_t value = 0;
  char32_t least = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, value = lead & 0x1F, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, value = lead & 0x0F, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, value = lead & 0x07, least = 0x10000;
  } else {
    return std::nullopt;
  }
  if (at + length > text.size()) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return std::nullopt;
    value = (value << 6) | (byte(at + i) & 0x3F);
  }
  if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
  return std::pair{value, length};
}

bool is_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto at = utf8_code_point_at(text, i);
    if (!at) return false;
    i += at->second;
  }
  return true;
}

bool is_white_space_code_point(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string_view trim_white_space(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size()) {
    const auto at = utf8_code_point_at(text, start);
    if (!at || !is_white_space_code_point(at->first)) break;
    start += at->second;
  }
  std::size_t end = start;
  for (std::size_t i = start; i < text.size();) {
    const auto at = utf8_code_point_at(text, i);
    const std::size_t length = at ? at->second : 1;
    if (!at || !is_white_space_code_point(at->first)) end = i + length;
    i += length;
  }
  return text.substr(start, end - start);
}

std::string replace_invalid_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    if (const auto at = utf8_code_point_at(bytes, i)) {
      out.append(bytes.substr(i, at->second));
      i += at->second;
    } else {
      out += "\xEF\xBF\xBD";
      ++i;
    }
  }
  return out;
}

namespace {

// Digits of the base after an optional "+", the whole text; none for a lone sign, an empty text or a
// value past `largest`.
std::optional<std::uint32_t> unsigned_number(std::string_view text, int base, std::uint32_t largest) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint32_t value = 0;
  for (const char c : text) {
    const int digit = c >= '0' && c <= '9' ? c - '0'
                      : base == 16 && c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : base == 16 && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                             : -1;
    if (digit < 0 || digit >= base) return std::nullopt;
    value = value * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(digit);
    if (value > largest) return std::nullopt;
  }
  return value;
}

}  // namespace

std::optional<ColorValue> parse_color_value(std::string_view text) {
  if (text.starts_with('#')) {
    if (text.size() != 7) return std::nullopt;
    const auto rgb = unsigned_number(text.substr(1), 16, 0xFFFFFF);
    if (!rgb) return std::nullopt;
    return ColorValue{static_cast<std::uint8_t>(*rgb >> 16), static_cast<std::uint8_t>(*rgb >> 8),
                      static_cast<std::uint8_t>(*rgb)};
  }
  std::vector<std::string_view> pieces;
  while (true) {
    const std::size_t comma = text.find(',');
    pieces.push_back(text.substr(0, comma));
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  if (pieces.size() < 3) return std::nullopt;
  std::uint8_t parts[3] = {};
  for (std::size_t i = 0; i < 3; ++i) {
    const auto number = unsigned_number(trim_white_space(pieces[i]), 10, 255);
    if (!number) return std::nullopt;
    parts[i] = static_cast<std::uint8_t>(*number);
  }
  return ColorValue{parts[0], parts[1], parts[2]};
}

}  // namespace quillmere
