// The built-in themes' tables and the colour rules derived from a theme.
#include "ui/theme/theme.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace ui {
namespace theme_detail {

Rgba srgb(std::uint8_t r, std::uint8_t g, std::uint8_t b, float alpha = 1.0f) {
  Rgba c = draw::srgb8_to_linear(r, g, b);
  c.a = alpha;
  return c;
}

constexpr Rgba kTransparent{0, 0, 0, 0};
constexpr Rgba kWhite{1, 1, 1, 1};
constexpr Rgba kBlack{0, 0, 0, 1};

// The hues the contrasting icon colour may take, in order of preference.
constexpr std::array<float, 3> kContrastHues{135.0f, 215.0f, 30.0f};

float hue_distance(float a, float b) {
  const float d = std::fabs(a - b);
  return std::fmin(d, 360.0f - d);
}

}  // namespace theme_detail

using theme_detail::srgb;

UiTheme theme_dark() {
  UiTheme t;
  t.background = srgb(25, 27, 28);
  t.background_tone1 = srgb(31, 34, 35);
  t.background_tone2 = srgb(39, 42, 43);
  t.background_tone3 = srgb(39, 42, 43);
  t.control_fill = theme_detail::kTransparent;
  t.focus = srgb(0, 121, 166);
  t.foreground = srgb(255, 255, 255);
  t.selection = srgb(53, 132, 228, 0.3f);
  t.overlay = srgb(255, 255, 255, 0.1f);
  t.text = srgb(221, 222, 224);
  t.muted_text = srgb(107, 112, 120);
  t.strong_text = srgb(232, 233, 235);
  t.field_background = srgb(31, 32, 34);
  t.high_contrast = srgb(230, 230, 230);
  t.border = srgb(56, 60, 61);
  t.popup_background = srgb(43, 46, 48);
  t.shadow = {0, 0, 0, 0.6f};
  t.palette = {{{0.3f, 0.36f}, {0.3f, 0.3f}, {0.22f, 0.25f}, {0.3f, 0.16f}, {0.55f, 0.55f}}};
  t.text_size = 13.0f;
  return t;
}

UiTheme theme_light() {
  UiTheme t;
  t.background = srgb(252, 252, 253);
  t.background_tone1 = srgb(244, 245, 247);
  t.background_tone2 = srgb(235, 237, 240);
  t.background_tone3 = srgb(235, 237, 240);
  t.control_fill = theme_detail::kTransparent;
  t.focus = srgb(0, 121, 166);
  t.foreground = srgb(0, 0, 6, 0.8f);
  t.selection = srgb(53, 132, 228, 0.3f);
  t.overlay = srgb(0, 0, 6, 0.08f);
  t.text = srgb(31, 35, 40);
  t.muted_text = srgb(123, 130, 140);
  t.strong_text = srgb(29, 30, 32);
  t.field_background = theme_detail::kWhite;
  t.high_contrast = theme_detail::kBlack;
  t.border = srgb(207, 211, 217);
  t.popup_background = theme_detail::kWhite;
  t.shadow = {0, 0, 0, 0.3f};
  t.palette = {{{0.55f, 0.82f}, {0.55f, 0.76f}, {0.45f, 0.7f}, {0.3f, 0.52f}, {0.6f, 0.45f}}};
  t.text_size = 13.0f;
  return t;
}

PopupStyle ui_popup_style(const UiTheme& theme) {
  if (theme.popup_style) return *theme.popup_style;
  PopupStyle s;
  s.shadows = {Shadow{theme.shadow, 12.0f, 4.0f, 0.0f}};
  s.fill = theme.popup_background;
  s.border = theme.border;
  s.text = theme.text;
  s.muted_text = theme.muted_text;
  s.disabled_text = theme.muted_text;
  s.highlight = color_mix_35(theme);
  s.rule = theme.border;
  s.animation = PopupAnimation::Default;
  s.text_size = theme.text_size;
  s.corner_radius = 6.0f;
  s.padding = 4.0f;
  s.row_height = 22.0f;
  s.row_radius = 4.0f;
  s.row_padding = 8.0f;
  s.separator_height = 9.0f;
  s.rule_inset = 0.0f;
  return s;
}

Rgba color_mix(Rgba a, Rgba b, float t) {
  const float alpha = a.a + t * (b.a - a.a);
  if (alpha == 0.0f) return {0, 0, 0, 0};
  const auto channel = [&](float ac, float bc) { return (ac * a.a + t * (bc * b.a - ac * a.a)) / alpha; };
  return {channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b), alpha};
}

Rgba color_mix_35(const UiTheme& theme) { return color_mix(theme.background, theme.focus, 0.35f); }

Rgba color_mix_70(Rgba first, Rgba second) { return color_mix(first, second, 0.7f); }

std::array<Rgba, 5> theme_palette(const UiTheme& theme, Rgba colour) {
  const float h = draw::linear_to_hue(colour.r, colour.g, colour.b);
  const auto& p = theme.palette;
  return {draw::hsl_to_linear(h, p[0].saturation, p[0].lightness),
          draw::hsl_to_linear(h + 10.0f, p[1].saturation, p[1].lightness),
          draw::hsl_to_linear(h, p[2].saturation, p[2].lightness),
          draw::hsl_to_linear(h, p[3].saturation, p[3].lightness),
          draw::hsl_to_linear(h, p[4].saturation, p[4].lightness)};
}

draw::IconPalette theme_contrast_hue(const UiTheme& theme, Rgba colour, Rgba second) {
  const Rgba& reference = theme.background_tone2.a == 1.0f ? theme.background_tone2 : theme.background_tone1;
  const float lr = draw::linear_srgb_to_oklab(reference.r, reference.g, reference.b).l;
  const draw::OkLab lab = draw::linear_srgb_to_oklab(colour.r, colour.g, colour.b);
  const float l = lr < 0.5f ? std::fmax(lab.l, lr + 0.4f) : std::fmin(lab.l, lr - 0.4f);
  const draw::LinearRgb first = draw::oklab_to_linear_srgb(l, lab.a, lab.b);

  const float h = draw::linear_to_hue(first.r, first.g, first.b);
  const float* chosen = nullptr;
  for (const float& hue : theme_detail::kContrastHues) {
    if (theme_detail::hue_distance(hue, h) >= 60.0f) {
      chosen = &hue;
      break;
    }
  }
  if (chosen == nullptr) {
    std::fputs("Three hues this far apart leave one clear of any other\n", stderr);
    std::abort();
  }
  const Rgba third = draw::hsl_to_linear(*chosen, 0.65f, 0.45f);
  return {first, draw::LinearRgb{second.r, second.g, second.b}, draw::LinearRgb{third.r, third.g, third.b}};
}

}  // namespace ui
