#include "draw/render/atlas.hpp"

#include <gtest/gtest.h>

#include "draw/render/atlas_primitives.hpp"
#include "draw/render/path_raster.hpp"

namespace draw {
namespace {
namespace atlas_test {

TEST(AtlasShelf, PlacesEntriesInRowsOneTexelApart) {
  struct Step {
    const char* name;
    std::uint32_t width, height;
    AtlasPlace place;
    AtlasShelf after;
  };
  // From a reset: the white texel holds (0, 0).
  const Step steps[] = {
      {"first glyph right of the white texel", 10, 12, {1, 0}, {12, 0, 12}},
      {"next one texel further", 10, 12, {12, 0}, {23, 0, 12}},
      {"a lower one keeps the row height", 5, 4, {23, 0}, {29, 0, 12}},
      {"one that does not fit the row starts the next", 2030, 8, {0, 13}, {2031, 13, 8}},
  };
  AtlasShelf shelf;
  for (const Step& step : steps) {
    const auto place = place_on_shelf(shelf, 2048, step.width, step.height);
    ASSERT_TRUE(place) << step.name;
    EXPECT_EQ(*place, step.place) << step.name;
    EXPECT_EQ(shelf, step.after) << step.name;
  }
}

TEST(AtlasShelf, RefusesWhatDoesNotFit) {
  struct Case {
    const char* name;
    AtlasShelf shelf;
    std::uint32_t width, height;
    bool fits;
  };
  const Case cases[] = {
      {"S - 2 wide fits", {}, 2046, 1, true},
      {"S - 1 wide", {}, 2047, 1, false},
      {"S - 1 high", {}, 1, 2047, false},
      {"past the last row", {1, 2040, 1}, 10, 10, false},
      {"the last row exactly", {1, 2037, 1}, 10, 10, true},
  };
  for (const Case& c : cases) {
    AtlasShelf shelf = c.shelf;
    const auto place = place_on_shelf(shelf, 2048, c.width, c.height);
    EXPECT_EQ(place.has_value(), c.fits) << c.name;
    if (!c.fits) {
      EXPECT_EQ(place.error(), render_error(RenderErrorKind::AtlasFull)) << c.name;
      EXPECT_EQ(shelf, c.shelf) << c.name << ": the shelf moved";
    }
  }
}

AtlasCache cache_of(std::size_t entries) {
  AtlasCache cache;
  for (std::size_t i = 0; i < entries; ++i) {
    GlyphKey key;
    key.glyph = static_cast<std::uint16_t>(i);
    key.subpixel_x = static_cast<std::uint8_t>(i >> 16);
    cache.entries.emplace(key, AtlasEntry{});
  }
  return cache;
}

TEST(AtlasCache, HoldsEightThousandEntriesAPer2048Square) {
  struct Case {
    std::size_t entries;
    std::uint32_t size;
    bool room;
  };
  const Case cases[] = {
      {8191, 2048, true}, {8192, 2048, false}, {8192, 4096, true}, {32767, 4096, true}, {32768, 4096, false},
  };
  for (const Case& c : cases) {
    const AtlasCache cache = cache_of(c.entries);
    ASSERT_EQ(cache.entries.size(), c.entries);
    EXPECT_EQ(check_atlas_capacity(cache, c.size).has_value(), c.room) << c.entries << " entries at " << c.size;
  }
  EXPECT_EQ(atlas_capacity(2048), 8192u);
  EXPECT_EQ(atlas_capacity(4096), 32768u);
  EXPECT_EQ(atlas_capacity(8192), 131072u);
}

TEST(AtlasCache, KeysCompareByValue) {
  GlyphKey glyph;
  glyph.font = 7;
  glyph.pixel_size = 16;
  glyph.glyph = 42;
  glyph.coordinates = {100, -200};
  GlyphKey other_coordinates = glyph;
  other_coordinates.coordinates = {100, -201};
  IconKey icon;
  icon.palette.accent = LinearRgb{1, 0, 0};
  icon.layers = {"<svg/>"};
  icon.size = 16;
  IconKey absent_accent = icon;
  absent_accent.palette.accent.reset();
  IconKey black_accent = icon;
  black_accent.palette.accent = LinearRgb{};
  const PathKey path{.data = "M0 0H4V4Z", .kind = PathKind::Fill, .width = 0, .scale = 1};
  PathKey stroke = path;
  stroke.kind = PathKind::Stroke;
  AtlasCache cache;
  for (const AtlasKey& key : {AtlasKey{glyph}, AtlasKey{other_coordinates}, AtlasKey{icon}, AtlasKey{absent_accent},
                              AtlasKey{black_accent}, AtlasKey{path}, AtlasKey{stroke}}) {
    EXPECT_TRUE(cache.entries.emplace(key, AtlasEntry{}).second);
  }
  // Copies find their entries; an absent class colour and a black one are different palettes.
  EXPECT_TRUE(cache.entries.contains(AtlasKey{GlyphKey(glyph)}));
  EXPECT_TRUE(cache.entries.contains(AtlasKey{PathKey{.data = std::string("M0 0H4V4Z"), .scale = 1}}));
  EXPECT_EQ(AtlasKeyHash{}(AtlasKey{absent_accent}), AtlasKeyHash{}(AtlasKey{black_accent}));
  // Views of a primitive's texts find the keys that own copies of them, and only those.
  const std::vector<std::int16_t> coordinates = glyph.coordinates;
  GlyphKeyView glyph_view{.font = 7, .pixel_size = 16, .glyph = 42, .coordinates = coordinates};
  EXPECT_TRUE(cache.entries.contains(glyph_view));
  glyph_view.bold = true;
  EXPECT_FALSE(cache.entries.contains(glyph_view));
  EXPECT_TRUE(cache.entries.contains(IconKeyView{icon.palette, icon.layers, icon.size, icon.colour}));
  EXPECT_FALSE(cache.entries.contains(IconKeyView{icon.palette, icon.layers, 32, icon.colour}));
  EXPECT_TRUE(cache.entries.contains(PathKeyView{.data = "M0 0H4V4Z", .kind = PathKind::Stroke, .scale = 1}));
  EXPECT_FALSE(cache.entries.contains(PathKeyView{.data = "M0 0H4V4Z", .kind = PathKind::Glow, .scale = 1}));
  clear_atlas_cache(cache);
  EXPECT_TRUE(cache.entries.empty());
}

TEST(GlyphPlacement, PenPositionsSnapToQuarterPixels) {
  struct Case {
    Point pen;
    SnappedPen snapped;
  };
  const Case cases[] = {
      {{10.1f, 5}, {{10, 5}, 0, 0}},
      {{10.2f, 5}, {{10, 5}, 1, 0}},
      {{10.5f, 5.74f}, {{10, 5}, 2, 3}},
      {{10.9f, 5.9f}, {{11, 6}, 0, 0}},
      {{-0.3f, -2.1f}, {{-1, -2}, 3, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(snap_to_quarter_pixels(c.pen), c.snapped) << c.pen.x << ", " << c.pen.y;
  }
}

TEST(TextColour, LightensDarkTextOnADarkBackdrop) {
  const LinearRgba dark_page{0.01f, 0.01f, 0.012f, 1};
  const LinearRgba light_page{0.9f, 0.9f, 0.9f, 1};
  const LinearRgba dark_text{0.02f, 0.02f, 0.03f, 1};
  const float page_lightness = linear_srgb_to_oklab(dark_page.r, dark_page.g, dark_page.b).l;
  struct Case {
    const char* name;
    LinearRgba colour;
    std::optional<LinearRgba> background;
    std::optional<LinearRgb> backdrop;
    std::optional<float> lightness;  // absent: unchanged
  };
  const Case cases[] = {
      {"dark text on a dark page", dark_text, dark_page, {}, page_lightness + 0.4f},
      {"the same on a light highlight", dark_text, dark_page, LinearRgb{1, 0.9f, 0.3f}, {}},
      {"on a light page", dark_text, light_page, {}, {}},
      {"a layer without background", dark_text, {}, {}, {}},
      {"light enough already", {0.6f, 0.6f, 0.6f, 1}, dark_page, {}, {}},
      {"on a dark highlight of a dark page", dark_text, dark_page, LinearRgb{0.05f, 0, 0},
       linear_srgb_to_oklab(0.05f, 0, 0).l + 0.4f},
  };
  for (const Case& c : cases) {
    const LinearRgba adjusted = contrast_adjusted(c.colour, c.background, c.backdrop);
    if (!c.lightness) {
      EXPECT_EQ(adjusted, c.colour) << c.name;
      continue;
    }
    const OkLab before = linear_srgb_to_oklab(c.colour.r, c.colour.g, c.colour.b);
    const OkLab after = linear_srgb_to_oklab(adjusted.r, adjusted.g, adjusted.b);
    EXPECT_NEAR(after.l, *c.lightness, 0.002f) << c.name;
    EXPECT_NEAR(after.a, before.a, 0.002f) << c.name;
    EXPECT_NEAR(after.b, before.b, 0.002f) << c.name;
    EXPECT_EQ(adjusted.a, c.colour.a) << c.name;
  }
}

TEST(ColourGlyphs, ShrinkIntoTheLineBox) {
  struct Case {
    const char* name;
    float x, y, width, height, line_top, line_bottom;
    Rectangle drawn;
  };
  const Case cases[] = {
      {"fits: unchanged", 10, 4, 20, 18, 0, 24, {10, 4, 30, 22}},
      {"twice the line height: half size, centred", 10, -4, 40, 48, 0, 24, {20, 0, 40, 24}},
      {"hanging below the line: moved up", 10, 10, 20, 18, 0, 24, {10, 6, 30, 24}},
      {"above the line: moved down", 10, -6, 20, 18, 0, 24, {10, 0, 30, 18}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fit_colour_glyph(c.x, c.y, c.width, c.height, c.line_top, c.line_bottom), c.drawn) << c.name;
  }
}

TEST(PathMasks, GlowOfWidthOneBlursByThreeBoxesOfThree) {
  EXPECT_EQ(glow_radius(1, 1), 1u);
  EXPECT_EQ(glow_radius(5, 1), 3u);
  EXPECT_EQ(glow_radius(0.1f, 1), 1u);
  // One full pixel spreads over 7 × 7: per axis the kernel 1 3 6 7 6 3 1 over 27.
  const std::vector<std::uint8_t> glow = glow_mask({255}, 1, 1, 1);
  ASSERT_EQ(glow.size(), 49u);
  const int weights[] = {1, 3, 6, 7, 6, 3, 1};
  for (int y = 0; y < 7; ++y) {
    for (int x = 0; x < 7; ++x) {
      const auto expected = static_cast<int>(std::round(255.0 * weights[x] * weights[y] / 729.0));
      EXPECT_EQ(glow[y * 7 + x], expected) << x << "," << y;
    }
  }
  // The glow's mask is padded by 3r on every side and placed 3r up and left of the fill's.
  const PathKeyView fill{.data = "M0 0H4V4H0Z", .kind = PathKind::Fill, .width = 0, .scale = 1};
  PathKeyView glow_key = fill;
  glow_key.kind = PathKind::Glow;
  glow_key.width = 1;
  const auto fill_box = path_box(fill), glow_box = path_box(glow_key);
  ASSERT_TRUE(fill_box && glow_box);
  EXPECT_EQ(*glow_box, (PathBox{fill_box->left - 3, fill_box->top - 3, fill_box->width + 6, fill_box->height + 6}));
}

TEST(PathMasks, FillsAndStrokesCoverTheirPixels) {
  // A 4 × 4 square at scale 2 fills 8 × 8 pixels exactly; a stroke of width 1 covers a band around it.
  const PathKeyView fill{.data = "M1 1H5V5H1Z", .kind = PathKind::Fill, .width = 0, .scale = 2};
  const auto box = path_box(fill);
  ASSERT_TRUE(box);
  EXPECT_EQ(*box, (PathBox{1, 1, 10, 10}));
  const AtlasImage mask = rasterize_path(fill, *box);
  ASSERT_EQ(mask.pixels.size(), 100u);
  auto at = [&](const AtlasImage& image, int x, int y) { return image.pixels[y * image.width + x]; };
  EXPECT_EQ(at(mask, 0, 0), 0);
  EXPECT_EQ(at(mask, 1, 1), 255);  // pixel (2, 2), inside
  EXPECT_EQ(at(mask, 8, 8), 255);  // pixel (9, 9), the last inside
  EXPECT_EQ(at(mask, 9, 9), 0);
  // A quarter-pixel phase moves coverage across the edge.
  PathKeyView shifted = fill;
  shifted.subpixel_x = 2;
  const AtlasImage half = rasterize_path(shifted, *path_box(shifted));
  EXPECT_EQ(half.left, 1);
  EXPECT_NEAR(at(half, 1, 4), 128, 2);

  const PathKeyView stroke{.data = "M1 1H5V5H1Z", .kind = PathKind::Stroke, .width = 1, .scale = 2};
  const auto stroke_box = path_box(stroke);
  ASSERT_TRUE(stroke_box);
  const AtlasImage band = rasterize_path(stroke, *stroke_box);
  const int inside = static_cast<int>(2 - stroke_box->left + 3);  // pixel 5: well inside the square
  EXPECT_EQ(at(band, inside, inside), 0);
  EXPECT_EQ(at(band, static_cast<int>(2 - stroke_box->left), static_cast<int>(4 - stroke_box->top)), 255);
  // Path data that draws nothing is an empty image.
  for (const char* data : {"", "M3 3", "M0 0L", "!"}) {
    const PathKeyView nothing{.data = data, .kind = PathKind::Fill, .width = 0, .scale = 1};
    const auto nothing_box = path_box(nothing);
    EXPECT_TRUE(!nothing_box || rasterize_path(nothing, *nothing_box).content == AtlasContent::Empty) << data;
  }
}

}  // namespace atlas_test
}  // namespace
}  // namespace draw
