// Text, icons and paths through the atlas. Sections: the shared tile lookup; text (runs, glyphs,
// decorations, the contrast rule); icons; paths.
#include "draw/render/atlas_primitives.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

#include "draw/render/icon/icon.hpp"
#include "draw/render/path_raster.hpp"

namespace draw {

namespace atlas_primitives_detail {

// A glyph larger than any atlas is rasterized at this pixel size (or half of it, and so on, until its
// image fits) and stretched.
constexpr float kScaledGlyphSize = 1024;

const auto kInvalid = std::unexpected(render_error(RenderErrorKind::InvalidPrimitive));
const auto kAtlasFull = std::unexpected(render_error(RenderErrorKind::AtlasFull));

// ---- Tiles ---------------------------------------------------------------------------------------

std::uint32_t atlas_size(const Renderer& renderer) { return renderer.gpu.atlas.width(); }

bool fits_atlas(std::uint64_t width, std::uint64_t height, std::uint32_t size) {
  return width + 2 <= size && height + 2 <= size;
}

template <class Key>
const AtlasEntry* cached(const Renderer& renderer, const Key& key) {
  const auto found = renderer.atlas_cache.entries.find(key);
  return found == renderer.atlas_cache.entries.end() ? nullptr : &found->second;
}

// Uploads the image and caches it under the key; the capacity is checked by the caller before it
// rasterizes, so nothing is rasterized for a full cache.
std::expected<AtlasEntry, RenderError> insert(Renderer& renderer, AtlasKey key, const AtlasImage& image) {
  auto entry = allocate_atlas_entry(renderer.shelf, renderer.gpu, image);
  if (!entry) return std::unexpected(entry.error());
  renderer.atlas_cache.entries.emplace(std::move(key), *entry);
  return *entry;
}

// The entry of the key a view stands for, or the image `rasterize` makes for it, uploaded and cached
// under a key of its own.
template <class KeyView, class Rasterize>
std::expected<AtlasEntry, RenderError> tile(Renderer& renderer, const KeyView& key, Rasterize rasterize) {
  if (const AtlasEntry* entry = cached(renderer, key)) return *entry;
  if (auto room = check_atlas_capacity(renderer.atlas_cache, atlas_size(renderer)); !room) {
    return std::unexpected(room.error());
  }
  std::expected<AtlasImage, RenderError> image = rasterize();
  if (!image) return std::unexpected(image.error());
  return insert(renderer, AtlasKey(owned_key(key)), *image);
}

// A glyph rasterized on a miss, once the cache is known to have room for it.
std::expected<AtlasImage, RenderError> rasterized_glyph(Renderer& renderer, const GlyphKeyView& key,
                                                        const std::shared_ptr<const FontHandle>& font,
                                                        std::uint32_t max_atlas) {
  if (auto room = check_atlas_capacity(renderer.atlas_cache, atlas_size(renderer)); !room) {
    return std::unexpected(room.error());
  }
  // What cannot fit the largest atlas is not worth rendering.
  return renderer.fonts.rasterize(key, font, std::max(max_atlas, 2u) - 2);
}

UvRect entry_uv(const AtlasEntry& entry, std::uint32_t atlas) {
  const auto s = static_cast<float>(atlas);
  return {static_cast<float>(entry.x) / s, static_cast<float>(entry.y) / s,
          static_cast<float>(entry.x + entry.width) / s, static_cast<float>(entry.y + entry.height) / s};
}

std::expected<void, RenderError> pushed(const std::expected<bool, RenderError>& quad) {
  if (!quad) return std::unexpected(quad.error());
  return {};
}

// ---- Text ----------------------------------------------------------------------------------------

struct TextFrame {
  Renderer& renderer;
  const LayerState& layer;
  Point origin;  // pixels
  LinearRgba colour;  // the primitive's
};

// A glyph's tile: cached, rasterized at its size, or (when no atlas could hold it) rasterized smaller
// and marked to be stretched.
std::expected<AtlasEntry, RenderError> glyph_entry(TextFrame& text, const GlyphKeyView& key, const GlyphRun& run,
                                                   float& stretch) {
  Renderer& renderer = text.renderer;
  const std::uint32_t max_atlas = text.layer.max_atlas_size;
  stretch = 1;
  if (const AtlasEntry* entry = cached(renderer, key)) return *entry;
  if (key.pixel_size <= static_cast<float>(max_atlas)) {
    if (key.pixel_size > static_cast<float>(atlas_size(renderer))) return kAtlasFull;
    auto image = rasterized_glyph(renderer, key, run.font, max_atlas);
    if (!image) return std::unexpected(image.error());
    if (fits_atlas(image->width, image->height, max_atlas)) return insert(renderer, owned_key(key), *image);
  }
  // Cached under a key of its own size, without a phase: a stretched glyph cannot show one.
  GlyphKeyView smaller = key;
  smaller.subpixel_x = smaller.subpixel_y = 0;
  for (smaller.pixel_size = std::min(kScaledGlyphSize, key.pixel_size / 2); smaller.pixel_size >= 1;
       smaller.pixel_size /= 2) {
    stretch = key.pixel_size / smaller.pixel_size;
    if (const AtlasEntry* entry = cached(renderer, smaller)) return *entry;
    auto image = rasterized_glyph(renderer, smaller, run.font, max_atlas);
    if (!image) return std::unexpected(image.error());
    if (fits_atlas(image->width, image->height, max_atlas)) return insert(renderer, owned_key(smaller), *image);
  }
  stretch = 1;
  return AtlasEntry{};
}

std::expected<void, RenderError> draw_glyph(TextFrame& text, const GlyphRun& run, const PlacedGlyph& glyph,
                                            float pixel_size, std::uint8_t level, LinearRgba colour, float line_top,
                                            float line_bottom) {
  if (glyph.id > 0xffff) return std::unexpected(render_error(RenderErrorKind::UnsupportedGlyph));
  const float scale = text.layer.layer.scale;
  const Point pen{text.origin.x + glyph.x * scale, text.origin.y + glyph.y * scale};
  if (!is_finite(pen)) return kInvalid;
  const SnappedPen snapped = snap_to_quarter_pixels(pen);
  const GlyphKeyView key{.font = run.font != nullptr ? run.font->identity() : 0,
                         .face_index = run.face_index,
                         .pixel_size = pixel_size,
                         .skew = run.italic ? run.skew : 0.0f,
                         .glyph = static_cast<std::uint16_t>(glyph.id),
                         .subpixel_x = snapped.subpixel_x,
                         .subpixel_y = snapped.subpixel_y,
                         .bold = run.bold,
                         .luminance_level = level,
                         .coordinates = run.coordinates};
  float stretch = 1;
  auto entry = glyph_entry(text, key, run, stretch);
  if (!entry) return std::unexpected(entry.error());
  if (stretch != 1) {
    GlyphKeyView counted = key;  // once a glyph, whatever its phases
    counted.subpixel_x = counted.subpixel_y = 0;
    text.renderer.frame.oversized.insert(owned_key(counted));
  }
  if (entry->content == AtlasContent::Empty) return {};
  FrameVertices& vertices = text.renderer.frame.vertices;
  const UvRect uv = entry_uv(*entry, atlas_size(text.renderer));
  const float x = snapped.pixel.x + static_cast<float>(entry->left) * stretch;
  const float y = snapped.pixel.y - static_cast<float>(entry->top) * stretch;
  const float width = static_cast<float>(entry->width) * stretch, height = static_cast<float>(entry->height) * stretch;
  if (entry->content == AtlasContent::Mask) {
    return pushed(push_quad(vertices, {x, y, x + width, y + height}, uv, colour));
  }
  return pushed(push_quad(vertices, fit_colour_glyph(x, y, width, height, line_top, line_bottom), uv, {1, 1, 1, 1}));
}

std::expected<void, RenderError> draw_run(TextFrame& text, const GlyphRun& run) {
  const RenderLayer& layer = text.layer.layer;
  const float scale = layer.scale;
  const float top = text.origin.y + scale * run.top, bottom = top + scale * run.height;
  if (!std::isfinite(top) || !std::isfinite(bottom)) return kInvalid;
  if (bottom < 0 || top > static_cast<float>(text.renderer.frame.vertices.height)) return {};
  const float pixel_size = run.size * scale;
  if (!std::isfinite(pixel_size)) return kInvalid;
  const LinearRgba colour =
      run.own_colour ? contrast_adjusted(*run.own_colour, layer.background, run.backdrop) : text.colour;
  if (!is_finite(colour)) return kInvalid;
  const std::uint8_t level = luminance_level(colour);
  for (const PlacedGlyph& glyph : run.glyphs) {
    auto drawn = draw_glyph(text, run, glyph, pixel_size, level, colour, top, bottom);
    if (!drawn) return drawn;
  }
  FrameVertices& vertices = text.renderer.frame.vertices;
  for (const RunDecoration& decoration : run.decorations) {
    const float x0 = text.origin.x + scale * decoration.offset_x, y0 = text.origin.y + scale * decoration.offset_y;
    const float x1 = x0 + scale * decoration.width, y1 = y0 + std::max(scale * decoration.thickness, 1.0f);
    const LinearRgba decoration_colour = decoration.own_colour
                                             ? contrast_adjusted(*decoration.own_colour, layer.background, run.backdrop)
                                             : text.colour;
    if (auto quad = pushed(push_quad(vertices, {x0, y0, x1, y1}, vertices.white_texel(), decoration_colour)); !quad) {
      return quad;
    }
  }
  return {};
}

// The text's own scissor: its bounds in pixels within the layer's; nothing when they show nothing.
std::expected<std::optional<Scissor>, RenderError> bounds_scissor(const LayerState& state, const Rectangle& bounds,
                                                                  const FrameVertices& vertices) {
  const Rectangle r = layer_rect_to_pixels(state.layer, bounds);
  if (!is_finite(r) || r.x1 < r.x0 || r.y1 < r.y0) return kInvalid;
  const auto width = static_cast<float>(vertices.width), height = static_cast<float>(vertices.height);
  if (!picture_visible(r, vertices.width, vertices.height)) return std::nullopt;
  const auto x0 = static_cast<std::uint32_t>(std::floor(std::max(r.x0, 0.0f)));
  const auto y0 = static_cast<std::uint32_t>(std::floor(std::max(r.y0, 0.0f)));
  const auto x1 = static_cast<std::uint32_t>(std::ceil(std::min(r.x1, width)));
  const auto y1 = static_cast<std::uint32_t>(std::ceil(std::min(r.y1, height)));
  const Scissor& s = state.scissor;
  const std::uint32_t left = std::max(s.x, x0), top = std::max(s.y, y0);
  const std::uint32_t right = std::min(s.x + s.width, x1), bottom = std::min(s.y + s.height, y1);
  if (right <= left || bottom <= top) return std::nullopt;
  return Scissor{left, top, right - left, bottom - top};
}

// ---- Paths ---------------------------------------------------------------------------------------

void colour_bottom(std::span<DrawVertex> quad, LinearRgba bottom) {
  for (DrawVertex& vertex : quad) {
    if (vertex.local[1] > 0) vertex.color = {bottom.r, bottom.g, bottom.b, bottom.a};
  }
}

}  // namespace atlas_primitives_detail

SnappedPen snap_to_quarter_pixels(Point pen) {
  const float qx = std::round(pen.x * 4) / 4, qy = std::round(pen.y * 4) / 4;
  const float px = std::floor(qx), py = std::floor(qy);
  return {{px, py}, static_cast<std::uint8_t>((qx - px) * 4), static_cast<std::uint8_t>((qy - py) * 4)};
}

Rectangle fit_colour_glyph(float x, float y, float width, float height, float line_top, float line_bottom) {
  const float f = height > 0 ? std::clamp((line_bottom - line_top) / height, 0.0f, 1.0f) : 1.0f;
  const float w = f * width, h = f * height;
  const float x0 = x + (1 - f) * width / 2;
  const float y0 = std::max(std::min(y, line_bottom - h), line_top);
  return {x0, y0, x0 + w, y0 + h};
}

LinearRgba contrast_adjusted(LinearRgba colour, const std::optional<LinearRgba>& background,
                             const std::optional<LinearRgb>& backdrop) {
  if (!background) return colour;
  const float layer_lightness = linear_srgb_to_oklab(background->r, background->g, background->b).l;
  if (!(layer_lightness < 0.5f)) return colour;
  const LinearRgb behind = backdrop.value_or(LinearRgb{background->r, background->g, background->b});
  const float behind_lightness = linear_srgb_to_oklab(behind.r, behind.g, behind.b).l;
  if (behind_lightness >= 0.5f) return colour;
  const OkLab own = linear_srgb_to_oklab(colour.r, colour.g, colour.b);
  if (own.l >= behind_lightness + 0.4f) return colour;
  const LinearRgb lighter = oklab_to_linear_srgb(behind_lightness + 0.4f, own.a, own.b);
  return {lighter.r, lighter.g, lighter.b, colour.a};
}

std::expected<PrimitiveDrawn, RenderError> draw_text(Renderer& renderer, const LayerState& layer,
                                                     const primitive::Text& text) {
  using namespace atlas_primitives_detail;
  const Point origin = layer_point_to_pixels(layer.layer, text.origin);
  if (!is_finite(origin)) return kInvalid;
  PrimitiveDrawn drawn;
  if (text.bounds) {
    auto scissor = bounds_scissor(layer, *text.bounds, renderer.frame.vertices);
    if (!scissor) return std::unexpected(scissor.error());
    if (!*scissor) return drawn;
    drawn.scissor = *scissor;
  }
  if (text.source == nullptr) return drawn;
  TextFrame frame{renderer, layer, origin, text.colour};
  auto walked = text.source->walk_runs([&](const GlyphRun& run) { return draw_run(frame, run); });
  if (!walked) return std::unexpected(walked.error());
  return drawn;
}

std::expected<PrimitiveDrawn, RenderError> draw_icon(Renderer& renderer, const LayerState& layer,
                                                     const primitive::Icon& icon) {
  using namespace atlas_primitives_detail;
  const RenderLayer& l = layer.layer;
  const Point p = layer_point_to_pixels(l, icon.position);
  const float pixels = std::round(icon.size * l.scale);
  if (!is_finite(p) || !std::isfinite(pixels) || !is_finite(icon.colour)) return kInvalid;
  const Point position{std::round(p.x), std::round(p.y)};
  const float size = std::max(pixels, 1.0f);
  FrameVertices& vertices = renderer.frame.vertices;
  if (position.x > static_cast<float>(vertices.width) || position.y > static_cast<float>(vertices.height) ||
      position.x + size < 0 || position.y + size < 0) {
    return PrimitiveDrawn{};
  }
  IconKeyView key{.palette = icon.palette,
                  .layers = icon.layers,
                  .size = 0,
                  .colour = {icon.colour.r, icon.colour.g, icon.colour.b}};
  if (size + 2 > static_cast<float>(layer.max_atlas_size)) {
    renderer.frame.oversized.insert(owned_key(key));
    return PrimitiveDrawn{};
  }
  if (size + 2 > static_cast<float>(atlas_size(renderer))) return kAtlasFull;
  key.size = static_cast<std::uint32_t>(size);
  const auto found = tile(renderer, key, [&]() -> std::expected<AtlasImage, RenderError> {
    const std::vector<std::string_view> layers(icon.layers.begin(), icon.layers.end());
    IconImage image = parse_icon_svg(layers, static_cast<std::uint32_t>(size),
                                     {icon.colour.r, icon.colour.g, icon.colour.b}, icon.palette);
    return AtlasImage{.width = image.width, .height = image.height, .left = 0, .top = 0,
                      .content = AtlasContent::Colour, .pixels = std::move(image.pixels)};
  });
  if (!found) return std::unexpected(found.error());
  const AtlasEntry& entry = *found;
  if (entry.content == AtlasContent::Empty) return PrimitiveDrawn{};
  const Rectangle r{position.x, position.y, position.x + static_cast<float>(entry.width),
                    position.y + static_cast<float>(entry.height)};
  if (auto quad = pushed(push_quad(vertices, r, entry_uv(entry, atlas_size(renderer)), {1, 1, 1, icon.colour.a}));
      !quad) {
    return std::unexpected(quad.error());
  }
  return PrimitiveDrawn{};
}

std::expected<PrimitiveDrawn, RenderError> draw_path(Renderer& renderer, const LayerState& layer,
                                                     const primitive::Path& path) {
  using namespace atlas_primitives_detail;
  using primitive::PathStyle;
  const bool widened = path.style == PathStyle::Stroke || path.style == PathStyle::Glow;
  if (widened && !(std::isfinite(path.width) && path.width > 0)) return kInvalid;
  const Point origin = layer_point_to_pixels(layer.layer, path.origin);
  if (!is_finite(origin) || !is_finite(path.top_colour) || !is_finite(path.bottom_colour)) return kInvalid;
  const PrimitiveDrawn drawn{.kind = path.style == PathStyle::Erase ? DrawKind::Erase : DrawKind::Atlas,
                             .key = 0,
                             .scissor = std::nullopt};
  const SnappedPen snapped = snap_to_quarter_pixels(origin);
  const PathKind kind = path.style == PathStyle::Stroke ? PathKind::Stroke
                        : path.style == PathStyle::Glow ? PathKind::Glow
                                                         : PathKind::Fill;
  const PathKeyView key{.data = path.data,
                        .kind = kind,
                        .width = widened ? path.width : 0.0f,
                        .scale = layer.layer.scale,
                        .subpixel_x = snapped.subpixel_x,
                        .subpixel_y = snapped.subpixel_y};
  std::optional<PathBox> box;
  const AtlasEntry* hit = cached(renderer, key);
  if (hit == nullptr) {
    box = path_box(key);
    auto fits = [&](std::uint32_t size) {
      return fits_atlas(static_cast<std::uint64_t>(box->width), static_cast<std::uint64_t>(box->height), size);
    };
    if (box && !fits(layer.max_atlas_size)) {
      renderer.frame.oversized.insert(owned_key(key));
      return drawn;
    }
    if (box && !fits(atlas_size(renderer))) return kAtlasFull;
  }
  // A hit is looked up once; only a miss goes through the tile's own lookup.
  const auto found = hit != nullptr ? std::expected<AtlasEntry, RenderError>(*hit)
                                    : tile(renderer, key, [&]() -> std::expected<AtlasImage, RenderError> {
                                        return box ? rasterize_path(key, *box) : AtlasImage{};
                                      });
  if (!found) return std::unexpected(found.error());
  const AtlasEntry& entry = *found;
  if (entry.content == AtlasContent::Empty) return drawn;
  FrameVertices& vertices = renderer.frame.vertices;
  const float x = snapped.pixel.x + static_cast<float>(entry.left), y = snapped.pixel.y + static_cast<float>(entry.top);
  const std::size_t first = vertices.list.size();
  auto quad = push_quad(vertices, {x, y, x + static_cast<float>(entry.width), y + static_cast<float>(entry.height)},
                        entry_uv(entry, atlas_size(renderer)), path.top_colour);
  if (!quad) return std::unexpected(quad.error());
  colour_bottom(std::span(vertices.list).subspan(first), path.bottom_colour);
  return drawn;
}

}  // namespace draw
