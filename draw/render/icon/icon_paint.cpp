#include "draw/render/icon/icon_paint.hpp"

#include <charconv>
#include <string>
#include <tuple>

namespace draw::icon {

namespace {

// A number, or a number followed by "%" for hundredths times `percent_scale`.
float parse_length(std::string_view text, float percent_scale) {
  if (!text.empty() && text.back() == '%') {
    return parse_icon_number(text.substr(0, text.size() - 1)) / 100.0f * percent_scale;
  }
  return parse_icon_number(text);
}

float attribute_length(const IconElement& element, std::string_view name, float fallback, float percent_scale) {
  const std::string* value = element.attribute(name);
  return value != nullptr ? parse_length(*value, percent_scale) : fallback;
}

}  // namespace

float parse_icon_number(std::string_view text) {
  std::string_view digits = text;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  float value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
    icon_data_broken("icon number \"" + std::string(text) + "\" does not parse");
  }
  return value;
}

std::string shortest_decimal(float v) {
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed);
  return std::string(text, result.ptr);
}

LinearRgba parse_hex_colour(std::string_view text) {
  if (text.size() < 2 || text.front() != '#') icon_data_broken("icon colour \"" + std::string(text) + "\" is not #RRGGBB");
  std::uint32_t value = 0;
  for (char c : text.substr(1)) {
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0 || value > 0x0FFF'FFFFu) icon_data_broken("icon colour \"" + std::string(text) + "\" does not parse");
    value = value << 4 | static_cast<std::uint32_t>(digit);
  }
  return srgb8_to_linear(static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 8),
                         static_cast<std::uint8_t>(value));
}

std::pair<GradientStop, GradientStop> gradient_stops(const IconDocument& document, std::size_t index) {
  const std::size_t depth = document.elements[index].depth;
  std::vector<GradientStop> stops;
  for (std::size_t at = index + 1; at < document.elements.size() && document.elements[at].depth > depth; ++at) {
    const IconElement& stop = document.elements[at];
    if (stop.name != "stop") continue;
    const std::string* colour = stop.attribute("stop-color");
    if (colour == nullptr) icon_data_broken("icon gradient stop without stop-color");
    stops.push_back({parse_hex_colour(*colour), attribute_length(stop, "offset", 0.0f, 1.0f)});
  }
  if (stops.size() != 2) icon_data_broken("Icon gradients have two stops");
  return {stops[0], stops[1]};
}

IconPaint parse_icon_paint(const IconDocument& document, std::string_view value, LinearRgb current_colour) {
  if (value == "none") return NoPaint{};
  if (value == "currentColor") return LinearRgba{current_colour.r, current_colour.g, current_colour.b, 1.0f};
  if (!value.starts_with("url(#")) return parse_hex_colour(value);
  if (!value.ends_with(")")) icon_data_broken("icon paint \"" + std::string(value) + "\" has no closing parenthesis");
  const std::string_view id = value.substr(5, value.size() - 6);
  for (std::size_t index = 0; index < document.elements.size(); ++index) {
    const IconElement& element = document.elements[index];
    const std::string* element_id = element.attribute("id");
    if (element_id == nullptr || *element_id != id) continue;
    if (element.attribute("gradientTransform") != nullptr) icon_data_broken("Icon gradients have no gradientTransform");
    LinearGradient gradient;
    std::tie(gradient.first, gradient.second) = gradient_stops(document, index);
    const std::string* units = element.attribute("gradientUnits");
    gradient.units = units != nullptr && *units == "userSpaceOnUse" ? GradientUnits::UserSpace : GradientUnits::BoundingBox;
    // Percentages are of the icon's 16 units in user space, of the box in bounding-box units.
    const float full = gradient.units == GradientUnits::UserSpace ? 16.0f : 1.0f;
    gradient.x1 = attribute_length(element, "x1", 0.0f, full);
    gradient.y1 = attribute_length(element, "y1", 0.0f, full);
    gradient.x2 = attribute_length(element, "x2", full, full);
    gradient.y2 = attribute_length(element, "y2", 0.0f, full);
    return gradient;
  }
  icon_data_broken("icon paint \"" + std::string(value) + "\" names no element");
}

}  // namespace draw::icon
