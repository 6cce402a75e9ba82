// Icons drawn against reference pictures that were looked at when they were accepted. Run with
// QUILLMERE_WRITE_REFERENCES=1 to write them again (then look at each before committing it).
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "draw/render/icon/icon.hpp"
#include "draw/render/icon/tests/reference_picture.hpp"

namespace draw {
namespace {
namespace reference_test {

LinearRgb linear(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  const LinearRgba c = srgb8_to_linear(r, g, b);
  return {c.r, c.g, c.b};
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
  for (const Case& c : cases) {
    const IconImage image = parse_icon_svg(c.layers, c.size, linear(0x20, 0x20, 0x20), c.palette);
    const std::string path = std::string(QUILLMERE_ICON_REFERENCES) + "/" + c.file;
    if (testing::writing_references()) {
      testing::write_reference(path, image.width, image.height, image.pixels);
      continue;
    }
    const std::optional<std::size_t> differing = testing::pixels_off_reference(path, c.size, c.size, image.pixels);
    ASSERT_TRUE(differing) << c.file;
    EXPECT_LE(*differing, std::size_t{c.size} * c.size / 100) << c.file;
  }
}

}  // namespace reference_test
}  // namespace
}  // namespace draw
