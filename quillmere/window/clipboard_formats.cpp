#include "quillmere/window/clipboard_formats.hpp"

#include <optional>

#include "quillmere/watch/file_address.hpp"

namespace quillmere {
namespace clipboard_formats_detail {

std::string_view without_trailing_zeros(std::string_view text) {
  while (!text.empty() && text.back() == '\0') text.remove_suffix(1);
  return text;
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Shortest forms only, no surrogates, nothing past U+10FFFF.
bool valid_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t extra = 0;
    char32_t c = 0;
    if (lead < 0x80) {
      ++i;
      continue;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
      extra = 1;
      c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      extra = 2;
      c = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      extra = 3;
      c = lead & 0x07;
    } else {
      return false;
    }
    if (i + extra >= text.size()) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      c = (c << 6) | (next & 0x3F);
    }
    if ((extra == 2 && c < 0x800) || (extra == 3 && c < 0x10000) || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
      return false;
    i += extra + 1;
  }
  return true;
}

std::expected<std::string, std::string> utf8_from_utf16(std::span<const std::uint8_t> bytes, bool big_endian) {
  const auto fail = [] { return std::unexpected(std::string("The clipboard's HTML is not valid UTF-16")); };
  if (bytes.size() % 2 != 0) return fail();
  std::string out;
  out.reserve(bytes.size());
  const auto unit = [&](std::size_t at) -> char32_t {
    return big_endian ? (char32_t{bytes[at]} << 8) | bytes[at + 1] : (char32_t{bytes[at + 1]} << 8) | bytes[at];
  };
  for (std::size_t i = 0; i < bytes.size(); i += 2) {
    char32_t c = unit(i);
    if (c >= 0xDC00 && c <= 0xDFFF) return fail();
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 2 >= bytes.size()) return fail();
      const char32_t low = unit(i + 2);
      if (low < 0xDC00 || low > 0xDFFF) return fail();
      c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
      i += 2;
    }
    append_utf8(out, c);
  }
  while (!out.empty() && out.back() == '\0') out.pop_back();
  return out;
}

}  // namespace clipboard_formats_detail

std::vector<std::filesystem::path> paths_from_file_list(std::string_view listed, FileListForm form) {
  using namespace clipboard_formats_detail;
  listed = without_trailing_zeros(listed);
  std::vector<std::filesystem::path> paths;
  bool first = true;
  while (!listed.empty()) {
    const std::size_t end = std::min(listed.find('\n'), listed.size());
    std::string_view line = listed.substr(0, end);
    listed.remove_prefix(std::min(end + 1, listed.size()));
    if (line.ends_with('\r')) line.remove_suffix(1);
    const bool action = first && form == FileListForm::CopiedFiles;
    first = false;
    if (action || line.empty() || line.starts_with('#')) continue;
    if (auto path = local_file_path(line)) paths.emplace_back(std::move(*path));
  }
  return paths;
}

std::expected<std::string, std::string> html_from_clipboard_bytes(std::span<const std::uint8_t> bytes) {
  using namespace clipboard_formats_detail;
  if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) return utf8_from_utf16(bytes.subspan(2), false);
  if (bytes.size() >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) return utf8_from_utf16(bytes.subspan(2), true);
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  text = without_trailing_zeros(text);
  if (!valid_utf8(text)) return std::unexpected(std::string("The clipboard's HTML is not UTF-8"));
  return std::string(text);
}

}  // namespace quillmere
