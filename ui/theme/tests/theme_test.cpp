#include "ui/theme/theme.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {
namespace theme_test {

using ui::Rgba;

struct Srgb {
  std::uint8_t r, g, b;
  float a = 1.0f;
};

Rgba srgb(Srgb c) {
  Rgba out = draw::srgb8_to_linear(c.r, c.g, c.b);
  out.a = c.a;
  return out;
}

constexpr Rgba kClear{0, 0, 0, 0};
constexpr Rgba kWhite{1, 1, 1, 1};
constexpr Rgba kBlack{0, 0, 0, 1};

// Every colour of both built-in themes, as their tables give them.
TEST(Themes, BuiltInColours) {
  struct Case {
    const char* field;
    Rgba ui::UiTheme::*member;
    Rgba dark;
    Rgba light;
  };
  const Case cases[] = {
      {"background", &ui::UiTheme::background, srgb({25, 27, 28}), srgb({252, 252, 253})},
      {"background_tone1", &ui::UiTheme::background_tone1, srgb({31, 34, 35}), srgb({244, 245, 247})},
      {"background_tone2", &ui::UiTheme::background_tone2, srgb({39, 42, 43}), srgb({235, 237, 240})},
      {"background_tone3", &ui::UiTheme::background_tone3, srgb({39, 42, 43}), srgb({235, 237, 240})},
      {"control_fill", &ui::UiTheme::control_fill, kClear, kClear},
      {"focus", &ui::UiTheme::focus, srgb({0, 121, 166}), srgb({0, 121, 166})},
      {"foreground", &ui::UiTheme::foreground, srgb({255, 255, 255}), srgb({0, 0, 6, 0.8f})},
      {"selection", &ui::UiTheme::selection, srgb({53, 132, 228, 0.3f}), srgb({53, 132, 228, 0.3f})},
      {"overlay", &ui::UiTheme::overlay, srgb({255, 255, 255, 0.1f}), srgb({0, 0, 6, 0.08f})},
      {"text", &ui::UiTheme::text, srgb({221, 222, 224}), srgb({31, 35, 40})},
      {"muted_text", &ui::UiTheme::muted_text, srgb({107, 112, 120}), srgb({123, 130, 140})},
      {"strong_text", &ui::UiTheme::strong_text, srgb({232, 233, 235}), srgb({29, 30, 32})},
      {"field_background", &ui::UiTheme::field_background, srgb({31, 32, 34}), kWhite},
      {"high_contrast", &ui::UiTheme::high_contrast, srgb({230, 230, 230}), kBlack},
      {"border", &ui::UiTheme::border, srgb({56, 60, 61}), srgb({207, 211, 217})},
      {"popup_background", &ui::UiTheme::popup_background, srgb({43, 46, 48}), kWhite},
      {"shadow", &ui::UiTheme::shadow, Rgba{0, 0, 0, 0.6f}, Rgba{0, 0, 0, 0.3f}},
  };
  const ui::UiTheme dark = ui::theme_dark();
  const ui::UiTheme light = ui::theme_light();
  for (const Case& c : cases) {
    EXPECT_EQ(dark.*c.member, c.dark) << c.field;
    EXPECT_EQ(light.*c.member, c.light) << c.field;
  }
}

TEST(Themes, BuiltInPalettesAndSettings) {
  struct Case {
    const char* name;
    ui::UiTheme theme;
    std::array<ui::PaletteStep, 5> palette;
  };
  const Case cases[] = {
      {"dark", ui::theme_dark(), {{{0.3f, 0.36f}, {0.3f, 0.3f}, {0.22f, 0.25f}, {0.3f, 0.16f}, {0.55f, 0.55f}}}},
      {"light", ui::theme_light(), {{{0.55f, 0.82f}, {0.55f, 0.76f}, {0.45f, 0.7f}, {0.3f, 0.52f}, {0.6f, 0.45f}}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.theme.palette, c.palette) << c.name;
    EXPECT_EQ(c.theme.text_size, 13.0f) << c.name;
    EXPECT_FALSE(c.theme.alternate_style) << c.name;
    EXPECT_FALSE(c.theme.popup_style.has_value()) << c.name;
  }
}

TEST(ColorMix, BlendsWithPremultipliedAlpha) {
  struct Case {
    const char* name;
    Rgba a, b;
    float t;
    Rgba mixed;
  };
  const Case cases[] = {
      {"both transparent, halfway", kClear, Rgba{1, 0.5f, 0.25f, 0}, 0.5f, kClear},
      {"both transparent, past the end", Rgba{1, 1, 1, 0}, kClear, 3.0f, kClear},
      {"towards transparent keeps the colour", Rgba{1, 0, 0, 1}, kClear, 0.5f, Rgba{1, 0, 0, 0.5f}},
      {"opaque halfway", Rgba{1, 0, 0, 1}, Rgba{0, 0, 1, 1}, 0.5f, Rgba{0.5f, 0, 0.5f, 1}},
      {"t 0 is a", Rgba{0.25f, 0.5f, 0.75f, 0.5f}, kWhite, 0.0f, Rgba{0.25f, 0.5f, 0.75f, 0.5f}},
      {"t 1 is b", Rgba{0.25f, 0.5f, 0.75f, 0.5f}, kWhite, 1.0f, kWhite},
      // Alpha 0.5 + 0.5 (1 - 0.5) = 0.75; red (0.5 + 0.5 (1 - 0.5)) / 0.75 = 1.
      {"translucent towards opaque", Rgba{1, 0, 0, 0.5f}, Rgba{1, 0, 0, 1}, 0.5f, Rgba{1, 0, 0, 0.75f}},
      // Not clamped: alpha 1 + 2 (0 - 1) = -1, red (1 + 2 (0 - 1)) / -1 = 1.
      {"t beyond 1", kWhite, Rgba{0, 0, 0, 0}, 2.0f, Rgba{1, 1, 1, -1}},
  };
  for (const Case& c : cases) EXPECT_EQ(ui::color_mix(c.a, c.b, c.t), c.mixed) << c.name;
}

TEST(ColorMix, ThirtyFiveAndSeventy) {
  const ui::UiTheme dark = ui::theme_dark();
  const Rgba bg = srgb({25, 27, 28});
  const Rgba focus = srgb({0, 121, 166});
  const Rgba mixed = ui::color_mix_35(dark);
  EXPECT_EQ(mixed.a, 1.0f);
  EXPECT_FLOAT_EQ(mixed.r, bg.r + 0.35f * (focus.r - bg.r));
  EXPECT_FLOAT_EQ(mixed.g, bg.g + 0.35f * (focus.g - bg.g));
  EXPECT_FLOAT_EQ(mixed.b, bg.b + 0.35f * (focus.b - bg.b));
  EXPECT_EQ(ui::color_mix_70(bg, focus), ui::color_mix(bg, focus, 0.7f));
}

TEST(PopupStyle, DerivedFromTheColours) {
  for (const ui::UiTheme& theme : {ui::theme_dark(), ui::theme_light()}) {
    const ui::PopupStyle style = ui::ui_popup_style(theme);
    ASSERT_EQ(style.shadows.size(), 1u);
    EXPECT_EQ(style.shadows[0], (ui::Shadow{theme.shadow, 12.0f, 4.0f, 0.0f}));
    EXPECT_EQ(style.fill, theme.popup_background);
    EXPECT_EQ(style.border, theme.border);
    EXPECT_EQ(style.text, theme.text);
    EXPECT_EQ(style.muted_text, theme.muted_text);
    EXPECT_EQ(style.disabled_text, theme.muted_text);
    EXPECT_EQ(style.highlight, ui::color_mix_35(theme));
    EXPECT_EQ(style.rule, theme.border);
    EXPECT_FALSE(style.highlight_border.has_value());
    EXPECT_EQ(style.animation, ui::PopupAnimation::Default);
    EXPECT_EQ(style.text_size, 13.0f);
    EXPECT_EQ(style.corner_radius, 6.0f);
    EXPECT_EQ(style.padding, 4.0f);
    EXPECT_EQ(style.row_height, 22.0f);
    EXPECT_EQ(style.row_radius, 4.0f);
    EXPECT_EQ(style.row_padding, 8.0f);
    EXPECT_EQ(style.separator_height, 9.0f);
    EXPECT_EQ(style.rule_inset, 0.0f);
  }
}

TEST(PopupStyle, ThemesOwnStyleWins) {
  ui::UiTheme theme = ui::theme_light();
  ui::PopupStyle own;
  own.fill = Rgba{0.1f, 0.2f, 0.3f, 1};
  own.animation = ui::PopupAnimation::Custom;
  own.open_duration = 0.2f;
  own.row_height = 30;
  own.highlight_border = Rgba{1, 0, 0, 1};
  theme.popup_style = own;
  theme.popup_background = Rgba{0.9f, 0.9f, 0.9f, 1};
  theme.focus = Rgba{1, 0, 1, 1};
  EXPECT_EQ(ui::ui_popup_style(theme), own);
}

TEST(ThemePalette, FiveStepsOfTheColoursHue) {
  const ui::UiTheme dark = ui::theme_dark();
  const Rgba colour = draw::hsl_to_linear(200.0f, 0.8f, 0.5f);
  const float h = draw::linear_to_hue(colour.r, colour.g, colour.b);
  const auto palette = ui::theme_palette(dark, colour);
  const Rgba expected[] = {draw::hsl_to_linear(h, 0.3f, 0.36f), draw::hsl_to_linear(h + 10.0f, 0.3f, 0.3f),
                           draw::hsl_to_linear(h, 0.22f, 0.25f), draw::hsl_to_linear(h, 0.3f, 0.16f),
                           draw::hsl_to_linear(h, 0.55f, 0.55f)};
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(palette[i], expected[i]) << i;
    EXPECT_EQ(palette[i].a, 1.0f) << i;
  }
  // The second step really is 10 degrees on.
  EXPECT_NE(palette[1], draw::hsl_to_linear(h, 0.3f, 0.3f));
}

float hue_of(draw::LinearRgb c) { return draw::linear_to_hue(c.r, c.g, c.b); }

TEST(ThemeContrastHue, PicksTheFirstHueClearOfTheColour) {
  struct Case {
    const char* name;
    ui::UiTheme theme;
    float hue;  // of the colour, which is light enough for the dark theme and dark enough for the light one
    float lightness;
    float chosen;
  };
  const Case cases[] = {
      {"0 takes 135", ui::theme_dark(), 0.0f, 0.8f, 135.0f},
      {"140 is too near 135", ui::theme_dark(), 140.0f, 0.8f, 215.0f},
      {"175 is 40 from both 135 and 215", ui::theme_dark(), 175.0f, 0.8f, 30.0f},
      {"260 takes 135", ui::theme_dark(), 260.0f, 0.8f, 135.0f},
      {"100 takes 215 on the light theme", ui::theme_light(), 100.0f, 0.2f, 215.0f},
  };
  for (const Case& c : cases) {
    const Rgba colour = draw::hsl_to_linear(c.hue, 1.0f, c.lightness);
    const Rgba second{0.1f, 0.2f, 0.3f, 0.5f};
    const draw::IconPalette icons = ui::theme_contrast_hue(c.theme, colour, second);
    ASSERT_TRUE(icons.accent && icons.highlight && icons.badge) << c.name;
    EXPECT_NEAR(hue_of(*icons.accent), c.hue, 3.0f) << c.name;
    EXPECT_EQ(*icons.highlight, (draw::LinearRgb{0.1f, 0.2f, 0.3f})) << c.name;
    const Rgba third = draw::hsl_to_linear(c.chosen, 0.65f, 0.45f);
    EXPECT_EQ(*icons.badge, (draw::LinearRgb{third.r, third.g, third.b})) << c.name;
  }
}

TEST(ThemeContrastHue, LightnessKeptClearOfTheBackground) {
  const auto lightness = [](draw::LinearRgb c) { return draw::linear_srgb_to_oklab(c.r, c.g, c.b).l; };
  const auto reference = [](const Rgba& c) { return draw::linear_srgb_to_oklab(c.r, c.g, c.b).l; };
  const ui::UiTheme dark = ui::theme_dark();
  const ui::UiTheme light = ui::theme_light();
  const float dark_ref = reference(dark.background_tone2);
  const float light_ref = reference(light.background_tone2);

  // Too dark for the dark theme: lifted to the reference plus 0.4.
  const Rgba navy = draw::hsl_to_linear(230.0f, 0.7f, 0.2f);
  EXPECT_NEAR(lightness(*ui::theme_contrast_hue(dark, navy, navy).accent), dark_ref + 0.4f, 0.01f);
  // Already light enough: unchanged up to the round trip.
  const Rgba pale = draw::hsl_to_linear(50.0f, 0.9f, 0.8f);
  const draw::LinearRgb kept = *ui::theme_contrast_hue(dark, pale, pale).accent;
  EXPECT_NEAR(kept.r, pale.r, 1e-4f);
  EXPECT_NEAR(kept.g, pale.g, 1e-4f);
  EXPECT_NEAR(kept.b, pale.b, 1e-4f);
  // Too light for the light theme: pressed down to the reference minus 0.4.
  EXPECT_NEAR(lightness(*ui::theme_contrast_hue(light, pale, pale).accent), light_ref - 0.4f, 0.01f);

  // A translucent tone 2 gives way to tone 1.
  ui::UiTheme translucent = dark;
  translucent.background_tone2.a = 0.5f;
  translucent.background_tone1 = kWhite;  // OKLab lightness 1: everything is pressed to 0.6
  EXPECT_NEAR(lightness(*ui::theme_contrast_hue(translucent, pale, pale).accent), 0.6f, 0.01f);
}

}  // namespace theme_test
}  // namespace
