// The atlas: one square texture of everything drawn from pixels (glyphs, icons, paths), its shelf
// allocator, and the cache from what was rasterized to where it sits.
//
// Shelf: entries fill rows left to right, each followed by one empty texel; a row is as high as its
// highest entry and rows are one empty texel apart. After a reset the white texel holds (0, 0), so the
// cursor starts at x = 1 of row 0 with a row height of 1. An entry needs S ≥ width + 2 and S ≥ height + 2.
//
// Cache: keys hold every input of their rasterization and compare by value, so a hit needs no work.
// An atlas of edge S holds at most (S / 2048)² × 8192 entries. Entries are never removed alone: the
// cache and the shelf are emptied together (a reset), and an entry is cached only after its upload, so
// a failure leaves both consistent.
//
// Texels are RGBA8, sRGB-encoded with straight alpha. A mask is uploaded as white with its coverage as
// alpha, so one texture and one pipeline serve masks and colour images alike.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "draw/font/glyph_image.hpp"
#include "draw/model/icon_palette.hpp"
#include "draw/model/render_error.hpp"
#include "draw/render/gpu/resources.hpp"

namespace draw {

struct AtlasShelf {
  std::uint32_t cursor_x = 1;
  std::uint32_t row_top = 0;
  std::uint32_t row_height = 1;
  friend bool operator==(const AtlasShelf&, const AtlasShelf&) = default;
};

struct AtlasEntry {
  std::uint32_t x = 0, y = 0;  // texels
  std::uint32_t width = 0, height = 0;
  std::int32_t left = 0, top = 0;
  AtlasContent content = AtlasContent::Empty;
  friend bool operator==(const AtlasEntry&, const AtlasEntry&) = default;
};

struct GlyphKey {
  std::uint64_t font = 0;  // the font handle's identity
  std::uint32_t face_index = 0;
  float pixel_size = 0;
  float skew = 0;  // degrees, 0 unless italic
  std::uint16_t glyph = 0;
  std::uint8_t subpixel_x = 0, subpixel_y = 0;  // quarter pixels, 0..3
  bool bold = false;
  std::uint8_t luminance_level = 0;  // 0..16
  std::vector<std::int16_t> coordinates;
  friend bool operator==(const GlyphKey&, const GlyphKey&) = default;
};

struct IconKey {
  IconPalette palette;  // an absent class colour hashes as black
  std::vector<std::string> layers;
  std::uint32_t size = 0;  // pixels
  LinearRgb colour;
  friend bool operator==(const IconKey&, const IconKey&) = default;
};

enum class PathKind : std::uint8_t { Fill, Stroke, Glow };

struct PathKey {
  std::string data;
  PathKind kind = PathKind::Fill;
  float width = 0;  // layer units; 0 for fills
  float scale = 0;  // the layer's
  std::uint8_t subpixel_x = 0, subpixel_y = 0;
  friend bool operator==(const PathKey&, const PathKey&) = default;
};

using AtlasKey = std::variant<GlyphKey, IconKey, PathKey>;

// Keys as a frame's primitive and glyph runs hold them (GlyphKeyView is the font layer's), for
// looking a tile up without copying their texts and arrays: a hit costs a hash and a comparison. They
// hash and compare as the keys they stand for.
struct IconKeyView {
  const IconPalette& palette;
  std::span<const std::string> layers;
  std::uint32_t size = 0;
  LinearRgb colour;
};
struct PathKeyView {
  std::string_view data;
  PathKind kind = PathKind::Fill;
  float width = 0;
  float scale = 0;
  std::uint8_t subpixel_x = 0, subpixel_y = 0;
};
GlyphKey owned_key(const GlyphKeyView& view);
IconKey owned_key(const IconKeyView& view);
PathKey owned_key(const PathKeyView& view);

struct AtlasKeyHash {
  using is_transparent = void;
  std::size_t operator()(const AtlasKey& key) const;
  std::size_t operator()(const GlyphKeyView& key) const;
  std::size_t operator()(const IconKeyView& key) const;
  std::size_t operator()(const PathKeyView& key) const;
};

struct AtlasKeyEqual {
  using is_transparent = void;
  bool operator()(const AtlasKey& a, const AtlasKey& b) const { return a == b; }
  bool operator()(const GlyphKeyView& view, const AtlasKey& key) const;
  bool operator()(const AtlasKey& key, const GlyphKeyView& view) const { return (*this)(view, key); }
  bool operator()(const IconKeyView& view, const AtlasKey& key) const;
  bool operator()(const AtlasKey& key, const IconKeyView& view) const { return (*this)(view, key); }
  bool operator()(const PathKeyView& view, const AtlasKey& key) const;
  bool operator()(const AtlasKey& key, const PathKeyView& view) const { return (*this)(view, key); }
};

struct AtlasCache {
  std::unordered_map<AtlasKey, AtlasEntry, AtlasKeyHash, AtlasKeyEqual> entries;
};

// The most entries an atlas of edge `atlas_size` may hold.
std::size_t atlas_capacity(std::uint32_t atlas_size);
// AtlasFull when the cache of an atlas of edge `atlas_size` holds as many entries as it may.
[[nodiscard]] std::expected<void, RenderError> check_atlas_capacity(const AtlasCache& cache,
                                                                    std::uint32_t atlas_size);

// Where the shelf puts a width × height image in an atlas of edge `atlas_size`, moving the shelf past
// it; AtlasFull (the shelf unchanged) when it does not fit.
struct AtlasPlace {
  std::uint32_t x = 0, y = 0;
  friend bool operator==(const AtlasPlace&, const AtlasPlace&) = default;
};
[[nodiscard]] std::expected<AtlasPlace, RenderError> place_on_shelf(AtlasShelf& shelf, std::uint32_t atlas_size,
                                                                    std::uint32_t width, std::uint32_t height);

// Places a mask or colour image and uploads it. An empty image takes no room (its entry has no size).
[[nodiscard]] std::expected<AtlasEntry, RenderError> allocate_atlas_entry(AtlasShelf& shelf, const GpuResources& gpu,
                                                                          const AtlasImage& image);

// Drops every entry with the strings and arrays its key owns.
void clear_atlas_cache(AtlasCache& cache);

}  // namespace draw
