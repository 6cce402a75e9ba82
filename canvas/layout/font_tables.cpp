#include "canvas/layout/font_tables.hpp"

#include <array>
#include <cstring>

#include "onestore/onestore.hpp"

namespace canvas::font_tables {
namespace font_tables_detail {

std::uint32_t read_u32(std::span<const std::uint8_t> bytes, std::size_t at) {
  if (at + 4 > bytes.size()) return 0;
  return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) | (std::uint32_t{bytes[at + 2]} << 8) |
         bytes[at + 3];
}

constexpr std::uint32_t tag(const char (&name)[5]) {
  return (std::uint32_t(std::uint8_t(name[0])) << 24) | (std::uint32_t(std::uint8_t(name[1])) << 16) |
         (std::uint32_t(std::uint8_t(name[2])) << 8) | std::uint32_t(std::uint8_t(name[3]));
}

bool is_sfnt(std::uint32_t version) {
  return version == 0x00010000u || version == tag("true") || version == tag("OTTO");
}

std::string decode_utf16be(std::span<const std::uint8_t> bytes) {
  std::string out;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    char32_t unit = read_u16(bytes, i);
    if (unit >= 0xD800 && unit < 0xDC00 && i + 3 < bytes.size()) {
      const char32_t low = read_u16(bytes, i + 2);
      if (low >= 0xDC00 && low < 0xE000) {
        unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      }
    }
    onestore::append_utf8(out, unit);
  }
  return out;
}

}  // namespace font_tables_detail

std::uint16_t read_u16(std::span<const std::uint8_t> table, std::size_t at) {
  if (at + 2 > table.size()) return 0;
  return static_cast<std::uint16_t>((table[at] << 8) | table[at + 1]);
}

std::int16_t read_s16(std::span<const std::uint8_t> table, std::size_t at) {
  return static_cast<std::int16_t>(read_u16(table, at));
}

std::uint32_t face_count(std::span<const std::uint8_t> file) {
  using font_tables_detail::read_u32;
  const std::uint32_t version = read_u32(file, 0);
  if (version == font_tables_detail::tag("ttcf")) return read_u32(file, 8);
  return font_tables_detail::is_sfnt(version) ? 1 : 0;
}

std::optional<FontTables> read_tables(std::span<const std::uint8_t> file, std::uint32_t face_index) {
  using font_tables_detail::read_u32;
  using font_tables_detail::tag;
  std::size_t directory = 0;
  if (read_u32(file, 0) == tag("ttcf")) {
    if (face_index >= read_u32(file, 8)) return std::nullopt;
    directory = read_u32(file, 12 + std::size_t{face_index} * 4);
  } else if (face_index != 0) {
    return std::nullopt;
  }
  if (directory + 12 > file.size() || !font_tables_detail::is_sfnt(read_u32(file, directory))) return std::nullopt;
  const std::uint16_t count = read_u16(file, directory + 4);
  if (directory + 12 + std::size_t{count} * 16 > file.size()) return std::nullopt;
  FontTables tables;
  for (std::uint16_t i = 0; i < count; ++i) {
    const std::size_t record = directory + 12 + std::size_t{i} * 16;
    const std::uint32_t name = read_u32(file, record);
    const std::uint64_t offset = read_u32(file, record + 8);
    const std::uint64_t length = read_u32(file, record + 12);
    if (offset + length > file.size()) continue;
    const auto table = file.subspan(offset, length);
    if (name == tag("head"))
      tables.head = table;
    else if (name == tag("hhea"))
      tables.hhea = table;
    else if (name == tag("OS/2"))
      tables.os2 = table;
    else if (name == tag("name"))
      tables.name = table;
    else if (name == tag("maxp"))
      tables.maxp = table;
    else if (name == tag("COLR"))
      tables.colr = table;
    else if (name == tag("sbix"))
      tables.sbix = table;
    else if (name == tag("CBDT"))
      tables.cbdt = table;
    else if (name == tag("MATH"))
      tables.has_math = true;
  }
  return tables;
}

std::optional<std::string> family_name(const FontTables& tables) {
  const auto name = tables.name;
  const std::uint16_t count = read_u16(name, 2);
  const std::size_t strings = read_u16(name, 4);
  // The best record of each id: Windows first, then Unicode, then Macintosh.
  std::array<std::optional<std::string>, 2> found;  // [0] id 16, [1] id 1
  std::array<int, 2> rank = {0, 0};
  for (std::uint16_t i = 0; i < count; ++i) {
    const std::size_t record = 6 + std::size_t{i} * 12;
    if (record + 12 > name.size()) break;
    const std::uint16_t platform = read_u16(name, record);
    const std::uint16_t id = read_u16(name, record + 6);
    const std::size_t length = read_u16(name, record + 8);
    const std::size_t offset = strings + read_u16(name, record + 10);
    if ((id != 16 && id != 1) || offset + length > name.size()) continue;
    const int slot = id == 16 ? 0 : 1;
    const int quality = platform == 3 ? 3 : platform == 0 ? 2 : platform == 1 ? 1 : 0;
    if (quality <= rank[slot]) continue;
    const auto bytes = name.subspan(offset, length);
    std::string text;
    if (platform == 1) {
      for (std::uint8_t b : bytes) onestore::append_utf8(text, b);
    } else {
      text = font_tables_detail::decode_utf16be(bytes);
    }
    rank[slot] = quality;
    found[slot] = std::move(text);
  }
  return found[0] ? found[0] : found[1];
}

bool has_colour_glyphs(const FontTables& tables) {
  return tables.colr.size() >= 14 || (tables.maxp.size() >= 6 && tables.sbix.size() >= 8) || tables.cbdt.size() >= 4;
}

std::optional<std::uint16_t> units_per_em(const FontTables& tables) {
  if (tables.head.size() < 54) return std::nullopt;
  return read_u16(tables.head, 18);
}

}  // namespace canvas::font_tables
