// Text, icons and paths drawn through the atlas in whole frames: what reaches the cache and the
// vertices, reference images, the atlas's reset and growth, and bad input.
#include <gtest/gtest.h>

#include <limits>
#include <set>

#include "draw/render/atlas_primitives.hpp"
#include "draw/render/icon/builtin_icons.hpp"
#include "draw/font/tests/shaped_text.hpp"
#include "draw/render/tests/test_renderer.hpp"

namespace draw {
namespace {
namespace atlas_frames_test {

using testing::draw_frame;
using testing::shape_line;
using testing::source_of;
using testing::test_renderer;
using testing::TestRun;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr std::size_t kAllowedPixels = 12;
constexpr LinearRgba kInk{0.01f, 0.01f, 0.02f, 1};
constexpr LinearRgba kWhite{1, 1, 1, 1};

RenderLayer layer_of(std::vector<RenderPrimitive> primitives, float scale = 1) {
  RenderLayer layer;
  layer.primitives = std::move(primitives);
  layer.scale = scale;
  return layer;
}

primitive::Text text_of(std::vector<TestRun> runs, LinearRgba colour = kInk, Point origin = {}) {
  return primitive::Text{source_of(std::move(runs)), origin, colour, std::nullopt};
}

// Starts from an empty 2048 atlas, as after the renderer's creation.
void fresh_atlas() {
  Renderer& renderer = test_renderer();
  if (renderer.gpu.atlas.width() != kAtlasInitialSize) recreate_atlas(renderer.gpu, kAtlasInitialSize);
  reset_atlas(renderer);
}

::testing::AssertionResult drawn_like(const std::string& name, const std::vector<RenderLayer>& layers,
                                      TargetSize size, ClearColor clear = {1, 1, 1, 1}) {
  const auto drawn = draw_frame(layers, size, clear);
  if (!drawn.result) return ::testing::AssertionFailure() << "the frame failed: " << drawn.result.error();
  return testing::matches_reference(name, drawn.image, kAllowedPixels, "render");
}

std::size_t cached_glyphs() {
  std::size_t count = 0;
  for (const auto& [key, entry] : test_renderer().atlas_cache.entries) count += std::holds_alternative<GlyphKey>(key);
  return count;
}

// ---- What reaches the cache and the vertices -------------------------------------------------------

TEST(AtlasText, GlyphsAtTwoPhasesAreTwoEntries) {
  fresh_atlas();
  TestRun run = shape_line(testing::kLatinFont, 0, "l", 16, 0, 20);
  ASSERT_EQ(run.glyphs.size(), 1u);
  TestRun second = run;
  run.glyphs[0].x = 10.1f;
  second.glyphs[0].x = 10.2f;
  const RenderLayer layer = layer_of({text_of({run, second})});
  ASSERT_TRUE(draw_frame(std::span(&layer, 1), {64, 32}).result);
  std::vector<std::uint8_t> phases;
  for (const auto& [key, entry] : test_renderer().atlas_cache.entries) {
    if (const auto* glyph = std::get_if<GlyphKey>(&key)) phases.push_back(glyph->subpixel_x);
  }
  std::sort(phases.begin(), phases.end());
  EXPECT_EQ(phases, (std::vector<std::uint8_t>{0, 1}));
}

TEST(AtlasText, EqualLuminancesShareAnEntry) {
  fresh_atlas();
  TestRun red = shape_line(testing::kLatinFont, 0, "a", 16, 4, 20);
  TestRun green = red, grey = red;
  red.own_colour = LinearRgba{0.5f, 0, 0, 1};
  green.own_colour = LinearRgba{0, 0.5f * 0.2126f / 0.7152f, 0, 1};
  grey.own_colour = LinearRgba{0.9f, 0.9f, 0.9f, 1};
  const RenderLayer layer = layer_of({text_of({red, green, grey})});
  ASSERT_TRUE(draw_frame(std::span(&layer, 1), {64, 32}).result);
  EXPECT_EQ(cached_glyphs(), 2u);
  EXPECT_EQ(test_renderer().frame.vertices.list.size(), 18u);
}

TEST(AtlasText, ASpaceIsCachedEmptyAndDrawsNothing) {
  fresh_atlas();
  const RenderLayer layer = layer_of({text_of({shape_line(testing::kLatinFont, 0, " ", 16, 4, 20)})});
  for (int frame = 0; frame < 2; ++frame) {
    ASSERT_TRUE(draw_frame(std::span(&layer, 1), {64, 32}).result);
    ASSERT_EQ(test_renderer().atlas_cache.entries.size(), 1u);
    EXPECT_EQ(test_renderer().atlas_cache.entries.begin()->second.content, AtlasContent::Empty);
    EXPECT_TRUE(test_renderer().frame.vertices.list.empty());
  }
  // Nothing was placed on the shelf.
  EXPECT_EQ(test_renderer().shelf, AtlasShelf{});
}

TEST(AtlasText, AResetEmptiesTheCacheWithTheShelf) {
  fresh_atlas();
  const primitive::Path square{primitive::PathStyle::Fill, 0, "M0 0H4V4Z", {30, 4}, kInk, kInk};
  const RenderLayer layer = layer_of({text_of({shape_line(testing::kLatinFont, 0, "ab", 16, 4, 20)}), square});
  ASSERT_TRUE(draw_frame(std::span(&layer, 1), {64, 32}).result);
  EXPECT_EQ(test_renderer().atlas_cache.entries.size(), 3u);
  EXPECT_NE(test_renderer().shelf, AtlasShelf{});
  reset_atlas(test_renderer());
  EXPECT_TRUE(test_renderer().atlas_cache.entries.empty());
  EXPECT_EQ(test_renderer().shelf, (AtlasShelf{1, 0, 1}));
  // The next frame rasterizes everything again and places it right of the white texel.
  ASSERT_TRUE(draw_frame(std::span(&layer, 1), {64, 32}).result);
  EXPECT_EQ(test_renderer().atlas_cache.entries.size(), 3u);
  const auto& vertices = test_renderer().frame.vertices.list;
  ASSERT_FALSE(vertices.empty());
  EXPECT_FLOAT_EQ(vertices[0].uv[0], 1.0f / static_cast<float>(kAtlasInitialSize));
}

TEST(AtlasText, DecorationsAreAtLeastOnePixelThick) {
  fresh_atlas();
  TestRun run;
  run.font = testing::font_file(testing::kLatinFont);
  run.size = 16;
  run.height = 20;
  run.decorations = {{std::nullopt, 2, 10, 30, 0.3f}, {LinearRgba{0, 0, 1, 1}, 2, 14, 30, 2.5f}};
  const RenderLayer layer = layer_of({text_of({run}, kInk, {1, 1})});
  ASSERT_TRUE(draw_frame(std::span(&layer, 1), {64, 32}).result);
  const auto& list = test_renderer().frame.vertices.list;
  ASSERT_EQ(list.size(), 12u);
  auto height_of = [&](std::size_t first) { return list[first + 1].local[1] - list[first].local[1]; };
  EXPECT_FLOAT_EQ(height_of(0), 1);
  EXPECT_FLOAT_EQ(height_of(6), 2.5f);
  EXPECT_EQ(list[0].color, (std::array<float, 4>{kInk.r, kInk.g, kInk.b, kInk.a}));
  EXPECT_EQ(list[6].color, (std::array<float, 4>{0, 0, 1, 1}));
}

TEST(AtlasText, BoundsGiveTheTextAScissorOfItsOwn) {
  fresh_atlas();
  primitive::Text clipped = text_of({shape_line(testing::kLatinFont, 0, "Ab", 16, 0, 20)});
  clipped.bounds = Rectangle{2.5f, 0, 12, 40};
  const RenderLayer layer = layer_of({primitive::Rect{{0, 0, 4, 4}, kInk}, clipped});
  ASSERT_TRUE(draw_frame(std::span(&layer, 1), {64, 32}).result);
  const auto& calls = test_renderer().frame.draw_list;
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(std::tuple(calls[1].scissor_x, calls[1].scissor_y, calls[1].scissor_width, calls[1].scissor_height),
            std::tuple(2u, 0u, 10u, 32u));
  // Bounds off the target skip the text.
  clipped.bounds = Rectangle{70, 0, 80, 10};
  const RenderLayer off = layer_of({clipped});
  ASSERT_TRUE(draw_frame(std::span(&off, 1), {64, 32}).result);
  EXPECT_TRUE(test_renderer().frame.vertices.list.empty());
}

TEST(AtlasText, ATooLargeGlyphIsDrawnStretchedAndCountedOnce) {
  // Larger than the largest atlas the frame may grow to: drawn from a smaller rasterization, the frame
  // drawn, and the glyph counted once however often it shows.
  fresh_atlas();
  const std::uint32_t max_atlas = std::min(max_texture_dimension(test_renderer().gpu), kMaxAtlasSize);
  const float huge = static_cast<float>(max_atlas) + 1000;
  // The first I's stem, in the middle of its advance of about a quarter of the size, covers the target.
  TestRun run = shape_line(testing::kLatinFont, 0, "II", huge, 48 - 0.13f * huge, 3000);
  const RenderLayer layer = layer_of({text_of({run}), primitive::Rect{{0, 0, 8, 8}, LinearRgba{1, 0, 0, 1}}});
  const auto drawn = draw_frame(std::span(&layer, 1), {96, 96});
  ASSERT_TRUE(drawn.result) << drawn.result.error();
  EXPECT_EQ(drawn.result->glyphs_scaled_down, 1u);
  EXPECT_EQ(drawn.result->tiles_left_out, 0u);
  EXPECT_EQ(test_renderer().gpu.atlas.width(), kAtlasInitialSize);  // no growth needed for it
  EXPECT_LT(testing::pixel(drawn.image, 48, 48)[0], 40);
  EXPECT_LT(testing::pixel(drawn.image, 90, 90)[0], 40);
  EXPECT_EQ(testing::pixel(drawn.image, 4, 4), (std::array<std::uint8_t, 4>{255, 0, 0, 255}));
}

TEST(AtlasText, AGlyphImageLargerThanTheLargestAtlasIsStretchedToo) {
  // Within the size limit, but the emoji's bitmap scaled to 2040 pixels would be about 2,500 wide: with
  // 2048 as the largest atlas it is rasterized at half the size and drawn twice as large.
  fresh_atlas();
  Renderer& renderer = test_renderer();
  FrameState& frame = renderer.frame;
  frame.vertices.list.clear();
  frame.vertices.width = frame.vertices.height = 64;
  frame.vertices.white_uv = white_texel_uv(renderer.gpu.atlas.width());
  frame.oversized.clear();
  TestRun emoji = shape_line(testing::kEmojiFont, 0, "🌍", 2040, 0, 1800);
  emoji.top = 0;
  emoji.height = 4000;
  const RenderLayer layer = layer_of({});
  const LayerState state{layer, {0, 0, 64, 64}, kAtlasInitialSize};
  ASSERT_TRUE(draw_text(renderer, state, text_of({emoji})));
  ASSERT_EQ(frame.vertices.list.size(), 6u);
  ASSERT_EQ(frame.oversized.size(), 1u);
  const auto& [key, entry] = *renderer.atlas_cache.entries.begin();
  EXPECT_EQ(std::get<GlyphKey>(key).pixel_size, 1020);
  const float drawn_width = frame.vertices.list[5].local[0] - frame.vertices.list[0].local[0];
  EXPECT_FLOAT_EQ(drawn_width, static_cast<float>(entry.width) * 2);
}

TEST(AtlasFrame, PathsAndIconsLargerThanAnyAtlasAreLeftOut) {
  fresh_atlas();
  const std::uint32_t max_atlas = std::min(max_texture_dimension(test_renderer().gpu), kMaxAtlasSize);
  const float beyond = static_cast<float>(max_atlas);
  const std::string square = "M0 0H" + std::to_string(beyond) + "V10H0Z";
  const RenderLayer layer = layer_of({
      primitive::Path{primitive::PathStyle::Fill, 0, square, {0, 0}, kInk, kInk},
      primitive::Path{primitive::PathStyle::Fill, 0, square, {0, 0}, kInk, kInk},
      primitive::Icon{{}, {std::string(icons::kStar)}, {0, 0}, kInk, beyond},
      primitive::Rect{{0, 0, 8, 8}, kInk},
  });
  const auto drawn = draw_frame(std::span(&layer, 1), {32, 32});
  ASSERT_TRUE(drawn.result) << drawn.result.error();
  EXPECT_EQ(*drawn.result, (FrameReport{.pictures_left_out = 0, .glyphs_scaled_down = 0, .tiles_left_out = 2}));
  EXPECT_EQ(test_renderer().frame.vertices.list.size(), 6u);
}

TEST(AtlasFrame, AnOverflowingFrameIsBuiltAgainAfterAResetThenAfterDoubling) {
  // Sixty CJK glyphs of 300 pixels need more than a 2048 atlas (it holds about 49): the first attempt
  // overflows the atlas other frames filled, the second an empty one, the third draws in a 4096 atlas.
  fresh_atlas();
  const RenderLayer small = layer_of({text_of({shape_line(testing::kLatinFont, 0, "abc", 16, 2, 20)})});
  ASSERT_TRUE(draw_frame(std::span(&small, 1), {64, 32}).result);
  std::string line;
  for (char32_t c = U'一'; c < U'一' + 60; ++c) {
    line += static_cast<char>(0xe0 | (c >> 12));
    line += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
    line += static_cast<char>(0x80 | (c & 0x3f));
  }
  const TestRun run = shape_line(testing::kCjkFont, 0, line, 300, -250, 260);
  std::set<std::uint32_t> distinct;
  for (const PlacedGlyph& glyph : run.glyphs) distinct.insert(glyph.id);
  ASSERT_GT(distinct.size(), 55u);
  // The same glyphs small above them: the frame's glyphs of both sizes sit in the regrown atlas.
  const RenderLayer big =
      layer_of({text_of({run, shape_line(testing::kCjkFont, 0, line.substr(0, 30), 20, 4, 24)})});
  EXPECT_TRUE(drawn_like("atlas_regrown", {big}, {256, 160}));
  EXPECT_EQ(test_renderer().gpu.atlas.width(), 2 * kAtlasInitialSize);
  EXPECT_EQ(cached_glyphs(), distinct.size() + 10);  // the first small frame's glyphs went with the reset
  fresh_atlas();
}

// ---- Reference images --------------------------------------------------------------------------------

TEST(AtlasImages, ThreeScripts) {
  fresh_atlas();
  EXPECT_TRUE(drawn_like("text_scripts",
                         {layer_of({text_of({shape_line(testing::kLatinFont, 0, "Quillmere draws text", 18, 6, 26),
                                             shape_line(testing::kArabicFont, 0, "مرحبا بالعالم", 22, 60, 62),
                                             shape_line(testing::kCjkFont, 0, "你好，世界。", 20, 6, 96)})})},
                         {200, 108}));
}

TEST(AtlasImages, SyntheticStyles) {
  // Regular, emboldened by a 24th of the size, skewed by 12 degrees, and both.
  fresh_atlas();
  TestRun regular = shape_line(testing::kLatinFont, 0, "Regular", 16, 4, 20);
  TestRun bold = shape_line(testing::kLatinFont, 0, "Bold", 16, 80, 20);
  bold.bold = true;
  TestRun italic = shape_line(testing::kLatinFont, 0, "Italic", 16, 4, 44);
  italic.italic = true;
  italic.skew = 12;
  TestRun both = shape_line(testing::kLatinFont, 0, "Both", 16, 80, 44);
  both.bold = both.italic = true;
  both.skew = 12;
  // A skew without italic is not drawn.
  TestRun upright = shape_line(testing::kLatinFont, 0, "Upright", 16, 4, 68);
  upright.skew = 30;
  EXPECT_TRUE(drawn_like("text_styles", {layer_of({text_of({regular, bold, italic, both, upright})})}, {128, 76}));
}

TEST(AtlasImages, QuarterPixelPhases) {
  // One stem at sixteen pen positions a quarter pixel apart, at two sizes: each shifts by its phase.
  fresh_atlas();
  TestRun stems = shape_line(testing::kLatinFont, 0, "l", 14, 0, 16);
  TestRun lower = shape_line(testing::kLatinFont, 0, "l", 9, 0, 34);
  const PlacedGlyph first = stems.glyphs[0], low = lower.glyphs[0];
  stems.glyphs.clear();
  lower.glyphs.clear();
  for (int i = 0; i < 16; ++i) {
    stems.glyphs.push_back({first.id, 4 + 6.25f * static_cast<float>(i), first.y});
    lower.glyphs.push_back({low.id, 4 + 6.25f * static_cast<float>(i), low.y});
  }
  EXPECT_TRUE(drawn_like("text_phases", {layer_of({text_of({stems, lower})})}, {108, 40}));
}

TEST(AtlasImages, DarkOnLightAndLightOnDark) {
  fresh_atlas();
  TestRun dark = shape_line(testing::kLatinFont, 0, "Ink on paper", 15, 6, 20);
  TestRun light = shape_line(testing::kLatinFont, 0, "Paper on ink", 15, 6, 50);
  dark.own_colour = LinearRgba{0, 0, 0, 1};
  light.own_colour = LinearRgba{1, 1, 1, 1};
  EXPECT_TRUE(drawn_like("text_luminance",
                         {layer_of({primitive::Rect{{0, 30, 120, 60}, LinearRgba{0, 0, 0, 1}},
                                    text_of({dark, light})})},
                         {120, 60}));
}

TEST(AtlasImages, ContrastOnADarkPage) {
  // Dark automatic text on a dark page is lightened; on a light highlight it keeps its colour; the
  // primitive's own colour is never adjusted.
  fresh_atlas();
  const LinearRgba page{0.008f, 0.009f, 0.012f, 1};
  TestRun lightened = shape_line(testing::kLatinFont, 0, "lightened", 15, 6, 20);
  lightened.own_colour = LinearRgba{0.02f, 0.03f, 0.1f, 1};
  TestRun kept = shape_line(testing::kLatinFont, 0, "kept", 15, 6, 46);
  kept.own_colour = lightened.own_colour;
  kept.backdrop = LinearRgb{1, 0.85f, 0.2f};
  TestRun plain = shape_line(testing::kLatinFont, 0, "primitive", 15, 60, 46);
  RenderLayer layer = layer_of({primitive::Rect{{0, 0, 120, 60}, page},
                                primitive::Rect{{4, 30, 40, 52}, LinearRgba{1, 0.85f, 0.2f, 1}},
                                text_of({lightened, kept}), text_of({plain}, LinearRgba{0.02f, 0.03f, 0.1f, 1})});
  layer.background = page;
  EXPECT_TRUE(drawn_like("text_contrast", {layer}, {120, 60}));
}

TEST(AtlasImages, ColourEmoji) {
  // Colour bitmap glyphs from a strike of 109 pixels, scaled to 20 and shrunk into the Latin line box
  // of about 23, drawn in their own colours beside the text.
  fresh_atlas();
  TestRun words = shape_line(testing::kLatinFont, 0, "Tea", 20, 4, 28);
  TestRun emoji = shape_line(testing::kEmojiFont, 0, "🍵🌍", 20, 44, 28);
  emoji.top = words.top;
  emoji.height = words.height;
  EXPECT_TRUE(drawn_like("text_emoji", {layer_of({text_of({words, emoji})})}, {100, 40}));
}

TEST(AtlasImages, ColourLayers) {
  // The sans font given colour layers for its "O": the "O" in palette 0's red under an "o" in the
  // foreground (grey) and a blue stroke "|"; other glyphs stay masks in the text's colour.
  fresh_atlas();
  TestRun letters = shape_line(testing::kLatinFont, 0, "Oo|", 40, 4, 40);
  ASSERT_EQ(letters.glyphs.size(), 3u);
  const auto big_o = static_cast<std::uint16_t>(letters.glyphs[0].id);
  const auto small_o = static_cast<std::uint16_t>(letters.glyphs[1].id);
  const auto bar = static_cast<std::uint16_t>(letters.glyphs[2].id);
  auto font = std::make_shared<testing::BytesFont>(
      testing::with_colour_layers(testing::file_bytes(testing::kLatinFont), big_o,
                                  {{big_o, 0}, {small_o, 0xffff}, {bar, 1}}, {{40, 40, 220, 255}, {220, 80, 20, 255}}),
      0xc0102);
  letters.font = font;
  EXPECT_TRUE(drawn_like("text_colour_layers", {layer_of({text_of({letters}, LinearRgba{0, 0.3f, 0, 1})})}, {96, 52}));
  std::size_t colour = 0;
  for (const auto& [key, entry] : test_renderer().atlas_cache.entries) colour += entry.content == AtlasContent::Colour;
  EXPECT_EQ(colour, 1u);
}

TEST(AtlasImages, IconsRecolouredByClass) {
  // The same icons with the authored colours, with a theme's classes, and at twice the scale.
  fresh_atlas();
  const std::vector<std::string> to_do = {std::string(icons::kToDoBox), std::string(icons::kCheckMark)};
  const IconPalette theme{LinearRgb{0.6f, 0.05f, 0.4f}, LinearRgb{0.1f, 0.5f, 0.9f}, LinearRgb{0.9f, 0.3f, 0}};
  EXPECT_TRUE(drawn_like("atlas_icons",
                         {layer_of({primitive::Icon{{}, to_do, {2, 2}, kInk, 16},
                                    primitive::Icon{{}, {std::string(icons::kStar)}, {20, 2}, kInk, 16},
                                    primitive::Icon{theme, to_do, {38, 2}, kInk, 16},
                                    primitive::Icon{theme, {std::string(icons::kStar)}, {56, 2}, kInk, 16},
                                    primitive::Icon{theme, to_do, {2, 20}, {0, 0, 0, 0.5f}, 16}},
                                   2)},
                         {150, 80}));
}

TEST(AtlasImages, PathsFillStrokeGlowAndErase) {
  fresh_atlas();
  using primitive::PathStyle;
  const std::string heart = "M10 6C10 2 4 2 4 7C4 11 10 14 10 16C10 14 16 11 16 7C16 2 10 2 10 6Z";
  const std::string wave = "M2 10Q6 2 10 10T18 10";
  const LinearRgba blue{0.05f, 0.2f, 0.7f, 1}, red{0.8f, 0.05f, 0.05f, 1}, yellow{1, 0.8f, 0.05f, 1};
  EXPECT_TRUE(drawn_like(
      "atlas_paths",
      {layer_of({primitive::Path{PathStyle::Fill, 0, heart, {0, 0}, red, yellow},
                 primitive::Path{PathStyle::Stroke, 1.5f, wave, {20, 0}, blue, blue},
                 primitive::Path{PathStyle::Glow, 2, heart, {40, 0}, yellow, yellow},
                 primitive::Path{PathStyle::Fill, 0, heart, {40, 0}, red, red},
                 primitive::Rect{{60, 2, 80, 18}, blue},
                 primitive::Path{PathStyle::Erase, 0, heart, {60.25f, 0}, kWhite, kWhite}},
                2)},
      {164, 40}, {1, 1, 1, 1}));
}

// ---- Bad input -----------------------------------------------------------------------------------------

TEST(AtlasText, RefusesBadFontsGlyphsAndNumbers) {
  const std::vector<std::uint8_t> latin = testing::file_bytes(testing::kLatinFont);
  ASSERT_GT(latin.size(), 4000u);
  auto with_font = [](std::vector<std::uint8_t> bytes, std::uint64_t identity) {
    TestRun run = shape_line(testing::kLatinFont, 0, "Ab", 16, 2, 20);
    run.font = std::make_shared<testing::BytesFont>(std::move(bytes), identity);
    return run;
  };
  TestRun good = shape_line(testing::kLatinFont, 0, "Ab", 16, 2, 20);
  auto spoiled = [&](auto spoil) {
    TestRun run = good;
    spoil(run);
    return run;
  };
  struct Case {
    const char* name;
    TestRun run;
    Point origin;
    RenderErrorKind error;
  };
  const Case cases[] = {
      {"bytes that are no font", with_font(std::vector<std::uint8_t>(3000, 0x5a), 0xbad1), {0, 0},
       RenderErrorKind::UnreadableFont},
      {"no bytes", with_font({}, 0xbad2), {0, 0}, RenderErrorKind::UnreadableFont},
      {"a font cut after its tables' directory",
       with_font(std::vector<std::uint8_t>(latin.begin(), latin.begin() + 400), 0xbad3), {0, 0},
       RenderErrorKind::UnreadableFont},
      {"a font cut short",
       with_font(std::vector<std::uint8_t>(latin.begin(), latin.begin() + latin.size() / 3), 0xbad4), {0, 0},
       RenderErrorKind::UnreadableFont},
      {"a face index past the collection", spoiled([](TestRun& r) { r.face_index = 3; }), {0, 0},
       RenderErrorKind::UnreadableFont},
      {"a glyph id of 65536", spoiled([](TestRun& r) { r.glyphs[0].id = 65536; }), {0, 0},
       RenderErrorKind::UnsupportedGlyph},
      {"an origin of no number", good, {kNaN, 0}, RenderErrorKind::InvalidPrimitive},
      {"an infinite origin", good, {0, kInf}, RenderErrorKind::InvalidPrimitive},
      {"a glyph position of no number", spoiled([](TestRun& r) { r.glyphs[1].x = kNaN; }), {0, 0},
       RenderErrorKind::InvalidPrimitive},
      {"an infinite size", spoiled([](TestRun& r) { r.size = kInf; }), {0, 0}, RenderErrorKind::InvalidPrimitive},
      {"a line box of no number", spoiled([](TestRun& r) { r.height = kNaN; }), {0, 0},
       RenderErrorKind::InvalidPrimitive},
      {"a run colour of no number", spoiled([](TestRun& r) { r.own_colour = LinearRgba{kNaN, 0, 0, 1}; }), {0, 0},
       RenderErrorKind::InvalidPrimitive},
      {"a decoration of infinite width",
       spoiled([](TestRun& r) { r.decorations = {{std::nullopt, 0, 0, kInf, 1}}; }), {0, 0},
       RenderErrorKind::InvalidPrimitive},
  };
  for (const Case& c : cases) {
    fresh_atlas();
    const RenderLayer layer = layer_of({text_of({c.run}, kInk, c.origin)});
    const auto drawn = draw_frame(std::span(&layer, 1), {64, 32});
    ASSERT_FALSE(drawn.result) << c.name;
    EXPECT_EQ(drawn.result.error(), render_error(c.error)) << c.name;
  }
  // The renderer still draws the good font afterwards.
  const RenderLayer layer = layer_of({text_of({good})});
  EXPECT_TRUE(draw_frame(std::span(&layer, 1), {64, 32}).result);
}

TEST(AtlasFrame, RefusesBadIconsAndPaths) {
  using primitive::PathStyle;
  const std::string square = "M0 0H4V4H0Z";
  struct Case {
    const char* name;
    RenderPrimitive primitive;
  };
  const Case cases[] = {
      {"a stroke of no width", primitive::Path{PathStyle::Stroke, 0, square, {0, 0}, kInk, kInk}},
      {"a glow of negative width", primitive::Path{PathStyle::Glow, -1, square, {0, 0}, kInk, kInk}},
      {"a stroke of infinite width", primitive::Path{PathStyle::Stroke, kInf, square, {0, 0}, kInk, kInk}},
      {"a path at no number", primitive::Path{PathStyle::Fill, 0, square, {kNaN, 0}, kInk, kInk}},
      {"a path's bottom colour of no number",
       primitive::Path{PathStyle::Fill, 0, square, {0, 0}, kInk, {0, kNaN, 0, 1}}},
      {"an icon at no number", primitive::Icon{{}, {std::string(icons::kStar)}, {0, kNaN}, kInk, 16}},
      {"an icon of infinite size", primitive::Icon{{}, {std::string(icons::kStar)}, {0, 0}, kInk, kInf}},
      {"an icon colour of no number", primitive::Icon{{}, {std::string(icons::kStar)}, {0, 0}, {kNaN, 0, 0, 1}, 16}},
  };
  for (const Case& c : cases) {
    const RenderLayer layer = layer_of({c.primitive});
    const auto drawn = draw_frame(std::span(&layer, 1), {32, 32});
    ASSERT_FALSE(drawn.result) << c.name;
    EXPECT_EQ(drawn.result.error(), render_error(RenderErrorKind::InvalidPrimitive)) << c.name;
  }
  // Fills and erasures do not read the width; path data past what SVG path data can hold is cut there.
  const RenderLayer fine = layer_of({primitive::Path{PathStyle::Fill, kNaN, square, {0, 0}, kInk, kInk},
                                     primitive::Path{PathStyle::Erase, -1, square, {8, 0}, kInk, kInk},
                                     primitive::Path{PathStyle::Fill, 0, square + "\"/><x a=\"\x01", {16, 0}, kInk,
                                                     kInk}});
  const auto drawn = draw_frame(std::span(&fine, 1), {32, 32});
  ASSERT_TRUE(drawn.result) << drawn.result.error();
  EXPECT_EQ(test_renderer().frame.vertices.list.size(), 18u);
}

}  // namespace atlas_frames_test
}  // namespace
}  // namespace draw
