// Colour conversions between the stored form of colours (8-bit sRGB channels, packed into a u32 with
// red in the low byte) and the linear light the renderer draws in, plus HSL hues and OKLab.
//
// Every result is fixed to the bit: all arithmetic is single precision with the constants written
// here, in the order written here, and every rounding to 8 bits is round8 (× 255, nearest with halves
// away from zero, clamped to 0..255, NaN and negatives to 0). Two callers that convert the same colour
// therefore always agree on the bytes that reach the screen and the stored files. Pure functions;
// safe from any thread.
#pragma once

#include <cstdint>
#include <span>

namespace draw {

// Linear-light colour, nominally 0..1 per channel; alpha where stated.
struct LinearRgb {
  float r = 0, g = 0, b = 0;
  friend bool operator==(const LinearRgb&, const LinearRgb&) = default;
};
struct LinearRgba {
  float r = 0, g = 0, b = 0, a = 1;
  friend bool operator==(const LinearRgba&, const LinearRgba&) = default;
};
struct OkLab {
  float l = 0, a = 0, b = 0;
  friend bool operator==(const OkLab&, const OkLab&) = default;
};

// The sRGB transfer curves on one channel, no clamping (values outside 0..1 follow the formulas).
float srgb_decode(float v);
float srgb_encode(float v);
// v × 255 rounded to nearest, halves away from zero, clamped to 0..255; NaN gives 0.
std::uint8_t round8(float v);

// (red, green, blue) 8-bit sRGB to linear light, alpha 1.
LinearRgba srgb8_to_linear(std::uint8_t red, std::uint8_t green, std::uint8_t blue);
// Linear light to the packed form red | green << 8 | blue << 16; each channel is encoded unclamped,
// then round8 saturates it.
std::uint32_t pack_srgb8(float red, float green, float blue);
// The packed form's bytes, for callers that hold a packed colour.
inline std::uint8_t packed_red(std::uint32_t packed) { return static_cast<std::uint8_t>(packed); }
inline std::uint8_t packed_green(std::uint32_t packed) { return static_cast<std::uint8_t>(packed >> 8); }
inline std::uint8_t packed_blue(std::uint32_t packed) { return static_cast<std::uint8_t>(packed >> 16); }

// Premultiplies RGBA8 pixels in place, in linear light: each colour byte c of a pixel with alpha a
// (0 < a < 255) becomes round8(encode(decode(c / 255) × a / 255)). Opaque pixels keep their bytes,
// transparent ones become (0, 0, 0, 0), and 1 to 3 trailing bytes are left alone.
void premultiply_srgba8(std::span<std::uint8_t> pixels);

// Hue (degrees, 0 ≤ hue < 360 for finite channels), saturation and lightness (0..1) of sRGB-encoded
// channels, unrounded.
struct Hsl {
  float hue = 0, saturation = 0, lightness = 0;
  friend bool operator==(const Hsl&, const Hsl&) = default;
};
// sRGB-encoded channels, unrounded and unclamped.
struct EncodedRgb {
  float r = 0, g = 0, b = 0;
  friend bool operator==(const EncodedRgb&, const EncodedRgb&) = default;
};
// The HSL of encoded channels: l = (max + min) / 2, s = d / (1 − |2l − 1|) with d = max − min, and a
// hue of 0 with saturation 0 for greys (d = 0). Ties between the largest channels go to red, then green;
// a NaN channel is passed over when the largest and smallest are found. The hue is reduced by a
// floating remainder into 0..360 and may be no number when a channel is not finite.
Hsl encoded_to_hsl(float r, float g, float b);
// The HSL-to-RGB formulas of CSS Color 4 to encoded channels, neither rounded nor clamped.
EncodedRgb hsl_to_encoded(float hue, float saturation, float lightness);

// A hue (degrees), saturation and lightness (0..1) to linear light, snapped to the nearest 8-bit sRGB
// colour so that the result is exactly representable in the packed form. Alpha 1.
LinearRgba hsl_to_linear(float hue, float saturation, float lightness);
// The HSL hue in degrees, 0 ≤ hue < 360, of a linear colour, computed on its sRGB-encoded channels;
// 0 for greys. Ties between the largest channels go to red, then green. A NaN channel is passed over
// when the largest and smallest channels are found; a hue that comes out as no number (a NaN or
// infinite channel) is 0.
float linear_to_hue(float red, float green, float blue);

OkLab linear_srgb_to_oklab(float red, float green, float blue);
// Each channel clamped to 0..1 (NaN to 0): out-of-gamut colours are clipped, not scaled.
LinearRgb oklab_to_linear_srgb(float l, float a, float b);

// The foreground with its alpha scaled so that, drawn with ordinary alpha blending in linear light over
// the background, it has the luminance of a mix of the two by t in sRGB-encoded space: a caret fading in
// equal steps of t looks evenly spaced and keeps its own hue. The background's alpha is not read. When
// the two have (nearly) the same luminance the alpha is scaled by t itself; a factor that is no number
// (from NaN input) is 0.
LinearRgba blend_keeping_luminance(LinearRgba foreground, LinearRgba background, float t);

}  // namespace draw
