#include "draw/render/icon/class_shift.hpp"

#include <algorithm>
#include <cmath>

namespace draw::icon {

namespace {

float clamp_unit(float v) { return std::clamp(v, 0.0f, 1.0f); }

float reduce_degrees(float h) {
  float reduced = std::fmod(h, 360.0f);
  if (reduced < 0.0f) reduced += 360.0f;
  return reduced;
}

EncodedRgb encoded(LinearRgb c) { return {srgb_encode(c.r), srgb_encode(c.g), srgb_encode(c.b)}; }

}  // namespace

std::vector<LinearRgba> class_colours(const IconDocument& document, std::string_view class_name) {
  std::vector<LinearRgba> colours;
  for (const IconElement& element : document.elements) {
    if (element.name != "path") continue;
    const std::string* element_class = element.attribute("class");
    if (element_class == nullptr || *element_class != class_name) continue;
    const std::string* fill = element.attribute("fill");
    const std::string* stroke = element.attribute("stroke");
    for (std::string_view value : {fill != nullptr ? std::string_view(*fill) : "#000000",
                                   stroke != nullptr ? std::string_view(*stroke) : "none"}) {
      if (value == "currentColor" || value == "none") continue;
      const IconPaint paint = parse_icon_paint(document, value, {});
      if (const auto* solid = std::get_if<LinearRgba>(&paint)) colours.push_back(*solid);
      if (const auto* gradient = std::get_if<LinearGradient>(&paint)) {
        colours.push_back(gradient->first.colour);
        colours.push_back(gradient->second.colour);
      }
    }
  }
  return colours;
}

std::pair<Hsl, Hsl> hsl_pair(EncodedRgb first, EncodedRgb second) {
  return {encoded_to_hsl(first.r, first.g, first.b), encoded_to_hsl(second.r, second.g, second.b)};
}

std::vector<ClassShift> class_shifts(const IconDocument& document, const IconPalette& palette) {
  std::vector<ClassShift> shifts;
  const std::pair<const char*, const std::optional<LinearRgb>*> classes[] = {
      {"accent", &palette.accent}, {"highlight", &palette.highlight}, {"badge", &palette.badge}};
  for (const auto& [name, target] : classes) {
    if (!target->has_value()) continue;
    const std::vector<LinearRgba> colours = class_colours(document, name);
    if (colours.empty()) continue;
    EncodedRgb mean;
    for (const LinearRgba& c : colours) {
      mean.r += srgb_encode(c.r);
      mean.g += srgb_encode(c.g);
      mean.b += srgb_encode(c.b);
    }
    const auto count = static_cast<float>(colours.size());
    mean = {mean.r / count, mean.g / count, mean.b / count};
    const auto [from, to] = hsl_pair(mean, encoded(**target));
    shifts.push_back({name, to.hue - from.hue, from.saturation > 0.0f ? to.saturation / from.saturation : 0.0f,
                      to.lightness - from.lightness});
  }
  return shifts;
}

LinearRgba apply_class_shift(const ClassShift& shift, LinearRgba colour) {
  const Hsl hsl = encoded_to_hsl(srgb_encode(colour.r), srgb_encode(colour.g), srgb_encode(colour.b));
  const EncodedRgb shifted = hsl_to_encoded(reduce_degrees(hsl.hue + shift.hue_shift),
                                            clamp_unit(hsl.saturation * shift.saturation_factor),
                                            clamp_unit(hsl.lightness + shift.lightness_shift));
  return {srgb_decode(shifted.r), srgb_decode(shifted.g), srgb_decode(shifted.b), colour.a};
}

}  // namespace draw::icon
