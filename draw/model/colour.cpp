#include "draw/model/colour.hpp"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace draw {

// Single precision throughout: the float overloads of the <cmath> functions, never the double ones.
static_assert(std::is_same_v<decltype(std::pow(1.0f, 1.0f)), float>);
static_assert(std::is_same_v<decltype(std::cbrt(1.0f)), float>);

float srgb_decode(float v) {
  if (v <= 0.04045f) return v / 12.92f;
  return std::pow((v + 0.055f) / 1.055f, 2.4f);
}

float srgb_encode(float v) {
  if (v <= 0.0031308f) return v * 12.92f;
  // 0.41666666f is the single-precision value nearest 1/2.4.
  return 1.055f * std::pow(v, 0.41666666f) - 0.055f;
}

std::uint8_t round8(float v) {
  const float scaled = v * 255.0f;
  if (!(scaled > 0.0f)) return 0;  // negatives and NaN
  const float rounded = std::round(scaled);
  if (rounded >= 255.0f) return 255;
  return static_cast<std::uint8_t>(rounded);
}

static float channel_to_linear(std::uint8_t c) { return srgb_decode(static_cast<float>(c) / 255.0f); }

LinearRgba srgb8_to_linear(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  return {channel_to_linear(red), channel_to_linear(green), channel_to_linear(blue), 1.0f};
}

std::uint32_t pack_srgb8(float red, float green, float blue) {
  return std::uint32_t{round8(srgb_encode(red))} | std::uint32_t{round8(srgb_encode(green))} << 8 |
         std::uint32_t{round8(srgb_encode(blue))} << 16;
}

void premultiply_srgba8(std::span<std::uint8_t> pixels) {
  for (std::size_t at = 0; at + 4 <= pixels.size(); at += 4) {
    std::uint8_t* pixel = pixels.data() + at;
    const std::uint8_t alpha = pixel[3];
    if (alpha == 255) continue;
    if (alpha == 0) {
      pixel[0] = pixel[1] = pixel[2] = 0;
      continue;
    }
    for (int c = 0; c < 3; ++c) {
      const float premultiplied = channel_to_linear(pixel[c]) * static_cast<float>(alpha) / 255.0f;
      pixel[c] = round8(srgb_encode(premultiplied));
    }
  }
}

EncodedRgb hsl_to_encoded(float hue, float saturation, float lightness) {
  const float a = saturation * (1.0f - std::fabs(2.0f * lightness - 1.0f)) / 2.0f;
  auto channel = [&](float n) {
    float k = std::fmod(hue / 30.0f + n, 12.0f);
    if (k < 0.0f) k += 12.0f;
    // NaN stays NaN through min and clamp here.
    const float m = std::min(k - 3.0f, 9.0f - k);
    const float clamped = m < -1.0f ? -1.0f : (m > 1.0f ? 1.0f : m);
    return lightness - a * clamped;
  };
  return {channel(0.0f), channel(8.0f), channel(4.0f)};
}

LinearRgba hsl_to_linear(float hue, float saturation, float lightness) {
  // round8 takes a NaN channel to 0.
  const EncodedRgb encoded = hsl_to_encoded(hue, saturation, lightness);
  return {channel_to_linear(round8(encoded.r)), channel_to_linear(round8(encoded.g)),
          channel_to_linear(round8(encoded.b)), 1.0f};
}

Hsl encoded_to_hsl(float r, float g, float b) {
  // fmax and fmin pass over a NaN argument.
  const float max = std::fmax(std::fmax(r, g), b);
  const float min = std::fmin(std::fmin(r, g), b);
  const float lightness = (max + min) / 2.0f;
  const float d = max - min;
  if (d == 0.0f) return {0.0f, 0.0f, lightness};
  float h;
  if (max == r) {
    h = (g - b) / d;
  } else if (max == g) {
    h = 2.0f + (b - r) / d;
  } else {
    h = 4.0f + (r - g) / d;
  }
  float hue = std::fmod(h * 60.0f, 360.0f);
  if (hue < 0.0f) hue += 360.0f;
  return {hue, d / (1.0f - std::fabs(2.0f * lightness - 1.0f)), lightness};
}

float linear_to_hue(float red, float green, float blue) {
  const float hue = encoded_to_hsl(srgb_encode(red), srgb_encode(green), srgb_encode(blue)).hue;
  return std::isfinite(hue) ? hue : 0.0f;
}

OkLab linear_srgb_to_oklab(float red, float green, float blue) {
  const float l = 0.41222146f * red + 0.53633255f * green + 0.051445995f * blue;
  const float m = 0.2119035f * red + 0.6806995f * green + 0.10739696f * blue;
  const float s = 0.08830246f * red + 0.28171885f * green + 0.6299787f * blue;
  const float l_ = std::cbrt(l), m_ = std::cbrt(m), s_ = std::cbrt(s);
  return {0.21045426f * l_ + 0.7936178f * m_ - 0.004072047f * s_,
          1.9779985f * l_ - 2.4285922f * m_ + 0.4505937f * s_,
          0.025904037f * l_ + 0.78277177f * m_ - 0.80867577f * s_};
}

static float unit_clamp(float v) {
  if (!(v > 0.0f)) return 0.0f;  // negatives and NaN
  return v > 1.0f ? 1.0f : v;
}

LinearRgb oklab_to_linear_srgb(float l, float a, float b) {
  const float l_ = l + 0.39633778f * a + 0.21580376f * b;
  const float m_ = l - 0.105561346f * a - 0.06385417f * b;
  const float s_ = l - 0.08948418f * a - 1.2914855f * b;
  const float cl = l_ * l_ * l_, cm = m_ * m_ * m_, cs = s_ * s_ * s_;
  return {unit_clamp(4.0767417f * cl - 3.3077116f * cm + 0.23096994f * cs),
          unit_clamp(-1.268438f * cl + 2.6097574f * cm - 0.34131938f * cs),
          unit_clamp(-0.0041960864f * cl - 0.7034186f * cm + 1.7076147f * cs)};
}

LinearRgba blend_keeping_luminance(LinearRgba foreground, LinearRgba background, float t) {
  const auto mixed = [t](float fg, float bg) {
    const float f = srgb_encode(fg), b = srgb_encode(bg);
    return srgb_decode(b + t * (f - b));
  };
  const auto luminance = [](float r, float g, float b) { return 0.2126f * r + 0.7152f * g + 0.0722f * b; };
  const float yf = luminance(foreground.r, foreground.g, foreground.b);
  const float yb = luminance(background.r, background.g, background.b);
  const float ym = luminance(mixed(foreground.r, background.r), mixed(foreground.g, background.g),
                             mixed(foreground.b, background.b));
  float factor;
  if (std::fabs(yf - yb) < 0.0001f) {
    factor = t;
  } else {
    factor = (ym - yb) / (yf - yb);
    factor = factor > 1.0f ? 1.0f : factor;
    if (!(factor > 0.0f)) factor = 0.0f;  // negatives and NaN
  }
  return {foreground.r, foreground.g, foreground.b, foreground.a * factor};
}

}  // namespace draw
