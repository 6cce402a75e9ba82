#include "draw/render/atlas.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string_view>

namespace draw {

namespace atlas_detail {

constexpr std::uint32_t kBaseAtlasSize = 2048;
constexpr std::size_t kEntriesPerBaseAtlas = 8192;

// Eight bytes at a time: each word (or pair of words) is multiplied into the state as a 128-bit
// product folded to 64 bits, so a key of a few fields costs a few multiplications and a long text one
// per 16 bytes. Equal keys give equal words because floats are hashed by value (0 and -0 alike) and
// absent palette colours as zeros.
constexpr std::uint64_t kSeed = 0x243f6a8885a308d3ull;
constexpr std::uint64_t kFirst = 0xa0761d6478bd642full;
constexpr std::uint64_t kSecond = 0xe7037ed1a0b428dbull;

__extension__ using Product = unsigned __int128;

std::uint64_t folded_product(std::uint64_t a, std::uint64_t b) {
  const Product product = static_cast<Product>(a) * b;
  return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
}

std::uint64_t load_word(const unsigned char* p, std::size_t size) {
  std::uint64_t word = 0;
  std::memcpy(&word, p, size);
  return word;
}

struct Hasher {
  std::uint64_t state = kSeed;
  void word(std::uint64_t w) { state = folded_product(state ^ w, kFirst); }
  void bytes(const void* data, std::size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (; size >= 16; p += 16, size -= 16) {
      state = folded_product(load_word(p, 8) ^ state ^ kFirst, load_word(p + 8, 8) ^ kSecond);
    }
    if (size > 8) {
      state = folded_product(load_word(p, 8) ^ state ^ kFirst, load_word(p + 8, size - 8) ^ kSecond);
    } else if (size > 0) {
      word(load_word(p, size));
    }
  }
  static std::uint32_t number(float v) { return std::bit_cast<std::uint32_t>(v == 0.0f ? 0.0f : v); }
  void pair(float a, float b) { word(number(a) | std::uint64_t{number(b)} << 32); }
  void text(std::string_view s) {
    word(s.size());
    bytes(s.data(), s.size());
  }
  void colour(const LinearRgb& c) {
    pair(c.r, c.g);
    word(number(c.b));
  }
  std::size_t finish() const { return static_cast<std::size_t>(folded_product(state, kSecond)); }
};

GlyphKeyView view_of(const GlyphKey& key) {
  return {key.font,       key.face_index, key.pixel_size, key.skew,           key.glyph,
          key.subpixel_x, key.subpixel_y, key.bold,       key.luminance_level, key.coordinates};
}

IconKeyView view_of(const IconKey& key) { return {key.palette, key.layers, key.size, key.colour}; }
PathKeyView view_of(const PathKey& key) {
  return {key.data, key.kind, key.width, key.scale, key.subpixel_x, key.subpixel_y};
}

// Each variant's index first, so keys of different variants seldom meet.
std::size_t hash_of(const GlyphKeyView& glyph) {
  Hasher h;
  h.word(0);
  h.word(glyph.font);
  h.word(glyph.face_index | std::uint64_t{Hasher::number(glyph.pixel_size)} << 32);
  h.word(Hasher::number(glyph.skew) | std::uint64_t{glyph.glyph} << 32 | std::uint64_t{glyph.subpixel_x} << 48 |
         std::uint64_t{glyph.subpixel_y} << 56);
  h.word(std::uint64_t{glyph.bold} | std::uint64_t{glyph.luminance_level} << 8 |
         std::uint64_t{glyph.coordinates.size()} << 16);
  h.bytes(glyph.coordinates.data(), glyph.coordinates.size() * sizeof(std::int16_t));
  return h.finish();
}

std::size_t hash_of(const IconKeyView& icon) {
  Hasher h;
  h.word(1);
  for (const auto* c : {&icon.palette.accent, &icon.palette.highlight, &icon.palette.badge}) {
    h.colour(c->value_or(LinearRgb{}));
  }
  h.word(icon.layers.size());
  for (const std::string& layer : icon.layers) h.text(layer);
  h.word(icon.size);
  h.colour(icon.colour);
  return h.finish();
}

std::size_t hash_of(const PathKeyView& path) {
  Hasher h;
  h.word(2);
  h.text(path.data);
  h.word(static_cast<std::uint64_t>(path.kind) | std::uint64_t{path.subpixel_x} << 8 |
         std::uint64_t{path.subpixel_y} << 16);
  h.pair(path.width, path.scale);
  return h.finish();
}

}  // namespace atlas_detail

GlyphKey owned_key(const GlyphKeyView& view) {
  return {view.font,
          view.face_index,
          view.pixel_size,
          view.skew,
          view.glyph,
          view.subpixel_x,
          view.subpixel_y,
          view.bold,
          view.luminance_level,
          {view.coordinates.begin(), view.coordinates.end()}};
}

IconKey owned_key(const IconKeyView& view) {
  return {view.palette, {view.layers.begin(), view.layers.end()}, view.size, view.colour};
}

PathKey owned_key(const PathKeyView& view) {
  return {std::string(view.data), view.kind, view.width, view.scale, view.subpixel_x, view.subpixel_y};
}

std::size_t AtlasKeyHash::operator()(const AtlasKey& key) const {
  return std::visit([](const auto& k) { return atlas_detail::hash_of(atlas_detail::view_of(k)); }, key);
}

std::size_t AtlasKeyHash::operator()(const GlyphKeyView& key) const { return atlas_detail::hash_of(key); }
std::size_t AtlasKeyHash::operator()(const IconKeyView& key) const { return atlas_detail::hash_of(key); }
std::size_t AtlasKeyHash::operator()(const PathKeyView& key) const { return atlas_detail::hash_of(key); }

bool AtlasKeyEqual::operator()(const GlyphKeyView& view, const AtlasKey& key) const {
  const auto* glyph = std::get_if<GlyphKey>(&key);
  return glyph != nullptr && glyph->font == view.font && glyph->face_index == view.face_index &&
         glyph->pixel_size == view.pixel_size && glyph->skew == view.skew && glyph->glyph == view.glyph &&
         glyph->subpixel_x == view.subpixel_x && glyph->subpixel_y == view.subpixel_y && glyph->bold == view.bold &&
         glyph->luminance_level == view.luminance_level && std::ranges::equal(glyph->coordinates, view.coordinates);
}

bool AtlasKeyEqual::operator()(const IconKeyView& view, const AtlasKey& key) const {
  const auto* icon = std::get_if<IconKey>(&key);
  return icon != nullptr && icon->palette == view.palette && std::ranges::equal(icon->layers, view.layers) &&
         icon->size == view.size && icon->colour == view.colour;
}

bool AtlasKeyEqual::operator()(const PathKeyView& view, const AtlasKey& key) const {
  const auto* path = std::get_if<PathKey>(&key);
  return path != nullptr && path->data == view.data && path->kind == view.kind && path->width == view.width &&
         path->scale == view.scale && path->subpixel_x == view.subpixel_x && path->subpixel_y == view.subpixel_y;
}

std::size_t atlas_capacity(std::uint32_t atlas_size) {
  const std::size_t bases = atlas_size / atlas_detail::kBaseAtlasSize;
  return bases * bases * atlas_detail::kEntriesPerBaseAtlas;
}

std::expected<void, RenderError> check_atlas_capacity(const AtlasCache& cache, std::uint32_t atlas_size) {
  if (cache.entries.size() >= atlas_capacity(atlas_size)) {
    return std::unexpected(render_error(RenderErrorKind::AtlasFull));
  }
  return {};
}

std::expected<AtlasPlace, RenderError> place_on_shelf(AtlasShelf& shelf, std::uint32_t atlas_size,
                                                      std::uint32_t width, std::uint32_t height) {
  const auto full = std::unexpected(render_error(RenderErrorKind::AtlasFull));
  const std::uint64_t s = atlas_size;
  if (s < std::uint64_t{width} + 2 || s < std::uint64_t{height} + 2) return full;
  AtlasShelf next = shelf;
  if (std::uint64_t{next.cursor_x} + width + 1 > s) {
    next.row_top = next.row_top + next.row_height + 1;
    next.cursor_x = 0;
    next.row_height = 0;
  }
  if (std::uint64_t{next.row_top} + height + 1 > s) return full;
  const AtlasPlace place{next.cursor_x, next.row_top};
  next.cursor_x += width + 1;
  next.row_height = std::max(next.row_height, height);
  shelf = next;
  return place;
}

std::expected<AtlasEntry, RenderError> allocate_atlas_entry(AtlasShelf& shelf, const GpuResources& gpu,
                                                            const AtlasImage& image) {
  AtlasEntry entry{.x = 0, .y = 0, .width = image.width, .height = image.height, .left = image.left,
                   .top = image.top, .content = image.content};
  if (image.content == AtlasContent::Empty || image.width == 0 || image.height == 0) {
    return AtlasEntry{.content = AtlasContent::Empty};
  }
  const auto place = place_on_shelf(shelf, gpu.atlas.width(), image.width, image.height);
  if (!place) return std::unexpected(place.error());
  entry.x = place->x;
  entry.y = place->y;
  const std::size_t texels = std::size_t{image.width} * image.height;
  std::vector<std::uint8_t> rgba;
  std::span<const std::uint8_t> upload = image.pixels;
  if (image.content == AtlasContent::Mask) {
    rgba.assign(texels * 4, 0xff);
    for (std::size_t i = 0; i < texels; ++i) rgba[i * 4 + 3] = image.pixels[i];
    upload = rgba;
  }
  gpu.queue.write_texture({.texture = gpu.atlas, .mip_level = 0, .origin = {entry.x, entry.y, 0}}, upload,
                          {.offset = 0, .bytes_per_row = 4 * image.width, .rows_per_image = image.height},
                          {image.width, image.height, 1});
  return entry;
}

void clear_atlas_cache(AtlasCache& cache) { cache.entries = {}; }

}  // namespace draw
