#include "draw/font/glyph_raster.hpp"

#include <gtest/gtest.h>

namespace draw {
namespace {
namespace glyph_raster_test {

TEST(GlyphMasks, LuminanceTablesCorrectDarkTextMost) {
  // White text is left alone; every darker level raises partial coverage more.
  for (int i = 0; i < 256; ++i) EXPECT_EQ(luminance_table(16)[i], i);
  for (std::uint8_t level = 0; level < 16; ++level) {
    const auto& table = luminance_table(level);
    EXPECT_EQ(table[0], 0) << int(level);
    EXPECT_EQ(table[255], 255) << int(level);
    for (int i = 1; i < 255; ++i) EXPECT_GE(table[i], luminance_table(level + 1)[i]) << int(level) << " " << i;
  }
  EXPECT_EQ(luminance_table(0)[128], 201);
  EXPECT_GT(luminance_table(0)[128], luminance_table(8)[128]);

  struct Case {
    const char* name;
    LinearRgba colour;
    std::uint8_t level;
  };
  const Case cases[] = {
      {"black", {0, 0, 0, 1}, 0},
      {"white", {1, 1, 1, 1}, 16},
      {"mid grey", {0.214f, 0.214f, 0.214f, 1}, 8},
      {"red", {0.5f, 0, 0, 1}, 6},
      {"a green of the red's luminance", {0, 0.5f * 0.2126f / 0.7152f, 0, 1}, 6},
  };
  for (const Case& c : cases) EXPECT_EQ(luminance_level(c.colour), c.level) << c.name;
}

}  // namespace glyph_raster_test
}  // namespace
}  // namespace draw
