// The toolkit's themes: the colours, base text size and accent-palette rules widgets draw with, the
// popup style derived from them, and the colour blends every widget uses.
//
// Colours are linear light (`Rgba`). Where a value below is written as three 8-bit numbers it is the
// sRGB colour with those components, decoded by `draw::srgb8_to_linear`. The two built-in themes are
// fixed tables; the application copies one into its context and may change colours afterwards.
// Pure functions; safe from any thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "draw/model/colour.hpp"
#include "draw/model/icon_palette.hpp"

namespace ui {

// Four linear-light floats: red, green, blue and alpha. The renderer's own colour record, so a theme
// colour reaches a primitive unconverted.
using Rgba = draw::LinearRgba;

struct Shadow {
  Rgba color;
  float blur = 0;      // radius, points
  float offset_y = 0;  // downward, points
  float spread = 0;    // points
  friend bool operator==(const Shadow&, const Shadow&) = default;
};

// How a popup opens and closes: the frame end's default easing, none at all, or the durations below.
enum class PopupAnimation : std::uint32_t { Default = 0, None = 1, Custom = 2 };

struct PopupStyle {
  std::vector<Shadow> shadows;
  Rgba fill;           // the panel
  Rgba border;         // the panel's border
  Rgba text;           // row labels
  Rgba muted_text;     // headings and shortcuts
  Rgba disabled_text;  // disabled labels
  Rgba highlight;      // the highlighted row's fill
  Rgba rule;           // separator rules
  std::optional<Rgba> highlight_border;
  PopupAnimation animation = PopupAnimation::Default;
  float open_duration = 0;   // seconds, Custom only
  float close_duration = 0;  // seconds, Custom only
  float text_size = 0;       // the rest in points
  float corner_radius = 0;
  float padding = 0;
  float row_height = 0;
  float row_radius = 0;
  float row_padding = 0;
  float separator_height = 0;
  float rule_inset = 0;
  friend bool operator==(const PopupStyle&, const PopupStyle&) = default;
};

// One (saturation, lightness) pair of the accent palette, both 0..1.
struct PaletteStep {
  float saturation = 0;
  float lightness = 0;
  friend bool operator==(const PaletteStep&, const PaletteStep&) = default;
};

struct UiTheme {
  std::optional<PopupStyle> popup_style;  // absent: `ui_popup_style` derives one from the colours
  Rgba background;                        // the window
  Rgba background_tone1;                  // tones stepping away from the background
  Rgba background_tone2;
  Rgba background_tone3;
  Rgba control_fill;      // unlit icon buttons; transparent draws no fill
  Rgba focus;             // the focus ring; highlighted rows mix it in
  Rgba foreground;        // the strongest foreground; the text caret
  Rgba selection;         // translucent accent: selected text while the window is active
  Rgba overlay;           // translucent wash: selected text while it is not
  Rgba text;              // text of nodes without a colour of their own
  Rgba muted_text;        // headings, shortcuts, placeholders, disabled rows
  Rgba strong_text;       // more contrast than `text`
  Rgba field_background;  // text fields
  Rgba high_contrast;
  Rgba border;            // borders and separator rules
  Rgba popup_background;  // popup panels
  Rgba shadow;            // popup shadows; its alpha scales the box behind modal layers
  std::array<PaletteStep, 5> palette;
  float text_size = 13.0f;  // base text size, points
  bool alternate_style = false;
  // Ribbon group panels: transparent (the built-in themes) draws dividers between groups instead; with
  // `plain_groups` the groups stay unboxed and the whole ribbon row is boxed in the group colour.
  Rgba group{0, 0, 0, 0};
  Rgba group_border{0, 0, 0, 0};
  bool plain_groups = false;
  friend bool operator==(const UiTheme&, const UiTheme&) = default;
};

UiTheme theme_dark();
UiTheme theme_light();

// The theme's own popup style when it has one, else the style derived from its colours.
PopupStyle ui_popup_style(const UiTheme& theme);

// Blends a towards b by t with premultiplied alpha, so mixing towards a transparent colour fades
// without darkening. t is not clamped; a result with alpha 0 is (0, 0, 0, 0).
Rgba color_mix(Rgba a, Rgba b, float t);
// The fill of highlighted rows and lit buttons: the background 35 % of the way to the focus colour.
Rgba color_mix_35(const UiTheme& theme);
Rgba color_mix_70(Rgba first, Rgba second);

// Five opaque colours of the colour's hue at the theme's palette steps (the second 10 degrees on).
std::array<Rgba, 5> theme_palette(const UiTheme& theme, Rgba colour);

// The icon colours for an accent: the colour with its lightness pushed clear of the theme's background,
// `second` as it is, and a saturated colour of a hue well away from the first. Every colour is present.
draw::IconPalette theme_contrast_hue(const UiTheme& theme, Rgba colour, Rgba second);

}  // namespace ui
