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

}  // namespace quillmere
