// The text tests' glyph source: lines shaped with HarfBuzz (through FreeType faces) from font files
// read by path, one run a line, handed out as GlyphRuns the way a text layout would, with HarfBuzz's
// clusters (the renderer does not read them; the PDF writer's text extraction does).
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "draw/model/glyph_source.hpp"

namespace draw::testing {

inline constexpr const char* kLatinFont = "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf";
inline constexpr const char* kArabicFont = "/usr/share/fonts/truetype/noto/NotoNaskhArabic-Regular.ttf";
inline constexpr const char* kCjkFont = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
inline constexpr const char* kEmojiFont = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";

class BytesFont : public FontHandle {
 public:
  BytesFont(std::vector<std::uint8_t> bytes, std::uint64_t identity) : bytes_(std::move(bytes)), identity_(identity) {}
  std::span<const std::uint8_t> bytes() const override { return bytes_; }
  std::uint64_t identity() const override { return identity_; }

 private:
  std::vector<std::uint8_t> bytes_;
  std::uint64_t identity_;
};

inline std::vector<std::uint8_t> file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The font file at `path`; its identity is the path's hash.
inline std::shared_ptr<const BytesFont> font_file(const std::string& path) {
  static std::map<std::string, std::shared_ptr<const BytesFont>> loaded;
  auto& font = loaded[path];
  if (font == nullptr) font = std::make_shared<BytesFont>(file_bytes(path), std::hash<std::string>{}(path));
  return font;
}

// One run as a layout would keep it; GlyphRun views its arrays.
struct TestRun {
  std::shared_ptr<const FontHandle> font;
  std::uint32_t face_index = 0;
  float size = 16;
  std::vector<PlacedGlyph> glyphs;
  std::vector<RunDecoration> decorations;
  std::vector<std::int16_t> coordinates;
  std::string text;
  std::vector<GlyphCluster> clusters;  // in glyph order
  float top = 0, height = 0;
  std::optional<LinearRgba> own_colour;
  std::optional<LinearRgb> backdrop;
  bool bold = false, italic = false;
  float skew = 0;
};

class TestGlyphSource : public GlyphSource {
 public:
  explicit TestGlyphSource(std::vector<TestRun> runs) : runs_(std::move(runs)) {}
  TypeIdentity type_identity() const override { return {0x7465737400000000, 1}; }
  std::expected<void, RenderError> walk_runs(const GlyphRunVisitor& visit) const override {
    for (const TestRun& r : runs_) {
      const GlyphRun run{.italic = r.italic,
                         .skew = r.skew,
                         .font = r.font,
                         .coordinates = r.coordinates,
                         .glyphs = r.glyphs,
                         .decorations = r.decorations,
                         .text = r.text,
                         .clusters = r.clusters,
                         .top = r.top,
                         .height = r.height,
                         .own_colour = r.own_colour,
                         .backdrop = r.backdrop,
                         .face_index = r.face_index,
                         .size = r.size,
                         .bold = r.bold};
      if (auto visited = visit(run); !visited) return visited;
    }
    return {};
  }

 private:
  std::vector<TestRun> runs_;
};

// `text` shaped in the font file at `path` at `size`, its pen starting at (x, baseline), HarfBuzz
// guessing direction and script. The line box spans the face's ascender to its descender.
inline TestRun shape_line(const std::string& path, std::uint32_t face_index, const std::string& text, float size,
                          float x, float baseline) {
  TestRun run;
  run.font = font_file(path);
  run.face_index = face_index;
  run.size = size;
  run.text = text;
  static FT_Library library = [] {
    FT_Library made = nullptr;
    FT_Init_FreeType(&made);
    return made;
  }();
  const auto bytes = run.font->bytes();
  FT_Face face = nullptr;
  if (FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()), face_index, &face) != 0) return run;
  // A face of bitmaps alone shapes at its strike; positions are scaled to the size asked for.
  float to_size = 1;
  if (FT_IS_SCALABLE(face)) {
    FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(size * 64)), 72, 72);
  } else {
    FT_Select_Size(face, 0);
    to_size = size / (static_cast<float>(face->available_sizes[0].y_ppem) / 64.0f);
  }
  hb_font_t* font = hb_ft_font_create_referenced(face);
  hb_buffer_t* buffer = hb_buffer_create();
  hb_buffer_add_utf8(buffer, text.data(), static_cast<int>(text.size()), 0, static_cast<int>(text.size()));
  hb_buffer_guess_segment_properties(buffer);
  hb_shape(font, buffer, nullptr, 0);
  unsigned count = 0;
  const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
  const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
  // A cluster ends where the next one in the text starts; glyphs of one cluster are consecutive.
  std::vector<std::uint32_t> starts;
  for (unsigned i = 0; i < count; ++i) starts.push_back(infos[i].cluster);
  std::sort(starts.begin(), starts.end());
  for (unsigned i = 0; i < count; ++i) {
    if (!run.clusters.empty() && i > 0 && infos[i].cluster == infos[i - 1].cluster) {
      ++run.clusters.back().glyph_count;
      continue;
    }
    const auto after = std::upper_bound(starts.begin(), starts.end(), infos[i].cluster);
    const auto end = after == starts.end() ? static_cast<std::uint32_t>(text.size()) : *after;
    run.clusters.push_back({infos[i].cluster, end, 1});
  }
  float pen = 0;
  for (unsigned i = 0; i < count; ++i) {
    run.glyphs.push_back({infos[i].codepoint, x + (pen + positions[i].x_offset / 64.0f) * to_size,
                          baseline - positions[i].y_offset / 64.0f * to_size});
    pen += positions[i].x_advance / 64.0f;
  }
  const float ascender = static_cast<float>(face->size->metrics.ascender) / 64.0f * to_size;
  const float descender = static_cast<float>(face->size->metrics.descender) / 64.0f * to_size;
  run.top = baseline - ascender;
  run.height = ascender - descender;
  hb_buffer_destroy(buffer);
  hb_font_destroy(font);
  FT_Done_Face(face);
  return run;
}

// A copy of an OpenType font's bytes with colour layers for one glyph: COLR (version 0) drawing each
// layer glyph in its palette entry (0xffff: the text's foreground), and CPAL with one palette of the
// given colours (B, G, R, A each).
inline std::vector<std::uint8_t> with_colour_layers(const std::vector<std::uint8_t>& font, std::uint16_t base,
                                                    const std::vector<std::pair<std::uint16_t, std::uint16_t>>& layers,
                                                    const std::vector<std::array<std::uint8_t, 4>>& palette) {
  auto u16 = [](std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
  };
  auto u32 = [&](std::vector<std::uint8_t>& out, std::uint32_t v) {
    u16(out, v >> 16);
    u16(out, v & 0xffff);
  };
  auto read32 = [&](std::size_t at) {
    return std::uint32_t{font[at]} << 24 | std::uint32_t{font[at + 1]} << 16 | std::uint32_t{font[at + 2]} << 8 |
           font[at + 3];
  };
  std::vector<std::uint8_t> colr;
  u16(colr, 0);
  u16(colr, 1);
  u32(colr, 14);
  u32(colr, 20);
  u16(colr, static_cast<std::uint32_t>(layers.size()));
  u16(colr, base);
  u16(colr, 0);
  u16(colr, static_cast<std::uint32_t>(layers.size()));
  for (const auto& [glyph, entry] : layers) {
    u16(colr, glyph);
    u16(colr, entry);
  }
  std::vector<std::uint8_t> cpal;
  u16(cpal, 0);
  u16(cpal, static_cast<std::uint32_t>(palette.size()));
  u16(cpal, 1);
  u16(cpal, static_cast<std::uint32_t>(palette.size()));
  u32(cpal, 14);
  u16(cpal, 0);
  for (const auto& colour : palette) cpal.insert(cpal.end(), colour.begin(), colour.end());

  struct Table {
    std::uint32_t tag;
    std::vector<std::uint8_t> bytes;
  };
  std::vector<Table> tables;
  const std::size_t count = std::size_t{font[4]} << 8 | font[5];
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t record = 12 + 16 * i;
    const std::uint32_t offset = read32(record + 8), length = read32(record + 12);
    tables.push_back({read32(record), {font.begin() + offset, font.begin() + offset + length}});
  }
  tables.push_back({0x434f4c52, std::move(colr)});  // "COLR"
  tables.push_back({0x4350414c, std::move(cpal)});  // "CPAL"
  std::sort(tables.begin(), tables.end(), [](const Table& a, const Table& b) { return a.tag < b.tag; });
  std::vector<std::uint8_t> out(font.begin(), font.begin() + 4);
  u16(out, static_cast<std::uint32_t>(tables.size()));
  u16(out, 0);  // the search hints are not read
  u16(out, 0);
  u16(out, 0);
  std::size_t offset = 12 + 16 * tables.size();
  for (const Table& table : tables) {
    u32(out, table.tag);
    u32(out, 0);  // no checksum is checked
    u32(out, static_cast<std::uint32_t>(offset));
    u32(out, static_cast<std::uint32_t>(table.bytes.size()));
    offset += (table.bytes.size() + 3) & ~std::size_t{3};
  }
  for (const Table& table : tables) {
    out.insert(out.end(), table.bytes.begin(), table.bytes.end());
    out.resize((out.size() + 3) & ~std::size_t{3});
  }
  return out;
}

inline std::shared_ptr<const GlyphSource> source_of(std::vector<TestRun> runs) {
  return std::make_shared<TestGlyphSource>(std::move(runs));
}

}  // namespace draw::testing
