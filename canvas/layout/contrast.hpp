// Page colours adapted to the application's theme, the drawing tools' pen presets and the pictures of
// note tags. Colours are linear-light RGBA; page-model colours are COLORREF values (0x00BBGGRR, red in
// the low byte). Everything here is pure except the tag art table, built once per process on first use
// and read-only afterwards (safe from any thread).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "draw/model/colour.hpp"

namespace canvas {

// The theme's page background and its ink (text) colour.
struct ThemeColors {
  draw::LinearRgba page;
  draw::LinearRgba ink;
  friend bool operator==(const ThemeColors&, const ThemeColors&) = default;
};

// `colour` with its OKLab lightness mirrored onto the reference's side: as far below the reference's
// lightness as the colour lies below white on a light reference (lightness 0.5 counts as light), as far
// above it on a dark one; the colour's own a, b and alpha are kept.
draw::LinearRgba contrast_color(draw::LinearRgba reference, draw::LinearRgba colour);
// The pair with the page colour, adapted to the theme's page background, in its place; unchanged when
// the page has no colour of its own.
ThemeColors contrast_theme_colors(const ThemeColors& theme, std::optional<std::uint32_t> page_color);

// A light design colour (a frame grey, a grid line) on the theme's page: page × c + ink × (1 − m) per
// channel, m the mean of c's channels, alpha that of c. On a white page with black ink it is c itself;
// on a dark page light greys become dark tones of the page.
draw::LinearRgba theme_tint(draw::LinearRgba colour, const ThemeColors& theme);

// A COLORREF through the sRGB curve, alpha 1.
draw::LinearRgba colorref_to_linear(std::uint32_t colorref);
// A stored line or shading colour (COLORREF) on the page background: `contrast_color`, alpha 1, so a
// ruled page keeps its contrast on a dark theme.
draw::LinearRgba rule_line_color(std::uint32_t colorref, draw::LinearRgba background);

struct PenPreset {
  std::optional<std::uint32_t> color;  // COLORREF; absent: the automatic ink colour
  float width = 0;                     // ink width units
  bool highlighter = false;
  friend bool operator==(const PenPreset&, const PenPreset&) = default;
};
// The fifteen presets of the drawing tools; the first in the accent's hue at saturation 0.6 and
// lightness 0.45.
std::array<PenPreset, 15> default_pens(draw::LinearRgb accent);

// Tag codes: bits 0 to 7 hold 1 for a built-in tag, bit 8 the ticked flag, bits 16 to 31 the shape.
inline constexpr std::uint32_t kTagCodeBuiltIn = 1;
inline constexpr std::uint32_t kTagCodeTicked = 0x100;
inline std::uint32_t tag_code(std::uint16_t shape, bool ticked, bool built_in) {
  return (std::uint32_t{shape} << 16) | (ticked ? kTagCodeTicked : 0) | (built_in ? kTagCodeBuiltIn : 0);
}
// The layers of a tag's icon, each a whole 16 × 16 SVG document: the ticked picture for a ticked code
// whose bit 0 is clear, else the normal one; a shape beyond the table gives the generic tag icon.
const std::vector<std::string>& tag_art(std::uint32_t code);
// The number of shapes the table holds pictures for.
std::size_t tag_art_shapes();

// A note tag's art of the user's own, as the notebook keeps it: the label and shape of the tags it
// belongs to and the layers of its two pictures.
struct CustomTagArt {
  std::string label;
  std::uint16_t shape = 0;
  std::vector<std::string> normal;
  std::vector<std::string> completed;
  friend bool operator==(const CustomTagArt&, const CustomTagArt&) = default;
};
// The art of a tag with that label and code: for a code that is not built in (bits 0 to 7 other than
// 1), the first custom entry with the same label bytes and shape, its completed art when the code is
// ticked; else, and when none matches, `tag_art` of the code.
const std::vector<std::string>& tag_art_for(std::span<const CustomTagArt> custom, std::string_view label,
                                            std::uint32_t code);

}  // namespace canvas
