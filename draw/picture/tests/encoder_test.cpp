#include "draw/picture/encoder.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "draw/picture/decoder.hpp"

namespace draw {
namespace {
namespace encoder_test {

std::vector<std::uint8_t> decoded(const std::optional<std::vector<std::uint8_t>>& encoded) {
  if (!encoded) return {};
  auto decoder = open_image_decoder(*encoded);
  if (!decoder) return {};
  auto pixels = std::move(*decoder).decode_rgba8();
  return pixels ? std::move(*pixels) : std::vector<std::uint8_t>{};
}

// A 5 × 3 picture of every kind, written and read back through our own decoder.
TEST(PictureEncoder, WrittenPicturesReadBack) {
  std::vector<std::uint8_t> rgba, rgb, indices, opaque;
  const std::array<std::array<std::uint8_t, 3>, 3> palette{{{255, 0, 0}, {0, 128, 0}, {10, 20, 250}}};
  for (std::uint8_t i = 0; i < 15; ++i) {
    const std::uint8_t index = i % 3;
    indices.push_back(index);
    opaque.insert(opaque.end(), {palette[index][0], palette[index][1], palette[index][2], 255});
    rgba.insert(rgba.end(), {static_cast<std::uint8_t>(i * 17), 40, 200, static_cast<std::uint8_t>(i * 16)});
    rgb.insert(rgb.end(), {120, 120, 120});
  }
  EXPECT_EQ(decoded(encode_palette_png(5, 3, palette, indices, PngText{"Key", "value"})), opaque);
  EXPECT_EQ(decoded(encode_rgba_png(5, 3, rgba)), rgba);
  const std::vector<std::uint8_t> grey = decoded(encode_rgb_jpeg(5, 3, rgb, 90));
  ASSERT_EQ(grey.size(), 5u * 3 * 4);
  for (std::size_t at = 0; at < grey.size(); at += 4) {
    EXPECT_NEAR(grey[at], 120, 2);
    EXPECT_EQ(grey[at + 3], 255);
  }
}

TEST(PictureEncoder, RefusalsAreNothing) {
  const std::array<std::array<std::uint8_t, 3>, 1> one{{{1, 2, 3}}};
  const std::vector<std::uint8_t> four(4, 0);
  struct Case {
    const char* name;
    std::optional<std::vector<std::uint8_t>> encoded;
  };
  const Case cases[] = {
      {"palette png without colours", encode_palette_png(2, 2, {}, four, std::nullopt)},
      {"palette png with too few indices", encode_palette_png(3, 2, one, four, std::nullopt)},
      {"palette png index past the palette", encode_palette_png(2, 2, one, std::vector<std::uint8_t>{0, 0, 0, 5}, std::nullopt)},
      {"empty rgba png", encode_rgba_png(0, 0, {})},
      {"rgba png with too few bytes", encode_rgba_png(2, 2, four)},
      {"jpeg of 65,536 pixels across", encode_rgb_jpeg(65536, 1, std::vector<std::uint8_t>(65536 * 3, 0), 90)},
      {"jpeg with too few bytes", encode_rgb_jpeg(2, 2, four, 90)},
  };
  for (const Case& c : cases) EXPECT_FALSE(c.encoded) << c.name;
}

}  // namespace encoder_test
}  // namespace
}  // namespace draw
