#include "canvas/gpu/page/background/recolour.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {
namespace recolour_test {

const draw::LinearRgba kBlack{0, 0, 0, 1};
const draw::LinearRgba kWhite{1, 1, 1, 1};

std::uint8_t hex_byte(std::string_view two) { return static_cast<std::uint8_t>(std::stoi(std::string(two), nullptr, 16)); }

draw::OkLab oklab_of(std::string_view hex) {
  const draw::LinearRgba c = draw::srgb8_to_linear(hex_byte(hex.substr(1, 2)), hex_byte(hex.substr(3, 2)),
                                                   hex_byte(hex.substr(5, 2)));
  return draw::linear_srgb_to_oklab(c.r, c.g, c.b);
}

// Dark theme, black background and white text: white becomes black; which colours are recoloured.
TEST(TemplateArtRecolour, WhichColoursAreRecoloured) {
  struct Case {
    const char* svg;
    const char* recoloured;
  };
  const Case cases[] = {
      {R"(fill="#ffffff")", R"(fill="#000000")"},
      {R"(fill="#FFFFFF")", R"(fill="#000000")"},
      {R"(fill="#FfFfFf"/>)", R"(fill="#000000"/>)"},
      {"#ffffff", "#000000"},
      {"url(#ffffff)", "url(#000000)"},
      {"##ffffff", "##000000"},
      {"#ffffff-#ffffff", "#000000-#000000"},
      {"#ffffffa", "#ffffffa"},
      {"#ffffff0", "#ffffff0"},
      {"#fff", "#fff"},
      {"#fffff", "#fffff"},
      {"#fffffg", "#fffffg"},
      {"# ffffff", "# ffffff"},
      {"#ffffff\xc3\xa9", "#000000\xc3\xa9"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(canvas::recolour_art(c.svg, kBlack, kWhite), c.recoloured) << c.svg;
}

TEST(TemplateArtRecolour, BlackMovesSeventyPercentTowardsTheText) {
  const std::string black = canvas::recolour_art("#000000", kBlack, kWhite);
  ASSERT_EQ(black.size(), 7u);
  const draw::OkLab lab = oklab_of(black);
  EXPECT_NEAR(lab.l, 0.7f, 0.005f) << black;
  EXPECT_NEAR(lab.a, 0.0f, 0.005f) << black;
  EXPECT_NEAR(lab.b, 0.0f, 0.005f) << black;
  // A mid grey lands between: L_bg + 0.7 × √(1 − L).
  const draw::OkLab grey = oklab_of("#808080");
  EXPECT_NEAR(oklab_of(canvas::recolour_art("#808080", kBlack, kWhite)).l, 0.7f * std::sqrt(1 - grey.l), 0.005f);
}

TEST(TemplateArtRecolour, WhiteTakesTheBackgroundWithItsHue) {
  const draw::LinearRgba navy = draw::srgb8_to_linear(0x1a, 0x22, 0x40);
  const draw::OkLab background = draw::linear_srgb_to_oklab(navy.r, navy.g, navy.b);
  const draw::OkLab white = oklab_of(canvas::recolour_art("#ffffff", navy, kWhite));
  EXPECT_NEAR(white.l, background.l, 0.005f);
  EXPECT_NEAR(white.a, background.a, 0.005f);
  EXPECT_NEAR(white.b, background.b, 0.005f);
}

}  // namespace recolour_test
}  // namespace
