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

struct Case {
  const char* name;
  std::vector<std::uint8_t> pixels;
  PictureSize from, to;
  std::vector<std::uint8_t> expected;
};

using Filter = std::vector<std::uint8_t> (*)(std::span<const std::uint8_t>, PictureSize, PictureSize);

void expect_cases(Filter filter, const std::vector<Case>& cases) {
  for (const Case& c : cases) EXPECT_EQ(filter(c.pixels, c.from, c.to), c.expected) << c.name;
}

TEST(ResampleTriangle, Examples) {
  expect_cases(resample_triangle, {
      // Shrinking widens the filter: weights 3/7, 3/7, 1/7 for the first output, 1/7, 3/7, 3/7 for the second.
      {"halving", grey_row({0, 100, 200, 200}), {4, 1}, {2, 1}, grey_row({71, 186})},
      {"to one pixel", grey_row({0, 255}), {2, 1}, {1, 1}, grey_row({128})},
      {"doubling interpolates", grey_row({0, 200}), {2, 1}, {4, 1}, grey_row({0, 50, 150, 200})},
      {"same size is a copy", grey_row({7, 9, 11}), {3, 1}, {3, 1}, grey_row({7, 9, 11})},
      {"one pixel everywhere", grey_row({90}), {1, 1}, {3, 2}, grey_row({90, 90, 90, 90, 90, 90})},
      {"zero size", grey_row({1}), {1, 1}, {0, 4}, {}},
  });
}

TEST(ResampleTriangle, ChannelsAreFilteredApart) {
  // Premultiplied transparent black beside opaque red keeps its alpha share in every channel.
  const std::vector<std::uint8_t> pixels = {0, 0, 0, 0, 200, 0, 0, 255};
  EXPECT_EQ(resample_triangle(pixels, {2, 1}, {1, 1}), (std::vector<std::uint8_t>{100, 0, 0, 128}));
}

TEST(ResampleLanczos3, Examples) {
  expect_cases(resample_lanczos3, {
      // Stretched over six source pixels each way: the whole row counts, the far pixels against the grain.
      {"halving", grey_row({0, 100, 200, 200}), {4, 1}, {2, 1}, grey_row({61, 200})},
      // The lobes overshoot past both ends of an edge; the bytes are clamped.
      {"doubling overshoots and is clamped", grey_row({0, 200}), {2, 1}, {4, 1}, grey_row({0, 47, 153, 235})},
      {"an edge rings", grey_row({0, 0, 255, 255}), {4, 1}, {8, 1}, grey_row({10, 0, 0, 54, 201, 255, 255, 245})},
      {"same size is a copy", grey_row({7, 9, 11, 250, 0}), {5, 1}, {5, 1}, grey_row({7, 9, 11, 250, 0})},
      {"one pixel everywhere", grey_row({90}), {1, 1}, {3, 2}, grey_row({90, 90, 90, 90, 90, 90})},
      {"zero size", grey_row({1}), {1, 1}, {4, 0}, {}},
  });
}

TEST(ResampleLanczos3, ColumnsAsRows) {
  // The vertical pass weighs as the horizontal one does.
  const std::vector<std::uint8_t> column = grey_row({0, 100, 200, 200});
  EXPECT_EQ(resample_lanczos3(column, {1, 4}, {1, 2}), grey_row({61, 200}));
}

}  // namespace resample_test
}  // namespace
}  // namespace draw
