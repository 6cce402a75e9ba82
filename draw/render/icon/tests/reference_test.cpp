// Icons drawn against reference pictures that were looked at when they were accepted. Run with
// QUILLMERE_WRITE_REFERENCES=1 to write them again (then look at each before committing it).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "draw/picture/decoder.hpp"
#include "draw/picture/tests/encode.hpp"
#include "draw/render/icon/icon.hpp"

namespace draw {
namespace {
namespace reference_test {

LinearRgb linear(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  const LinearRgba c = srgb8_to_linear(r, g, b);
  return {c.r, c.g, c.b};
}

std::vector<std::uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(IconReferences, MatchTheAcceptedPictures) {
  IconPalette themed;
  themed.accent = linear(0x8A, 0x3A, 0xB9);
  themed.badge = linear(0xE0, 0x7B, 0x00);
  IconPalette blue_highlight;
  blue_highlight.highlight = linear(0x3A, 0x9A, 0xD9);
  struct Case {
    const char* file;
    std::vector<std::string_view> layers;
    std::uint32_t size;
    IconPalette palette;
  };
  const std::vector<Case> cases = {
      {"to_do_done_themed_16.png", {icons::kToDoBox, icons::kCheckMark}, 16, themed},
      {"to_do_done_themed_32.png", {icons::kToDoBox, icons::kCheckMark}, 32, themed},
      {"to_do_done_authored_32.png", {icons::kToDoBox, icons::kCheckMark}, 32, {}},
      {"star_blue_highlight_32.png", {icons::kStar}, 32, blue_highlight},
  };
  const bool write = std::getenv("QUILLMERE_WRITE_REFERENCES") != nullptr;
  for (const Case& c : cases) {
    const IconImage image = parse_icon_svg(c.layers, c.size, linear(0x20, 0x20, 0x20), c.palette);
    const std::string path = std::string(QUILLMERE_ICON_REFERENCES) + "/" + c.file;
    if (write) {
      const std::vector<std::uint8_t> png = testing::encode_png_rgba(image.width, image.height, image.pixels);
      std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                                  static_cast<std::streamsize>(png.size()));
      continue;
    }
    const std::vector<std::uint8_t> encoded = read_file(path);
    auto decoder = open_image_decoder(encoded);
    ASSERT_TRUE(decoder) << c.file;
    ASSERT_EQ(decoder->size(), (PictureSize{c.size, c.size})) << c.file;
    auto reference = std::move(*decoder).decode_rgba8();
    ASSERT_TRUE(reference) << c.file;
    // A path rasterizer of another version may move an edge pixel's coverage a little.
    std::size_t differing = 0;
    for (std::size_t at = 0; at < image.pixels.size(); at += 4) {
      for (std::size_t channel = 0; channel < 4; ++channel) {
        if (std::abs(int{image.pixels[at + channel]} - int{(*reference)[at + channel]}) > 2) {
          ++differing;
          break;
        }
      }
    }
    EXPECT_LE(differing, std::size_t{c.size} * c.size / 100) << c.file;
  }
}

}  // namespace reference_test
}  // namespace
}  // namespace draw
