// The paints of icon paths: "none", "currentColor", a "#" colour or url(#id) of a two-stop linear
// gradient in the same layer, with the numbers and colours they are written with. Everything here
// reads program data: what breaks the icon format ends the program (icon_data_broken).
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "draw/model/colour.hpp"
#include "draw/render/icon/icon_document.hpp"

namespace draw::icon {

struct GradientStop {
  LinearRgba colour;  // alpha always 1
  float offset = 0;   // neither clamped nor sorted
};

enum class GradientUnits { UserSpace, BoundingBox };

struct LinearGradient {
  GradientStop first, second;  // in document order
  float x1 = 0, y1 = 0, x2 = 1, y2 = 0;
  GradientUnits units = GradientUnits::BoundingBox;
};

struct NoPaint {};
using IconPaint = std::variant<NoPaint, LinearRgba, LinearGradient>;

// Decimal text as a 32-bit float, the whole text (a leading "+" allowed).
float parse_icon_number(std::string_view text);
// The shortest decimal text that reads back as the same float, without exponent: 16, 0.5.
std::string shortest_decimal(float v);
// "#" and hexadecimal digits read as one number whose bits 16–23, 8–15 and 0–7 are red, green and
// blue in sRGB; each byte / 255 decoded to linear light, alpha 1.
LinearRgba parse_hex_colour(std::string_view text);
// The two stops of the gradient element at `index`.
std::pair<GradientStop, GradientStop> gradient_stops(const IconDocument& document, std::size_t index);
IconPaint parse_icon_paint(const IconDocument& document, std::string_view value, LinearRgb current_colour);

}  // namespace draw::icon
