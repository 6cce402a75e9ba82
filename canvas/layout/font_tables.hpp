// The few OpenType tables the canvas reads itself, straight from a font file's bytes.
//
// A font file starts with a table directory: a 32-bit sfnt version (0x00010000, "true" or "OTTO"), a
// 16-bit table count and 6 bytes of search hints, then 16-byte records (tag, checksum, 32-bit offset,
// 32-bit length), all big-endian. A collection ("ttcf") holds a version, a 32-bit face count and one
// 32-bit offset per face to that face's directory. A table whose range lies outside the file counts as
// absent. The fields read:
//   head  unitsPerEm u16 at 18 (the table is whole from 54 bytes);
//   hhea  ascender s16 at 4, descender s16 at 6 (whole from 36 bytes);
//   OS/2  usWeightClass u16 at 4, usWidthClass u16 at 6, fsSelection u16 at 62 (bit 0 italic),
//         sTypoAscender s16 at 68, sTypoDescender s16 at 70, usWinAscent u16 at 74, usWinDescent u16
//         at 76 (whole for these from 78 bytes);
//   name  format u16, count u16, string offset u16, then 12-byte records (platform, encoding,
//         language, name id, length, offset); Windows and Unicode strings are UTF-16BE, Macintosh
//         Roman strings are taken as Latin-1;
//   MATH, COLR, sbix, CBDT and maxp only by their presence and length.
// Nothing is copied: a FontTables views the caller's bytes, which must outlive it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace canvas::font_tables {

struct FontTables {
  std::span<const std::uint8_t> head;
  std::span<const std::uint8_t> hhea;
  std::span<const std::uint8_t> os2;
  std::span<const std::uint8_t> name;
  std::span<const std::uint8_t> maxp;
  std::span<const std::uint8_t> colr;
  std::span<const std::uint8_t> sbix;
  std::span<const std::uint8_t> cbdt;
  bool has_math = false;
};

// The tables of face `face_index` of the file, or none when the bytes hold no such face.
std::optional<FontTables> read_tables(std::span<const std::uint8_t> file, std::uint32_t face_index = 0);

// The number of faces of the file: 1 for a single font, the count of a collection, 0 for no font.
std::uint32_t face_count(std::span<const std::uint8_t> file);

std::uint16_t read_u16(std::span<const std::uint8_t> table, std::size_t at);
std::int16_t read_s16(std::span<const std::uint8_t> table, std::size_t at);

// The family name of the name table: name id 16 when present, else name id 1; none when neither is.
std::optional<std::string> family_name(const FontTables& tables);

// Whether the face carries colour glyphs: COLR of 14 bytes or more, sbix of 8 or more in a font whose
// maxp has 6 or more, or CBDT of 4 or more.
bool has_colour_glyphs(const FontTables& tables);

// unitsPerEm, when head is whole.
std::optional<std::uint16_t> units_per_em(const FontTables& tables);

}  // namespace canvas::font_tables
