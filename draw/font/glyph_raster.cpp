#include "draw/font/glyph_raster.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_COLOR_H
#include FT_MULTIPLE_MASTERS_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <map>
#include <numbers>
#include <utility>
#include <vector>

#include "draw/picture/resample.hpp"

namespace draw {

namespace glyph_raster_detail {

constexpr float kCorrectedLevels = 16;

float srgb_to_linear(float v) { return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); }

std::array<std::uint8_t, 256> build_table(std::uint8_t level) {
  std::array<std::uint8_t, 256> table{};
  const float l = static_cast<float>(level) / kCorrectedLevels;
  const float lin_l = srgb_to_linear(l);
  for (int i = 0; i < 256; ++i) {
    if (lin_l >= 0.999f) {
      table[i] = static_cast<std::uint8_t>(i);
      continue;
    }
    const float coverage = static_cast<float>(i) / 255.0f;
    const float v = 255.0f * (1.0f - srgb_to_linear(1.0f - coverage * (1.0f - l))) / (1.0f - lin_l);
    table[i] = static_cast<std::uint8_t>(std::min(std::round(v), 255.0f));
  }
  return table;
}

// FreeType's errors that mean the font's data is broken, as against a glyph it cannot draw.
bool unreadable(FT_Error error) {
  switch (error) {
    case FT_Err_Unknown_File_Format:
    case FT_Err_Invalid_File_Format:
    case FT_Err_Invalid_Table:
    case FT_Err_Invalid_Offset:
    case FT_Err_Invalid_Stream_Seek:
    case FT_Err_Invalid_Stream_Skip:
    case FT_Err_Invalid_Stream_Read:
    case FT_Err_Invalid_Stream_Operation:
    case FT_Err_Invalid_Frame_Operation:
    case FT_Err_Invalid_Frame_Read:
    case FT_Err_Table_Missing:
    case FT_Err_Locations_Missing:
      return true;
    default:
      return false;
  }
}

FT_Fixed to_fixed(double v) { return static_cast<FT_Fixed>(std::lround(v * 65536.0)); }

// FreeType's BGRA is premultiplied, which is also how a strike is best resampled; the atlas holds
// straight alpha. A bitmap from a strike of another size is scaled to the size asked for.
AtlasImage colour_image(const FT_Bitmap& bitmap, std::int32_t left, std::int32_t top, float scale) {
  std::vector<std::uint8_t> pixels(std::size_t{bitmap.width} * bitmap.rows * 4);
  for (unsigned y = 0; y < bitmap.rows; ++y) {
    const unsigned char* row = bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch;
    for (unsigned x = 0; x < bitmap.width; ++x) {
      const unsigned char* p = row + std::size_t{x} * 4;
      std::uint8_t* out = &pixels[(std::size_t{y} * bitmap.width + x) * 4];
      out[0] = p[2];
      out[1] = p[1];
      out[2] = p[0];
      out[3] = p[3];
    }
  }
  PictureSize size{bitmap.width, bitmap.rows};
  if (scale != 1) {
    auto scaled = [scale](std::uint32_t side) {
      return static_cast<std::uint32_t>(std::max(1.0f, std::round(static_cast<float>(side) * scale)));
    };
    const PictureSize to{scaled(size.width), scaled(size.height)};
    pixels = resample_triangle(pixels, size, to);
    size = to;
    left = static_cast<std::int32_t>(std::lround(static_cast<float>(left) * scale));
    top = static_cast<std::int32_t>(std::lround(static_cast<float>(top) * scale));
  }
  for (std::size_t at = 0; at < pixels.size(); at += 4) {
    const unsigned a = pixels[at + 3];
    for (int c = 0; c < 3; ++c) {
      pixels[at + c] = a == 0 ? 0 : static_cast<std::uint8_t>(std::min(255u, (pixels[at + c] * 255u + a / 2) / a));
    }
  }
  return AtlasImage{.width = size.width, .height = size.height, .left = left, .top = top,
                    .content = AtlasContent::Colour, .pixels = std::move(pixels)};
}

AtlasImage mask_image(const FT_Bitmap& bitmap, std::int32_t left, std::int32_t top, std::uint8_t level) {
  AtlasImage image{.width = bitmap.width, .height = bitmap.rows, .left = left, .top = top,
                   .content = AtlasContent::Mask, .pixels = {}};
  image.pixels.resize(std::size_t{bitmap.width} * bitmap.rows);
  const auto& table = luminance_table(level);
  for (unsigned y = 0; y < bitmap.rows; ++y) {
    const unsigned char* row = bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch;
    for (unsigned x = 0; x < bitmap.width; ++x) image.pixels[std::size_t{y} * bitmap.width + x] = table[row[x]];
  }
  return image;
}

// A plain strike's bitmap (one bit, or 2, 4 or 8 bits of grey a pixel) as coverage 0..255, a byte a
// pixel, rows top to bottom.
std::vector<std::uint8_t> strike_coverage(const FT_Bitmap& bitmap) {
  std::vector<std::uint8_t> coverage(std::size_t{bitmap.width} * bitmap.rows);
  const unsigned greys = bitmap.num_grays > 1 ? bitmap.num_grays - 1u : 1u;
  for (unsigned y = 0; y < bitmap.rows; ++y) {
    const unsigned char* row = bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch;
    for (unsigned x = 0; x < bitmap.width; ++x) {
      unsigned value = 0;
      switch (bitmap.pixel_mode) {
        case FT_PIXEL_MODE_MONO: value = (row[x / 8] >> (7 - x % 8)) & 1u ? 255u : 0u; break;
        case FT_PIXEL_MODE_GRAY2: value = ((row[x / 4] >> (6 - 2 * (x % 4))) & 3u) * 255u / 3u; break;
        case FT_PIXEL_MODE_GRAY4: value = ((row[x / 2] >> (4 - 4 * (x % 2))) & 15u) * 255u / 15u; break;
        case FT_PIXEL_MODE_GRAY: value = std::min(255u, row[x] * 255u / greys); break;
        default: break;
      }
      coverage[std::size_t{y} * bitmap.width + x] = static_cast<std::uint8_t>(value);
    }
  }
  return coverage;
}

// A plain strike's glyph as a mask: its coverage widened by a pixel when the text is bold (a strike
// has no outline to embolden), scaled by `scale` to the size asked for, corrected for the level.
AtlasImage strike_image(const FT_GlyphSlot slot, std::uint8_t level, float scale, bool bold) {
  const FT_Bitmap& bitmap = slot->bitmap;
  if (bitmap.width == 0 || bitmap.rows == 0 || bitmap.buffer == nullptr) return {};
  std::vector<std::uint8_t> coverage = strike_coverage(bitmap);
  PictureSize size{bitmap.width, bitmap.rows};
  if (bold) {
    std::vector<std::uint8_t> wider(std::size_t{size.width + 1} * size.height);
    for (std::size_t y = 0; y < size.height; ++y) {
      for (std::size_t x = 0; x <= size.width; ++x) {
        const std::uint8_t here = x < size.width ? coverage[y * size.width + x] : 0;
        const std::uint8_t left = x > 0 ? coverage[y * size.width + x - 1] : 0;
        wider[y * (size.width + 1) + x] = std::max(here, left);
      }
    }
    coverage = std::move(wider);
    ++size.width;
  }
  std::int32_t left = slot->bitmap_left, top = slot->bitmap_top;
  if (scale != 1) {
    // The resampler works on four channels: the coverage rides in the alpha one.
    std::vector<std::uint8_t> pixels(coverage.size() * 4);
    for (std::size_t at = 0; at < coverage.size(); ++at) pixels[at * 4 + 3] = coverage[at];
    auto scaled = [scale](std::uint32_t side) {
      return static_cast<std::uint32_t>(std::max(1.0f, std::round(static_cast<float>(side) * scale)));
    };
    const PictureSize to{scaled(size.width), scaled(size.height)};
    pixels = resample_triangle(pixels, size, to);
    coverage.assign(std::size_t{to.width} * to.height, 0);
    for (std::size_t at = 0; at < coverage.size(); ++at) coverage[at] = pixels[at * 4 + 3];
    size = to;
    left = static_cast<std::int32_t>(std::lround(static_cast<float>(left) * scale));
    top = static_cast<std::int32_t>(std::lround(static_cast<float>(top) * scale));
  }
  const auto& table = luminance_table(level);
  for (std::uint8_t& c : coverage) c = table[c];
  return AtlasImage{.width = size.width, .height = size.height, .left = left, .top = top,
                    .content = AtlasContent::Mask, .pixels = std::move(coverage)};
}

// The strike that serves a pixel size best: the smallest at least as large, else the largest.
int best_strike(FT_Face face, FT_Pos wanted) {
  int best = 0;
  for (int i = 0; i < face->num_fixed_sizes; ++i) {
    const FT_Pos ppem = face->available_sizes[i].y_ppem, best_ppem = face->available_sizes[best].y_ppem;
    const bool fits = ppem >= wanted, best_fits = best_ppem >= wanted;
    if ((fits && (!best_fits || ppem < best_ppem)) || (!fits && !best_fits && ppem > best_ppem)) best = i;
  }
  return best;
}

// The slot's bitmap as an atlas image, colour bitmaps scaled by `scale`; empty when there is nothing
// to show.
AtlasImage slot_image(FT_GlyphSlot slot, std::uint8_t level, float scale = 1) {
  const FT_Bitmap& bitmap = slot->bitmap;
  if (bitmap.width == 0 || bitmap.rows == 0 || bitmap.buffer == nullptr) return {};
  if (bitmap.pixel_mode == FT_PIXEL_MODE_BGRA) return colour_image(bitmap, slot->bitmap_left, slot->bitmap_top, scale);
  if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) return mask_image(bitmap, slot->bitmap_left, slot->bitmap_top, level);
  return {};
}

std::uint32_t big_endian32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 | std::uint32_t{bytes[at + 2]} << 8 |
         bytes[at + 3];
}

// Whether every table an OpenType font (or the face of a collection) lists lies within its bytes.
// FreeType reads a cut font as far as it can, so a font cut short is found here, before any glyph is
// read from it. Formats other than OpenType are left to FreeType.
bool tables_within(std::span<const std::uint8_t> bytes, std::uint32_t face_index) {
  constexpr std::uint32_t kCollection = 0x74746366;  // "ttcf"
  if (bytes.size() < 12) return false;
  std::size_t directory = 0;
  if (big_endian32(bytes, 0) == kCollection) {
    const std::uint64_t faces = big_endian32(bytes, 8);
    if (face_index >= faces || bytes.size() < 12 + 4 * (std::uint64_t{face_index} + 1)) return false;
    directory = big_endian32(bytes, 12 + 4 * std::size_t{face_index});
    if (directory + 12 > bytes.size()) return false;
  }
  const std::uint32_t version = big_endian32(bytes, directory);
  if (version != 0x00010000 && version != 0x4f54544f && version != 0x74727565) return true;  // 'OTTO', 'true'
  const std::size_t tables = std::size_t{bytes[directory + 4]} << 8 | bytes[directory + 5];
  if (directory + 12 + 16 * tables > bytes.size()) return false;
  for (std::size_t i = 0; i < tables; ++i) {
    const std::size_t record = directory + 12 + 16 * i;
    const std::uint64_t offset = big_endian32(bytes, record + 8), length = big_endian32(bytes, record + 12);
    if (offset + length > bytes.size()) return false;
  }
  return true;
}

// What stands for an image wider or higher than `max_side`, not rendered: empty, with the size it
// would have had. Nothing (width 0) when it is not too large.
AtlasImage too_large(double width, double height, std::uint32_t max_side) {
  if (width <= max_side && height <= max_side) return {};
  auto side = [](double v) { return static_cast<std::uint32_t>(std::clamp(std::ceil(v), 1.0, 4e9)); };
  return AtlasImage{.width = side(width), .height = side(height), .left = 0, .top = 0,
                    .content = AtlasContent::Empty, .pixels = {}};
}

// FreeType's outline walk into a GlyphOutline. FreeType closes each contour with a line to its start
// but signals no end: Close goes before the next move and, by the caller, after the last contour.
struct OutlineWalk {
  GlyphOutline& out;
  Point pen;

  void add(GlyphOutline::Verb verb, std::initializer_list<Point> points) {
    out.verbs.push_back(verb);
    out.points.insert(out.points.end(), points);
  }
};

Point point_of(const FT_Vector* v) { return {static_cast<float>(v->x), static_cast<float>(v->y)}; }

const FT_Outline_Funcs kOutlineFuncs{
    .move_to =
        [](const FT_Vector* to, void* user) {
          auto& walk = *static_cast<OutlineWalk*>(user);
          if (!walk.out.verbs.empty()) walk.out.verbs.push_back(GlyphOutline::Verb::Close);
          walk.pen = point_of(to);
          walk.add(GlyphOutline::Verb::Move, {walk.pen});
          return 0;
        },
    .line_to =
        [](const FT_Vector* to, void* user) {
          auto& walk = *static_cast<OutlineWalk*>(user);
          walk.pen = point_of(to);
          walk.add(GlyphOutline::Verb::Line, {walk.pen});
          return 0;
        },
    .conic_to =
        [](const FT_Vector* control, const FT_Vector* to, void* user) {
          auto& walk = *static_cast<OutlineWalk*>(user);
          const Point c = point_of(control), from = walk.pen, end = point_of(to);
          // The same curve as a cubic: each control two thirds of the way from its end to the quadratic's.
          constexpr float k = 2.0f / 3.0f;
          walk.add(GlyphOutline::Verb::Cubic, {{from.x + k * (c.x - from.x), from.y + k * (c.y - from.y)},
                                               {end.x + k * (c.x - end.x), end.y + k * (c.y - end.y)},
                                               end});
          walk.pen = end;
          return 0;
        },
    .cubic_to =
        [](const FT_Vector* first, const FT_Vector* second, const FT_Vector* to, void* user) {
          auto& walk = *static_cast<OutlineWalk*>(user);
          walk.pen = point_of(to);
          walk.add(GlyphOutline::Verb::Cubic, {point_of(first), point_of(second), walk.pen});
          return 0;
        },
    .shift = 0,
    .delta = 0};

struct Face {
  std::shared_ptr<const FontHandle> font;  // the bytes FreeType reads from
  FT_Face face = nullptr;
};

}  // namespace glyph_raster_detail

std::uint8_t luminance_level(LinearRgba colour) {
  const float y = 0.2126f * colour.r + 0.7152f * colour.g + 0.0722f * colour.b;
  const float y8 = static_cast<float>(round8(srgb_encode(y)));
  return static_cast<std::uint8_t>(std::round(y8 / 255.0f * glyph_raster_detail::kCorrectedLevels));
}

const std::array<std::uint8_t, 256>& luminance_table(std::uint8_t level) {
  static const auto tables = [] {
    std::array<std::array<std::uint8_t, 256>, 17> all{};
    for (std::uint8_t l = 0; l < all.size(); ++l) all[l] = glyph_raster_detail::build_table(l);
    return all;
  }();
  return tables[std::min<std::size_t>(level, tables.size() - 1)];
}

struct FontFaces::State {
  FT_Library library = nullptr;
  std::map<std::pair<std::uint64_t, std::uint32_t>, glyph_raster_detail::Face> faces;

  State() {
    if (FT_Init_FreeType(&library) != 0) std::abort();  // only out of memory
  }
  ~State() {
    drop_faces();
    FT_Done_FreeType(library);
  }
  void drop_faces() {
    for (auto& [id, face] : faces) FT_Done_Face(face.face);
    faces.clear();
  }

  std::expected<FT_Face, RenderError> face_of(const GlyphKeyView& key,
                                              const std::shared_ptr<const FontHandle>& font) {
    const auto unreadable = std::unexpected(render_error(RenderErrorKind::UnreadableFont));
    const auto id = std::pair(key.font, key.face_index);
    if (const auto found = faces.find(id); found != faces.end()) return found->second.face;
    if (font == nullptr) return unreadable;
    const std::span<const std::uint8_t> bytes = font->bytes();
    // FreeType takes the face index as a signed long whose high bits pick a named instance.
    if (key.face_index > 0xffff || !glyph_raster_detail::tables_within(bytes, key.face_index)) return unreadable;
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()),
                           static_cast<FT_Long>(key.face_index), &face) != 0) {
      return unreadable;
    }
    faces.emplace(id, glyph_raster_detail::Face{font, face});
    return face;
  }
  std::expected<FT_Face, RenderError> face_of(const std::shared_ptr<const FontHandle>& font, std::uint32_t face_index) {
    if (font == nullptr) return std::unexpected(render_error(RenderErrorKind::UnreadableFont));
    GlyphKeyView key;
    key.font = font->identity();
    key.face_index = face_index;
    return face_of(key, font);
  }
};

FontFaces::FontFaces() : state_(std::make_unique<State>()) {}
FontFaces::FontFaces(FontFaces&&) noexcept = default;
FontFaces& FontFaces::operator=(FontFaces&&) noexcept = default;
FontFaces::~FontFaces() = default;

std::expected<FaceSummary, RenderError> FontFaces::open(const std::shared_ptr<const FontHandle>& font,
                                                        std::uint32_t face_index) {
  auto found = state_->face_of(font, face_index);
  if (!found) return std::unexpected(found.error());
  const FT_Face face = *found;
  const bool scalable = FT_IS_SCALABLE(face);
  return FaceSummary{.glyph_count = static_cast<std::uint32_t>(std::max<FT_Long>(face->num_glyphs, 0)),
                     .units_per_em = scalable ? face->units_per_EM : 0u,
                     .scalable = scalable};
}

std::expected<GlyphOutline, RenderError> FontFaces::outline(const std::shared_ptr<const FontHandle>& font,
                                                            std::uint32_t face_index, std::uint32_t glyph) {
  using namespace glyph_raster_detail;
  auto found = state_->face_of(font, face_index);
  if (!found) return std::unexpected(found.error());
  FT_Face face = *found;
  GlyphOutline outline;
  // The face is shared with rasterize, which may have left another instance or a transform set.
  if (FT_HAS_MULTIPLE_MASTERS(face)) (void)FT_Set_Var_Blend_Coordinates(face, 0, nullptr);  // none: the default
  FT_Set_Transform(face, nullptr, nullptr);
  const FT_Error error = FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE);
  if (error != 0) {
    if (unreadable(error)) return std::unexpected(render_error(RenderErrorKind::UnreadableFont));
    return outline;
  }
  const FT_GlyphSlot slot = face->glyph;
  outline.advance = static_cast<std::int32_t>(slot->metrics.horiAdvance);  // font units without scaling
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return outline;
  outline.even_odd = (slot->outline.flags & FT_OUTLINE_EVEN_ODD_FILL) != 0;
  OutlineWalk walk{outline, {}};
  if (FT_Outline_Decompose(&slot->outline, &kOutlineFuncs, &walk) != 0) {
    outline.verbs.clear();  // a contour cut short draws nothing
    outline.points.clear();
  }
  if (!outline.verbs.empty()) outline.verbs.push_back(GlyphOutline::Verb::Close);
  return outline;
}

void FontFaces::clear() { state_->drop_faces(); }

std::expected<AtlasImage, RenderError> FontFaces::rasterize(const GlyphKeyView& key,
                                                            const std::shared_ptr<const FontHandle>& font,
                                                            std::uint32_t max_side) {
  using namespace glyph_raster_detail;
  const auto unreadable_font = std::unexpected(render_error(RenderErrorKind::UnreadableFont));
  auto found = state_->face_of(key, font);
  if (!found) return std::unexpected(found.error());
  FT_Face face = *found;
  const float pixel_size = std::max(key.pixel_size, 0.0f);
  if (FT_HAS_MULTIPLE_MASTERS(face)) {
    std::vector<FT_Fixed> coordinates;
    for (const std::int16_t c : key.coordinates) coordinates.push_back(FT_Fixed{c} * 4);  // F2DOT14 to 16.16
    (void)FT_Set_Var_Blend_Coordinates(face, static_cast<FT_UInt>(coordinates.size()),
                                       coordinates.empty() ? nullptr : coordinates.data());  // none: the default
  }
  const bool scalable = FT_IS_SCALABLE(face);
  const auto char_size = static_cast<FT_F26Dot6>(std::lround(pixel_size * 64.0f));
  if (char_size <= 0) return AtlasImage{};  // nothing shows at size 0
  const double skew = std::tan(static_cast<double>(key.skew) * std::numbers::pi / 180.0);
  FT_Matrix shear{.xx = 0x10000, .xy = to_fixed(skew), .yx = 0, .yy = 0x10000};
  // Font space points up, so a phase down the screen moves the outline down.
  FT_Vector offset{.x = key.subpixel_x * 16, .y = -key.subpixel_y * 16};

  // Colour outline layers.
  if (scalable && FT_HAS_COLOR(face)) {
    FT_LayerIterator layers{};
    FT_UInt layer_glyph = 0, layer_colour = 0;
    if (FT_Get_Color_Glyph_Layer(face, key.glyph, &layer_glyph, &layer_colour, &layers) &&
        FT_Set_Char_Size(face, 0, char_size, 72, 72) == 0) {
      (void)FT_Palette_Select(face, 0, nullptr);  // a font without palettes draws with its defaults
      (void)FT_Palette_Set_Foreground_Color(face, FT_Color{.blue = 128, .green = 128, .red = 128, .alpha = 255});
      FT_Set_Transform(face, &shear, &offset);
      FT_Error error = FT_Load_Glyph(face, key.glyph, FT_LOAD_COLOR | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP);
      if (error == 0) error = FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
      FT_Set_Transform(face, nullptr, nullptr);
      if (error == 0 && face->glyph->bitmap.pixel_mode == FT_PIXEL_MODE_BGRA) {
        return slot_image(face->glyph, key.luminance_level);
      }
      if (unreadable(error)) return unreadable_font;
    }
  }

  // Colour bitmaps, from the best-fitting strike.
  if (FT_HAS_COLOR(face) && FT_HAS_FIXED_SIZES(face) && face->num_fixed_sizes > 0) {
    const int best = best_strike(face, char_size);
    if (FT_Select_Size(face, best) == 0) {
      const FT_Error error = FT_Load_Glyph(face, key.glyph, FT_LOAD_COLOR);
      if (error == 0 && face->glyph->format == FT_GLYPH_FORMAT_BITMAP &&
          face->glyph->bitmap.pixel_mode == FT_PIXEL_MODE_BGRA) {
        const float strike = static_cast<float>(face->available_sizes[best].y_ppem) / 64.0f;
        const float scale = strike > 0 ? pixel_size / strike : 1.0f;
        const FT_Bitmap& bitmap = face->glyph->bitmap;
        const AtlasImage unmade = too_large(static_cast<double>(bitmap.width) * scale,
                                            static_cast<double>(bitmap.rows) * scale, max_side);
        if (unmade.width != 0) return unmade;
        return slot_image(face->glyph, key.luminance_level, scale);
      }
      if (unreadable(error)) return unreadable_font;
    }
  }

  // Plain bitmap strikes, for a face without outlines.
  if (!scalable) {
    if (!FT_HAS_FIXED_SIZES(face) || face->num_fixed_sizes <= 0) return AtlasImage{};
    const int best = best_strike(face, char_size);
    if (FT_Select_Size(face, best) != 0) return AtlasImage{};
    const FT_Error error = FT_Load_Glyph(face, key.glyph, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL);
    if (error != 0) return unreadable(error) ? unreadable_font : std::expected<AtlasImage, RenderError>(AtlasImage{});
    if (face->glyph->format != FT_GLYPH_FORMAT_BITMAP) return AtlasImage{};
    const float strike = static_cast<float>(face->available_sizes[best].y_ppem) / 64.0f;
    const float scale = strike > 0 ? pixel_size / strike : 1.0f;
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    const AtlasImage unmade = too_large((static_cast<double>(bitmap.width) + 1) * scale,
                                        static_cast<double>(bitmap.rows) * scale, max_side);
    if (unmade.width != 0) return unmade;
    return strike_image(face->glyph, key.luminance_level, scale, key.bold);
  }

  // The plain outline.
  if (const FT_Error error = FT_Set_Char_Size(face, 0, char_size, 72, 72); error != 0) {
    return unreadable(error) ? unreadable_font : std::expected<AtlasImage, RenderError>(AtlasImage{});
  }
  const FT_Error error = FT_Load_Glyph(face, key.glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP);
  if (error != 0) return unreadable(error) ? unreadable_font : std::expected<AtlasImage, RenderError>(AtlasImage{});
  FT_GlyphSlot slot = face->glyph;
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return AtlasImage{};
  if (key.bold) (void)FT_Outline_Embolden(&slot->outline, static_cast<FT_Pos>(std::lround(pixel_size * 64.0f / 24.0f)));
  if (key.skew != 0) FT_Outline_Transform(&slot->outline, &shear);
  FT_Outline_Translate(&slot->outline, offset.x, offset.y);
  FT_BBox box{};
  FT_Outline_Get_CBox(&slot->outline, &box);
  const AtlasImage unmade = too_large(static_cast<double>(box.xMax - box.xMin) / 64.0 + 2,
                                      static_cast<double>(box.yMax - box.yMin) / 64.0 + 2, max_side);
  if (unmade.width != 0) return unmade;
  if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return AtlasImage{};
  return slot_image(slot, key.luminance_level);
}

}  // namespace draw
