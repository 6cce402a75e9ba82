#include "draw/model/colour.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace draw {
namespace {
namespace colour_test {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Expected values were worked out apart from this code, in single precision step by step; comparing
// with == pins every bit.

TEST(Srgb8ToLinear, DecodesEachChannelExactly) {
  struct Case {
    std::uint8_t c;
    float linear;
  };
  for (Case c : {Case{0, 0.0f}, Case{10, 0x1.8dd6c2p-9f}, Case{11, 0x1.b6a31ap-9f}, Case{128, 0x1.ba1516p-3f},
                 Case{216, 0x1.5f953cp-1f}, Case{255, 1.0f}}) {
    const LinearRgba red = srgb8_to_linear(c.c, 0, 0);
    const LinearRgba blue = srgb8_to_linear(0, 0, c.c);
    EXPECT_EQ(red, (LinearRgba{c.linear, 0, 0, 1})) << int(c.c);
    EXPECT_EQ(blue, (LinearRgba{0, 0, c.linear, 1})) << int(c.c);
  }
  EXPECT_EQ(srgb8_to_linear(255, 216, 48).r, 1.0f);
  EXPECT_EQ(srgb8_to_linear(255, 216, 48).g, 0x1.5f953cp-1f);
}

TEST(PackSrgb8, RedInTheLowByteAndSaturates) {
  struct Case {
    float r, g, b;
    std::uint32_t packed;
  };
  for (Case c : {Case{1, 0, 0, 0x0000FF}, Case{0, 1, 0, 0x00FF00}, Case{0, 0, 1, 0xFF0000}, Case{0, 0, 0, 0},
                 Case{1, 1, 1, 0xFFFFFF}, Case{2, -1, 0, 0x0000FF}, Case{kInf, -kInf, kNaN, 0x0000FF},
                 Case{kNaN, kNaN, kNaN, 0}, Case{1e30f, 0, 1.0001f, 0xFF00FF}}) {
    EXPECT_EQ(pack_srgb8(c.r, c.g, c.b), c.packed) << c.r << " " << c.g << " " << c.b;
  }
}

TEST(PackSrgb8, ReturnsEveryByteDecoded) {
  // The channels are independent: every value in every position, the others varying too.
  for (int v = 0; v < 256; ++v) {
    const auto r = static_cast<std::uint8_t>(v), g = static_cast<std::uint8_t>(255 - v),
               b = static_cast<std::uint8_t>(v ^ 0x5a);
    const LinearRgba linear = srgb8_to_linear(r, g, b);
    const std::uint32_t packed = pack_srgb8(linear.r, linear.g, linear.b);
    ASSERT_EQ(packed, std::uint32_t{r} | std::uint32_t{g} << 8 | std::uint32_t{b} << 16) << v;
    EXPECT_EQ(packed_red(packed), r);
    EXPECT_EQ(packed_green(packed), g);
    EXPECT_EQ(packed_blue(packed), b);
  }
}

TEST(Round8, HalvesAwayFromZeroAndClamps) {
  struct Case {
    float v;
    std::uint8_t byte;
  };
  // 0.5 / 255 and 1.5 / 255 land a little off the half in single precision; 127.5 / 255 is exact.
  for (Case c : {Case{0.5f, 128}, Case{127.4999f / 255.0f, 127}, Case{-0.001f, 0}, Case{-kInf, 0}, Case{kNaN, 0},
                 Case{1.0f, 255}, Case{1.002f, 255}, Case{kInf, 255}, Case{254.5f / 255.0f, 255},
                 Case{254.49f / 255.0f, 254}, Case{0.4f / 255.0f, 0}}) {
    EXPECT_EQ(round8(c.v), c.byte) << c.v;
  }
}

TEST(PremultiplySrgba8, MultipliesInLinearLight) {
  std::vector<std::uint8_t> pixels = {
      255, 255, 255, 128,  // encoded bytes multiplied would give 128
      200, 100, 50,  77,   //
      254, 254, 254, 254,  //
      1,   1,   1,   1,    //
      9,   8,   7,   255,  // opaque: unchanged
      9,   8,   7,   0,    // transparent: all zero
      200, 200, 200,       // trailing bytes: left alone
  };
  premultiply_srgba8(pixels);
  EXPECT_EQ(pixels, (std::vector<std::uint8_t>{188, 188, 188, 128, 116, 55, 25, 77, 254, 254, 254, 254, 0, 0, 0, 1,
                                               9, 8, 7, 255, 0, 0, 0, 0, 200, 200, 200}));
}

TEST(HslToLinear, SnapsToAnEightBitColour) {
  struct Case {
    float h, s, l;
    std::uint8_t r, g, b;
  };
  for (Case c : {Case{0, 1, 0.5f, 255, 0, 0}, Case{120, 1, 0.5f, 0, 255, 0}, Case{240, 1, 0.5f, 0, 0, 255},
                 Case{-120, 1, 0.5f, 0, 0, 255}, Case{600, 1, 0.5f, 0, 0, 255}, Case{30, 0.5f, 0.25f, 96, 64, 32},
                 Case{200, 0.8f, 0.6f, 71, 180, 235}, Case{-90, 1, 0.5f, 128, 0, 255}, Case{77, 0, 1, 255, 255, 255},
                 Case{kNaN, 1, 0.5f, 0, 0, 0}}) {
    EXPECT_EQ(hsl_to_linear(c.h, c.s, c.l), srgb8_to_linear(c.r, c.g, c.b)) << c.h << " " << c.s << " " << c.l;
  }
}

TEST(LinearToHue, FromTheEncodedChannels) {
  struct Case {
    float r, g, b;
    float hue;
  };
  for (Case c : {Case{0.5f, 0.5f, 0.5f, 0}, Case{0, 0, 0, 0}, Case{0, 0, 1, 240}, Case{1, 0, 0, 0},
                 Case{0, 1, 0, 120}, Case{1, 1, 0.2f, 60},  // red ties with green and wins
                 Case{0, 1, 1, 180},                        // green ties with blue and wins
                 Case{1, 0, 1, 300}, Case{0.2f, 0.5f, 0.1f, 0x1.8be342p+6f}, Case{0.8f, 0.1f, 0.3f, 0x1.4ebb1ap+8f},
                 Case{0.1f, 0.2f, 0.9f, 0x1.c52d8ep+7f}, Case{kNaN, 0, 1, 0}, Case{kNaN, kNaN, kNaN, 0},
                 Case{kInf, kInf, 0, 0}}) {
    EXPECT_EQ(linear_to_hue(c.r, c.g, c.b), c.hue) << c.r << " " << c.g << " " << c.b;
  }
}

TEST(EncodedHsl, BothWaysUnrounded) {
  struct Case {
    EncodedRgb rgb;
    Hsl hsl;
  };
  for (Case c : {
           Case{{1, 0, 0}, {0, 1, 0.5f}},
           Case{{0, 0, 1}, {240, 1, 0.5f}},
           Case{{0.5f, 0.5f, 0.5f}, {0, 0, 0.5f}},        // grey: no hue, no saturation
           Case{{0.75f, 0.25f, 0.25f}, {0, 0.5f, 0.5f}},
           Case{{0.2f, 0.4f, 0.3f}, {150, 1.0f / 3, 0.3f}},
       }) {
    const Hsl hsl = encoded_to_hsl(c.rgb.r, c.rgb.g, c.rgb.b);
    EXPECT_NEAR(hsl.hue, c.hsl.hue, 1e-4) << c.rgb.r << " " << c.rgb.g << " " << c.rgb.b;
    EXPECT_NEAR(hsl.saturation, c.hsl.saturation, 1e-6);
    EXPECT_NEAR(hsl.lightness, c.hsl.lightness, 1e-6);
    const EncodedRgb back = hsl_to_encoded(hsl.hue, hsl.saturation, hsl.lightness);
    EXPECT_NEAR(back.r, c.rgb.r, 1e-6);
    EXPECT_NEAR(back.g, c.rgb.g, 1e-6);
    EXPECT_NEAR(back.b, c.rgb.b, 1e-6);
  }
  // Not snapped to 8 bits, unlike hsl_to_linear.
  EXPECT_EQ(hsl_to_encoded(0, 0, 0.3f).r, 0.3f);
}

TEST(Oklab, FromLinearSrgb) {
  struct Case {
    float r, g, b;
    OkLab lab;
  };
  for (Case c : {Case{1, 1, 1, {1.0f, 0.0f, 0x1p-24f}}, Case{0, 0, 0, {0, 0, 0}},
                 Case{0.2f, 0.5f, 0.1f, {0x1.74d6cap-1f, -0x1.afcbc8p-4f, 0x1.a47248p-4f}},
                 // Negative light has a negative cube root, not NaN.
                 Case{-0.1f, 0, 0, {-0x1.2a7764p-2f, -0x1.ab8226p-4f, -0x1.de8438p-5f}}}) {
    EXPECT_EQ(linear_srgb_to_oklab(c.r, c.g, c.b), c.lab) << c.r << " " << c.g << " " << c.b;
  }
}

TEST(Oklab, ToLinearSrgbClampsEachChannel) {
  struct Case {
    float l, a, b;
    LinearRgb rgb;
  };
  for (Case c : {Case{1, 0, 0, {1.0f, 1.0f, 0x1.fffffep-1f}},
                 Case{0.6f, 0.1f, -0.05f, {0x1.8fc07cp-2f, 0x1.0d7fe6p-3f, 0x1.55ca5ap-2f}},
                 // Out of gamut: green and blue come out negative and are clipped; red is not rescaled.
                 Case{0.5f, 0.2f, 0.1f, {0x1.1750fep-1f, 0, 0}}, Case{1.2f, 0, 0, {1, 1, 1}},
                 Case{kNaN, 0, 0, {0, 0, 0}}}) {
    EXPECT_EQ(oklab_to_linear_srgb(c.l, c.a, c.b), c.rgb) << c.l << " " << c.a << " " << c.b;
  }
}

TEST(BlendKeepingLuminance, ScalesTheForegroundAlpha) {
  struct Case {
    const char* name;
    LinearRgba foreground, background;
    float t;
    float alpha;
  };
  const Case cases[] = {
      // Half way in sRGB between black and white is far from half the light.
      {"black over white", {0, 0, 0, 1}, {1, 1, 1, 1}, 0.5f, 0x1.926934p-1f},
      {"white over black", {1, 1, 1, 1}, {0, 0, 0, 1}, 0.5f, 0x1.b65b2ep-3f},
      {"colour over colour", {0.9f, 0.2f, 0.1f, 0.8f}, {0.05f, 0.1f, 0.3f, 1}, 0.25f, 0x1.bb2bcp-4f},
      {"t = 1 keeps the alpha", {1, 1, 1, 0.75f}, {0, 0, 0, 1}, 1, 0.75f},
      {"t = 0 hides", {1, 1, 1, 0.75f}, {0, 0, 0, 1}, 0, 0},
      {"equal luminance uses t", {0.3f, 0.3f, 0.3f, 0.5f}, {0.3f, 0.3f, 0.3f, 0}, 0.4f, 0.2f},
      {"NaN foreground", {kNaN, 0, 0, 1}, {1, 1, 1, 1}, 0.5f, 0},
  };
  for (const Case& c : cases) {
    const LinearRgba out = blend_keeping_luminance(c.foreground, c.background, c.t);
    EXPECT_EQ(out.a, c.alpha) << c.name;
    // The caret keeps its own hue.
    if (c.name[0] != 'N') {
      EXPECT_EQ((LinearRgba{out.r, out.g, out.b, c.foreground.a}), c.foreground) << c.name;
    }
  }
}

}  // namespace colour_test
}  // namespace
}  // namespace draw
