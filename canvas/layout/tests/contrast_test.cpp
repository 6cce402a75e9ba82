#include <gtest/gtest.h>

#include <cmath>

#include "canvas/layout/contrast.hpp"

namespace {
namespace contrast_test {

using namespace canvas;

float lightness(draw::LinearRgba c) { return draw::linear_srgb_to_oklab(c.r, c.g, c.b).l; }
draw::LinearRgba grey_of_lightness(float l) {
  const draw::LinearRgb g = draw::oklab_to_linear_srgb(l, 0, 0);
  return {g.r, g.g, g.b, 1};
}

TEST(Contrast, PageWithoutColourLeavesThemeAlone) {
  const ThemeColors light{{1, 1, 1, 1}, {0, 0, 0, 1}};
  const ThemeColors dark{{0.02f, 0.02f, 0.03f, 1}, {0.8f, 0.8f, 0.8f, 1}};
  EXPECT_EQ(contrast_theme_colors(light, std::nullopt), light);
  EXPECT_EQ(contrast_theme_colors(dark, std::nullopt), dark);
}

TEST(Contrast, LightThemeShowsThePageColourItself) {
  const ThemeColors light{{1, 1, 1, 1}, {0, 0, 0, 1}};
  const std::uint32_t page = 255 | 242 << 8 | 204 << 16;
  const ThemeColors out = contrast_theme_colors(light, page);
  EXPECT_EQ(draw::pack_srgb8(out.page.r, out.page.g, out.page.b), page);
  EXPECT_EQ(out.ink, light.ink);
}

TEST(Contrast, LightnessMirrorsOntoTheReferenceSide) {
  const struct {
    float reference;
    float colour;
    float expected;
  } cases[] = {
      {0.5f, 0.8f, 0.3f},  // 0.5 counts as light: the colour's darkness is subtracted
      {0.2f, 0.9f, 0.3f},  // dark: added
      {1.0f, 0.0f, 0.0f},  // black on white stays black
      {0.0f, 0.0f, 1.0f},  // and becomes white on black
  };
  for (const auto& c : cases) {
    const draw::LinearRgba out = contrast_color(grey_of_lightness(c.reference), grey_of_lightness(c.colour));
    EXPECT_NEAR(lightness(out), c.expected, 2e-3) << c.reference << " " << c.colour;
  }
  draw::LinearRgba translucent = draw::srgb8_to_linear(20, 80, 200);
  translucent.a = 0.25f;
  EXPECT_EQ(contrast_color({1, 1, 1, 1}, translucent).a, 0.25f);
}

TEST(Contrast, DarkThemeKeepsTheHue) {
  const ThemeColors dark{grey_of_lightness(0.2f), {0.8f, 0.8f, 0.8f, 1}};
  const std::uint32_t page = 255 | 242 << 8 | 204 << 16;
  const draw::LinearRgba original = colorref_to_linear(page);
  const draw::LinearRgba out = contrast_theme_colors(dark, page).page;
  EXPECT_NEAR(lightness(out), 0.2f + (1 - lightness(original)), 2e-3);
  EXPECT_NEAR(draw::linear_to_hue(out.r, out.g, out.b), draw::linear_to_hue(original.r, original.g, original.b), 4);
}

TEST(Pens, FifteenPresetsInOrder) {
  const draw::LinearRgba accent = draw::hsl_to_linear(210, 0.8f, 0.5f);
  const auto pens = default_pens({accent.r, accent.g, accent.b});
  ASSERT_TRUE(pens[0].color);
  const std::uint32_t c = *pens[0].color;
  const draw::Hsl hsl = draw::encoded_to_hsl(draw::packed_red(c) / 255.0f, draw::packed_green(c) / 255.0f,
                                             draw::packed_blue(c) / 255.0f);
  EXPECT_NEAR(hsl.hue, 210, 1.5);
  EXPECT_NEAR(hsl.saturation, 0.6, 0.01);
  EXPECT_NEAR(hsl.lightness, 0.45, 0.005);
  EXPECT_EQ(pens[1], (PenPreset{std::nullopt, 35, false}));
  EXPECT_EQ(pens[2], (PenPreset{0x241CED, 35, false}));
  EXPECT_EQ(pens[6], (PenPreset{0x00FFFF, 70, true}));
  EXPECT_EQ(pens[8], (PenPreset{std::nullopt, 50, false}));
  EXPECT_EQ(pens[14], (PenPreset{0xFF00FF, 70, true}));
  int highlighters = 0;
  for (const PenPreset& p : pens) highlighters += p.highlighter;
  EXPECT_EQ(highlighters, 4);
}

TEST(TagArt, TableGenericAndTicked) {
  const auto& generic = tag_art(tag_code(0xFFFF, false, true));
  ASSERT_EQ(generic.size(), 1u);
  EXPECT_NE(generic[0].find("#8fb4e3"), std::string::npos);
  EXPECT_EQ(&tag_art(tag_code(static_cast<std::uint16_t>(tag_art_shapes()), false, false)), &generic);
  // Ticked custom tags show the ticked picture; a built-in code (bit 0) keeps the normal one.
  EXPECT_NE(tag_art(tag_code(1, true, false)), tag_art(tag_code(1, false, false)));
  EXPECT_EQ(&tag_art(tag_code(1, true, true)), &tag_art(tag_code(1, false, false)));
  // The same list for every caller.
  EXPECT_EQ(&tag_art(tag_code(13, false, false)), &tag_art(tag_code(13, false, true)));
}

TEST(TagArt, CustomArtByLabelAndShape) {
  const std::vector<CustomTagArt> custom = {
      {"Idea", 5, {"idea normal"}, {"idea completed"}},
      {"Idea", 7, {"idea seven"}, {"idea seven completed"}},
      {"Idea", 5, {"second idea"}, {"second idea completed"}},
      {"Call back", 0xFFFF, {"call"}, {"call completed"}},
  };
  struct Case {
    const char* name;
    std::string_view label;
    std::uint32_t code;
    const std::vector<std::string>* art;
  };
  const Case cases[] = {
      {"label and shape match: the first of two", "Idea", tag_code(5, false, false), &custom[0].normal},
      {"completed", "Idea", tag_code(5, true, false), &custom[0].completed},
      {"another shape of the label", "Idea", tag_code(7, false, false), &custom[1].normal},
      {"a shape past the built-in table", "Call back", tag_code(0xFFFF, true, false), &custom[3].completed},
      {"shape differs", "Idea", tag_code(6, false, false), &tag_art(tag_code(6, false, false))},
      {"label differs in case", "idea", tag_code(5, false, false), &tag_art(tag_code(5, false, false))},
      {"label is a prefix", "Ide", tag_code(5, true, false), &tag_art(tag_code(5, true, false))},
      {"label is longer", "Idea ", tag_code(5, false, false), &tag_art(tag_code(5, false, false))},
      {"a built-in tag never looks", "Idea", tag_code(5, false, true), &tag_art(tag_code(5, false, true))},
      {"other low bits are not built in", "Idea", (5u << 16) | 2u, &custom[0].normal},
      {"no match past the table is generic", "Other", tag_code(0xFFFF, false, false), &tag_art(0xFFFF0000u)},
  };
  for (const Case& c : cases) EXPECT_EQ(&tag_art_for(custom, c.label, c.code), c.art) << c.name;
  EXPECT_EQ(&tag_art_for({}, "Idea", tag_code(5, false, false)), &tag_art(tag_code(5, false, false)));
}

TEST(RuleLineColor, MirroredOntoThePageWithFullAlpha) {
  // Black stays black on white and turns white on black; the hue is kept.
  const draw::LinearRgba on_white = rule_line_color(0x000000, {1, 1, 1, 1});
  EXPECT_NEAR(on_white.r, 0, 1e-4f);
  EXPECT_EQ(on_white.a, 1);
  const draw::LinearRgba on_black = rule_line_color(0x000000, {0, 0, 0, 0.5f});
  EXPECT_NEAR(on_black.g, 1, 1e-3f);
  EXPECT_EQ(on_black.a, 1);
  EXPECT_EQ(rule_line_color(0xF3CFA2, {1, 1, 1, 1}), contrast_color({1, 1, 1, 1}, colorref_to_linear(0xF3CFA2)));
}

}  // namespace contrast_test
}  // namespace
