// Recolouring an icon's palette classes to the theme: the mean of a class's authored colours moves
// onto the theme colour in hue and lightness and is scaled in saturation, so the shades within the
// class (highlights, shadows, gradient ends) keep their differences. HSL is taken of sRGB-encoded
// channels throughout.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "draw/model/icon_palette.hpp"
#include "draw/render/icon/icon_paint.hpp"

namespace draw::icon {

struct ClassShift {
  std::string class_name;
  float hue_shift = 0;          // degrees
  float saturation_factor = 0;
  float lightness_shift = 0;
};

// The colours painted by the paths whose class is exactly `class_name`: fill then stroke of each, a
// solid paint giving its colour and a gradient both stops; "currentColor" and "none" give none.
std::vector<LinearRgba> class_colours(const IconDocument& document, std::string_view class_name);
// (HSL of the first, HSL of the second) of two encoded colours.
std::pair<Hsl, Hsl> hsl_pair(EncodedRgb first, EncodedRgb second);
// "accent", "highlight", "badge" in that order, each with a palette colour and some colours of its own.
std::vector<ClassShift> class_shifts(const IconDocument& document, const IconPalette& palette);
// The shift on one linear colour; alpha is kept.
LinearRgba apply_class_shift(const ClassShift& shift, LinearRgba colour);

}  // namespace draw::icon
