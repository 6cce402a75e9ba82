#include "canvas/gpu/page/background/recolour.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>

namespace canvas {
namespace recolour_detail {

std::optional<std::uint8_t> hex_digit(char c) {
  if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
  return std::nullopt;
}

bool ascii_alphanumeric(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The colour of "#rrggbb" starting at `at`, when six digits follow the "#" and no letter or digit
// follows them.
std::optional<std::array<std::uint8_t, 3>> colour_at(std::string_view svg, std::size_t at) {
  if (svg[at] != '#' || svg.size() - at < 7) return std::nullopt;
  if (svg.size() - at > 7 && ascii_alphanumeric(svg[at + 7])) return std::nullopt;
  std::array<std::uint8_t, 3> rgb{};
  for (std::size_t i = 0; i < 6; ++i) {
    const auto digit = hex_digit(svg[at + 1 + i]);
    if (!digit) return std::nullopt;
    rgb[i / 2] = static_cast<std::uint8_t>(rgb[i / 2] * 16 + *digit);
  }
  return rgb;
}

// One linear channel to an sRGB byte, truncated towards zero and capped.
std::uint8_t channel_byte(float linear) {
  const float scaled = draw::srgb_encode(linear) * 255.0f;
  if (!(scaled > 0.0f)) return 0;
  return scaled >= 255.0f ? std::uint8_t{255} : static_cast<std::uint8_t>(scaled);
}

}  // namespace recolour_detail

std::string recolour_art(std::string_view svg, draw::LinearRgba background, draw::LinearRgba text) {
  using namespace recolour_detail;
  const draw::OkLab bg = draw::linear_srgb_to_oklab(background.r, background.g, background.b);
  const float text_lightness = draw::linear_srgb_to_oklab(text.r, text.g, text.b).l;
  constexpr std::string_view kDigits = "0123456789abcdef";
  std::string out;
  out.reserve(svg.size());
  for (std::size_t at = 0; at < svg.size();) {
    const auto rgb = colour_at(svg, at);
    if (!rgb) {
      out += svg[at++];
      continue;
    }
    const draw::LinearRgba linear = draw::srgb8_to_linear((*rgb)[0], (*rgb)[1], (*rgb)[2]);
    const draw::OkLab lab = draw::linear_srgb_to_oklab(linear.r, linear.g, linear.b);
    const float lightness = bg.l + (text_lightness - bg.l) * 0.7f * std::sqrt(std::max(1.0f - lab.l, 0.0f));
    const draw::LinearRgb moved = draw::oklab_to_linear_srgb(lightness, bg.a + lab.a, bg.b + lab.b);
    out += '#';
    for (const float channel : {moved.r, moved.g, moved.b}) {
      const std::uint8_t byte = channel_byte(channel);
      out += kDigits[byte >> 4];
      out += kDigits[byte & 0xF];
    }
    at += 7;
  }
  return out;
}

}  // namespace canvas
