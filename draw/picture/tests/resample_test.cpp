#include "draw/picture/resample.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace draw {
namespace {
namespace resample_test {

std::vector<std::uint8_t> grey_row(std::initializer_list<std::uint8_t> values) {
  std::vector<std::uint8_t> out;
  for (std::uint8_t v : values) out.insert(out.end(), {v, v, v, 255});
  return out;
}

TEST(ResampleTriangle, Examples) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> pixels;
    PictureSize from, to;
    std::vector<std::uint8_t> expected;
  };
  const std::vector<Case> cases = {
      // Shrinking widens the filter: weights 3/7, 3/7, 1/7 for the first output, 1/7, 3/7, 3/7 for the second.
      {"halving", grey_row({0, 100, 200, 200}), {4, 1}, {2, 1}, grey_row({71, 186})},
      {"to one pixel", grey_row({0, 255}), {2, 1}, {1, 1}, grey_row({128})},
      {"doubling interpolates", grey_row({0, 200}), {2, 1}, {4, 1}, grey_row({0, 50, 150, 200})},
      {"same size is a copy", grey_row({7, 9, 11}), {3, 1}, {3, 1}, grey_row({7, 9, 11})},
      {"one pixel everywhere", grey_row({90}), {1, 1}, {3, 2}, grey_row({90, 90, 90, 90, 90, 90})},
      {"zero size", grey_row({1}), {1, 1}, {0, 4}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(resample_triangle(c.pixels, c.from, c.to), c.expected) << c.name;
}

TEST(ResampleTriangle, ChannelsAreFilteredApart) {
  // Premultiplied transparent black beside opaque red keeps its alpha share in every channel.
  const std::vector<std::uint8_t> pixels = {0, 0, 0, 0, 200, 0, 0, 255};
  EXPECT_EQ(resample_triangle(pixels, {2, 1}, {1, 1}), (std::vector<std::uint8_t>{100, 0, 0, 128}));
}

}  // namespace resample_test
}  // namespace
}  // namespace draw
