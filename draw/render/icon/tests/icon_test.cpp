#include "draw/render/icon/icon.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "draw/picture/base64.hpp"
#include "draw/picture/tests/encode.hpp"
#include "draw/render/icon/class_shift.hpp"

namespace draw {
namespace {
namespace icon_test {

using Pixel = std::array<int, 4>;

std::string svg(std::string_view body) {
  return R"x(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)x" + std::string(body) + "</svg>";
}

IconImage draw_layers(const std::vector<std::string>& layers, std::uint32_t size, LinearRgb colour = {},
                      const IconPalette& palette = {}) {
  std::vector<std::string_view> views(layers.begin(), layers.end());
  return parse_icon_svg(views, size, colour, palette);
}

Pixel pixel_at(const IconImage& image, std::uint32_t x, std::uint32_t y) {
  const std::uint8_t* p = image.pixels.data() + (std::size_t{y} * image.width + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

LinearRgb linear(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  const LinearRgba c = srgb8_to_linear(r, g, b);
  return {c.r, c.g, c.b};
}

std::string png_data_url(const std::vector<std::uint8_t>& png) {
  auto layer = image_to_icon_svg(png);
  const std::size_t start = layer->find("data:");
  return layer->substr(start, layer->find('"', start) - start);
}

constexpr const char* kSquare = "M0 0H16V16H0Z";

TEST(ParseIconSvg, EmptyAndZeroSized) {
  const IconImage empty = draw_layers({}, 16);
  EXPECT_EQ(empty.width, 16u);
  EXPECT_EQ(empty.height, 16u);
  EXPECT_EQ(empty.pixels, std::vector<std::uint8_t>(16 * 16 * 4, 0));
  const IconImage none = draw_layers({svg(std::string("<path d=\"") + kSquare + "\"/>")}, 0);
  EXPECT_EQ(none.width, 0u);
  EXPECT_TRUE(none.pixels.empty());
}

TEST(ParseIconSvg, PaintsAtAPixel) {
  const std::string red_png = png_data_url(testing::encode_png_rgba(2, 2, std::vector<std::uint8_t>{
      255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255}));
  struct Case {
    const char* name;
    std::string body;
    std::uint32_t x, y;
    Pixel expected;
  };
  const std::vector<Case> cases = {
      {"no fill or stroke is black", "<path d=\"M0 0H16V16H0Z\"/>", 8, 8, {0, 0, 0, 255}},
      {"half opacity keeps the colour", R"x(<path d="M0 0H16V16H0Z" fill="#336699" fill-opacity="0.5"/>)x", 3, 3,
       {0x33, 0x66, 0x99, 128}},
      {"stroke only: the line", R"x(<path d="M0 8.5H16" fill="none" stroke="#ff0000"/>)x", 4, 8, {255, 0, 0, 255}},
      {"stroke only: 1 unit wide", R"x(<path d="M0 8.5H16" fill="none" stroke="#ff0000"/>)x", 4, 7, {0, 0, 0, 0}},
      {"stroke only: no fill inside", R"x(<path d="M2 2H14V14H2Z" fill="none" stroke="#ff0000"/>)x", 8, 8, {0, 0, 0, 0}},
      {"stroke width", R"x(<path d="M0 8H16" fill="none" stroke="#00ff00" stroke-width="4"/>)x", 4, 6, {0, 255, 0, 255}},
      {"stroke over fill", R"x(<path d="M0 8H16" fill="#0000ff" stroke="#00ff00" stroke-width="4"/>)x", 4, 9,
       {0, 255, 0, 255}},
      {"even-odd leaves the hole", R"x(<path d="M0 0H16V16H0ZM4 4H12V12H4Z" fill-rule="evenodd"/>)x", 8, 8, {0, 0, 0, 0}},
      {"non-zero fills it", R"x(<path d="M0 0H16V16H0ZM4 4H12V12H4Z"/>)x", 8, 8, {0, 0, 0, 255}},
      {"equal offsets: first colour before",
       R"x(<linearGradient id="g" gradientUnits="userSpaceOnUse" x1="0" x2="16"><stop offset="0.5" stop-color="#ff0000"/>)x"
       R"x(<stop offset="50%" stop-color="#0000ff"/></linearGradient><path d="M0 0H16V16H0Z" fill="url(#g)"/>)x",
       7, 8, {255, 0, 0, 255}},
      {"equal offsets: second colour from there on",
       R"x(<linearGradient id="g" gradientUnits="userSpaceOnUse" x1="0" x2="16"><stop offset="0.5" stop-color="#ff0000"/>)x"
       R"x(<stop offset="50%" stop-color="#0000ff"/></linearGradient><path d="M0 0H16V16H0Z" fill="url(#g)"/>)x",
       8, 8, {0, 0, 255, 255}},
      {"zero-height box: vertical fraction 0",
       R"x(<linearGradient id="g" x2="0" y2="1"><stop stop-color="#ff0000"/><stop offset="1" stop-color="#0000ff"/>)x"
       R"x(</linearGradient><path d="M2 8H14" fill="none" stroke="url(#g)" stroke-width="2"/>)x",
       8, 8, {255, 0, 0, 255}},
      {"coincident points: t = 1",
       R"x(<linearGradient id="g" x1="0.5" y1="0.5" x2="0.5" y2="0.5"><stop offset="0" stop-color="#ff0000"/>)x"
       R"x(<stop offset="1" stop-color="#0000ff"/></linearGradient><path d="M0 0H16V16H0Z" fill="url(#g)"/>)x",
       2, 2, {0, 0, 255, 255}},
      {"bounding-box gradient across the path",
       R"x(<linearGradient id="g"><stop offset="0" stop-color="#000000"/><stop offset="1" stop-color="#ffffff"/>)x"
       R"x(</linearGradient><path d="M8 0H16V16H8Z" fill="url(#g)"/>)x",
       8, 8, {71, 71, 71, 255}},  // p.x 8.5 is 1/16 of the box: linear 1/16 encodes as 71
      {"drawn inside defs", R"x(<defs><path d="M0 0H16V16H0Z" fill="#00ff00"/></defs>)x", 8, 8, {0, 255, 0, 255}},
      {"no attribute from the group", R"x(<g fill="#ff0000" transform="scale(0.5)"><path d="M0 0H16V16H0Z"/></g>)x", 12,
       12, {0, 0, 0, 255}},
      {"other shapes are not drawn", R"x(<rect width="16" height="16" fill="#ff0000"/><circle r="8"/>)x", 1, 1,
       {0, 0, 0, 0}},
      {"an image that is no PNG data URL is skipped",
       R"x(<image x="0" y="0" width="16" height="16" href="data:image/jpeg;base64,AAAA"/>)x"
       R"x(<path d="M0 0H16V16H0Z" fill="#00ff00"/>)x",
       8, 8, {0, 255, 0, 255}},
      {"an image of bad base64 is skipped",
       R"x(<image x="0" y="0" width="16" height="16" href="data:image/png;base64,%%%"/><path d="M0 0H8V8H0Z"/>)x", 2, 2,
       {0, 0, 0, 255}},
      {"an image is drawn where it is placed", R"x(<image x="0" y="0" width="8" height="16" href=")x" + red_png + "\"/>",
       3, 8, {255, 0, 0, 255}},
      {"and nowhere else", R"x(<image x="0" y="0" width="8" height="16" href=")x" + red_png + "\"/>", 12, 8, {0, 0, 0, 0}},
      {"images go under the layer's paths",
       R"x(<path d="M0 0H16V16H0Z" fill="#0000ff"/><image x="0" y="0" width="16" height="16" href=")x" + red_png + "\"/>",
       8, 8, {0, 0, 255, 255}},
      {"an image rounding to no width is not drawn",
       R"x(<image x="4" y="0" width="0.01" height="16" href=")x" + red_png + "\"/>", 4, 8, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const IconImage image = draw_layers({svg(c.body)}, 16);
    EXPECT_EQ(pixel_at(image, c.x, c.y), c.expected) << c.name;
  }
}

TEST(ParseIconSvg, LaterLayersDrawOnTop) {
  const IconImage image = draw_layers({svg(R"x(<path d="M0 0H16V16H0Z" fill="#ff0000"/>)x"),
                                       svg(R"x(<path d="M0 0H8V16H0Z" fill="#0000ff"/>)x")}, 16);
  EXPECT_EQ(pixel_at(image, 2, 2), (Pixel{0, 0, 255, 255}));
  EXPECT_EQ(pixel_at(image, 12, 2), (Pixel{255, 0, 0, 255}));
}

TEST(ParseIconSvg, CurrentColourAndClasses) {
  IconPalette blue_accent;
  blue_accent.accent = linear(0, 0, 255);
  IconPalette own_accent;
  own_accent.accent = linear(0x33, 0x66, 0xCC);
  IconPalette red_accent;
  red_accent.accent = linear(255, 0, 0);
  struct Case {
    const char* name;
    std::string body;
    IconPalette palette;
    Pixel expected;
  };
  const std::vector<Case> cases = {
      {"currentColor follows the caller, never recoloured",
       R"x(<path class="accent" d="M0 0H16V16H0Z" fill="currentColor"/>)x", blue_accent, {0x80, 0x40, 0x20, 255}},
      {"the class moves onto the palette colour", R"x(<path class="accent" d="M0 0H16V16H0Z" fill="#ff0000"/>)x",
       blue_accent, {0, 0, 255, 255}},
      {"a palette colour equal to the mean changes nothing",
       R"x(<path class="accent" d="M0 0H16V16H0Z" fill="#3366cc"/>)x", own_accent, {0x33, 0x66, 0xCC, 255}},
      {"greys stay grey, the lightness moved", R"x(<path class="accent" d="M0 0H16V16H0Z" fill="#404040"/>)x",
       red_accent, {0x7F, 0x7F, 0x7F, 255}},
      {"two words are no class", R"x(<path class="accent other" d="M0 0H16V16H0Z" fill="#ff0000"/>)x", blue_accent,
       {255, 0, 0, 255}},
      {"no palette colour, no change", R"x(<path class="highlight" d="M0 0H16V16H0Z" fill="#ff0000"/>)x", blue_accent,
       {255, 0, 0, 255}},
      {"gradient stops are shifted too",
       R"x(<linearGradient id="g"><stop stop-color="#ff0000"/><stop offset="1" stop-color="#ff0000"/></linearGradient>)x"
       R"x(<path class="accent" d="M0 0H16V16H0Z" fill="url(#g)"/>)x",
       blue_accent, {0, 0, 255, 255}},
  };
  for (const Case& c : cases) {
    const IconImage image = draw_layers({svg(c.body)}, 16, linear(0x80, 0x40, 0x20), c.palette);
    const Pixel got = pixel_at(image, 8, 8);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], c.expected[i], 1) << c.name << " channel " << i;
  }
}

TEST(ClassShifts, OnlyClassesWithAColourAndPaintsOfTheirOwn) {
  IconPalette all;
  all.accent = linear(0, 0, 255);
  all.highlight = linear(0, 255, 0);
  all.badge = linear(255, 0, 0);
  struct Case {
    const char* name;
    std::string body;
    std::vector<std::string> classes;
  };
  const std::vector<Case> cases = {
      {"in palette order", R"x(<path class="badge" d="M0 0" fill="#123456"/><path class="accent" d="M0 0"/>)x",
       {"accent", "badge"}},
      {"used by no path", R"x(<path d="M0 0" fill="#123456"/>)x", {}},
      {"only currentColor and none", R"x(<path class="accent" d="M0 0" fill="currentColor" stroke="none"/>)x", {}},
      {"a stroke alone counts", R"x(<path class="highlight" d="M0 0" fill="none" stroke="#00ff00"/>)x", {"highlight"}},
  };
  for (const Case& c : cases) {
    const icon::IconDocument document = icon::parse_icon_document(svg(c.body));
    std::vector<std::string> names;
    for (const icon::ClassShift& shift : icon::class_shifts(document, all)) names.push_back(shift.class_name);
    EXPECT_EQ(names, c.classes) << c.name;
  }
}

TEST(ImageToIconSvg, FitsAndCentresThePicture) {
  const std::vector<std::uint8_t> png = testing::encode_png_rgba(32, 16, std::vector<std::uint8_t>(32 * 16 * 4, 255));
  const auto layer = image_to_icon_svg(png);
  ASSERT_TRUE(layer);
  EXPECT_EQ(*layer, R"x(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16"><image x="0" y="4" width="16" )x"
                    R"x(height="8" href="data:image/png;base64,)x" +
                        base64_encode(png) + "\"/></svg>");
  // 3 × 7: f = 16 / 7, and the numbers are the shortest that read back.
  const auto narrow = image_to_icon_svg(testing::encode_png_rgba(3, 7, std::vector<std::uint8_t>(3 * 7 * 4, 9)));
  ASSERT_TRUE(narrow);
  EXPECT_NE(narrow->find(R"x(x="4.5714283" y="0" width="6.8571434" height="16")x"), std::string::npos) << *narrow;
  EXPECT_FALSE(image_to_icon_svg(std::vector<std::uint8_t>{1, 2, 3}));
}

TEST(ImageToIconSvg, ThePictureDrawsAsALayer) {
  const std::vector<std::uint8_t> green = {0, 255, 0, 255};
  const auto layer = image_to_icon_svg(testing::encode_png_rgba(1, 1, green));
  const IconImage image = draw_layers({*layer}, 8);
  for (std::size_t at = 0; at < image.pixels.size(); at += 4) {
    ASSERT_EQ((Pixel{image.pixels[at], image.pixels[at + 1], image.pixels[at + 2], image.pixels[at + 3]}),
              (Pixel{0, 255, 0, 255}));
  }
  // The data URL says PNG: a JPEG gets its size read but its picture skipped.
  const auto jpeg_layer = image_to_icon_svg(testing::encode_jpeg(2, 2, 1, std::vector<std::uint8_t>(4, 200)));
  ASSERT_TRUE(jpeg_layer);
  EXPECT_EQ(draw_layers({*jpeg_layer}, 4).pixels, std::vector<std::uint8_t>(4 * 4 * 4, 0));
}

TEST(BuiltinIcons, KeepTheIconFormatAtEverySize) {
  for (std::string_view icon : {icons::kToDoBox, icons::kCheckMark, icons::kStar}) {
    for (std::uint32_t size : {16u, 24u, 48u}) {
      const std::string_view layers[] = {icon};
      const IconImage image = parse_icon_svg(layers, size, {}, {});
      std::size_t covered = 0;
      for (std::size_t at = 3; at < image.pixels.size(); at += 4) covered += image.pixels[at] > 0;
      EXPECT_GT(covered, size * size / 10) << icon.substr(60, 40) << " at " << size;
    }
  }
}

using IconDeathTest = ::testing::Test;

TEST(IconDeathTest, IconDataThatBreaksTheFormatEndsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    std::string layer;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"<svg viewBox=\"0 0 16 16\"><path d=\"M0 0\">", "Bundled icon SVG must be valid"},
      {R"x(<svg viewBox="0 0 32 32"/>)x", "0 0 16 16"},
      {R"x(<svg width="16"/>)x", "0 0 16 16"},
      {svg(R"x(<linearGradient id="g" gradientTransform="scale(2)"><stop stop-color="#000000"/><stop stop-color="#000000"/>)x"
           R"x(</linearGradient><path d="M0 0H1V1Z" fill="url(#g)"/>)x"),
       "Icon gradients have no gradientTransform"},
      {svg(R"x(<linearGradient id="g"><stop stop-color="#000000"/></linearGradient><path d="M0 0H1V1Z" fill="url(#g)"/>)x"),
       "Icon gradients have two stops"},
      {svg(R"x(<linearGradient id="g"><stop/><stop stop-color="#000000"/></linearGradient><path d="M0 0" fill="url(#g)"/>)x"),
       "stop without stop-color"},
      {svg(R"x(<path fill="#000000"/>)x"), "path without d"},
      {svg(R"x(<image y="0" width="1" height="1" href=""/>)x"), "image without x"},
      {svg(R"x(<path d="M0 0" stroke-width="1px"/>)x"), "number \"1px\" does not parse"},
      {svg(R"x(<path d="M0 0" fill="#12G456"/>)x"), "colour \"#12G456\" does not parse"},
      {svg(R"x(<path d="M0 0" fill="red"/>)x"), "is not #RRGGBB"},
      {svg(R"x(<path d="M0 0" fill="url(#g"/>)x"), "no closing parenthesis"},
      {svg(R"x(<path d="M0 0" fill="url(#missing)"/>)x"), "names no element"},
  };
  for (const Case& c : cases) {
    EXPECT_DEATH((void)draw_layers({c.layer}, 4), c.message) << c.layer;
  }
}

}  // namespace icon_test
}  // namespace
}  // namespace draw
