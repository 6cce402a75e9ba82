#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "quillmere/window/toplevel_icon.hpp"

namespace quillmere {
namespace {

TEST(ToplevelIcon, PixelsArePremultipliedArgbWords) {
  struct Case {
    std::uint8_t r, g, b, a;
    std::uint32_t word;
  };
  const Case cases[] = {
      {255, 128, 7, 255, 0xFFFF8007u},  // opaque: the colour kept
      {200, 100, 50, 0, 0x00000000u},   // clear: nothing of the colour left
      {255, 255, 255, 128, 0x80808080u},
      {255, 100, 1, 128, 0x80803200u},  // 100 × 128 / 255 = 50 (0x32), 1 × 128 / 255 = 0: divided down
      {0, 0, 0, 255, 0xFF000000u},
  };
  for (const Case& c : cases) EXPECT_EQ(toplevel_icon_word(c.r, c.g, c.b, c.a), c.word) << int(c.a);
}

TEST(ToplevelIcon, TheBufferHoldsEverySizeInOrderAsLittleEndianWords) {
  std::vector<IconImage> images;
  std::size_t expected = 0;
  for (const std::uint32_t size : {16u, 24u, 32u, 48u, 64u, 128u, 256u}) {
    images.push_back({size, size, std::vector<std::uint8_t>(std::size_t{size} * size * 4, 255)});
    expected += 4u * size * size;
  }
  images[0].pixels[0] = 10;  // the first pixel: red 10, green, blue and alpha 255
  const std::vector<std::uint8_t> buffer = toplevel_icon_buffer(images);
  EXPECT_EQ(buffer.size(), expected);
  EXPECT_EQ(buffer.size(), 360704u);
  EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + 4), (std::vector<std::uint8_t>{255, 255, 10, 255}))
      << "blue, green, red, alpha in memory";
}

TEST(ToplevelIcon, NoWindowNoIcon) {
  const std::vector<IconImage> images{{16, 16, std::vector<std::uint8_t>(16 * 16 * 4)}};
  EXPECT_FALSE(set_wayland_toplevel_icon(nullptr, nullptr, images));
}

}  // namespace
}  // namespace quillmere
