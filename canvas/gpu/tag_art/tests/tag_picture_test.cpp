// A note tag's own pictures: what is stored for each kind of chosen file and the thumbnail drawn from
// it; the pictures are written here by the project's own encoders.
#include "canvas/gpu/tag_art/tag_picture.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "draw/picture/decoder.hpp"
#include "draw/picture/encoder.hpp"
#include "draw/picture/tests/encode.hpp"

namespace {
namespace tag_picture_test {

using Bytes = std::vector<std::uint8_t>;

Bytes bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// Every pixel the same colour.
Bytes solid(std::uint32_t width, std::uint32_t height, std::array<std::uint8_t, 4> colour) {
  Bytes rgba;
  rgba.reserve(std::size_t{4} * width * height);
  for (std::size_t i = 0; i < std::size_t{width} * height; ++i) rgba.insert(rgba.end(), colour.begin(), colour.end());
  return rgba;
}

Bytes png_of(std::uint32_t width, std::uint32_t height, std::array<std::uint8_t, 4> colour) {
  return draw::encode_rgba_png(width, height, solid(width, height, colour)).value();
}

// A 64 × 32 GIF of four colours in vertical stripes, the last one transparent.
draw::testing::GifFrame striped_gif() {
  draw::testing::GifFrame frame;
  frame.screen_width = frame.width = 64;
  frame.screen_height = frame.height = 32;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 64; ++x) frame.indices.push_back(static_cast<std::uint8_t>(x / 16));
  }
  frame.palette = {255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9};
  frame.transparent = 3;
  return frame;
}

struct Decoded {
  draw::PictureSize size;
  Bytes rgba;
};

Decoded decoded(const Bytes& png) {
  auto decoder = draw::open_image_decoder(png);
  EXPECT_TRUE(decoder);
  if (!decoder) return {};
  EXPECT_EQ(decoder->format(), draw::ImageFormat::Png);
  const draw::PictureSize size = decoder->size();
  auto rgba = std::move(*decoder).decode_rgba8();
  EXPECT_TRUE(rgba);
  return {size, rgba ? *rgba : Bytes{}};
}

std::array<std::uint8_t, 4> pixel(const Decoded& picture, std::uint32_t x, std::uint32_t y) {
  const std::size_t at = (std::size_t{y} * picture.size.width + x) * 4;
  return {picture.rgba[at], picture.rgba[at + 1], picture.rgba[at + 2], picture.rgba[at + 3]};
}

constexpr std::string_view kSixteen =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16"><path d="M2 2H14V14H2Z" fill="#2080F0"/></svg>)";

TEST(TagPicture, StoredFormAndThumbnailSize) {
  struct Case {
    std::string name;
    Bytes file;
    std::optional<std::string> extension;  // none: refused
    draw::PictureSize thumbnail;
  };
  const Case cases[] = {
      {"a wide PNG is shrunk", png_of(1000, 500, {30, 120, 200, 255}), "png", {128, 64}},
      {"a small GIF keeps its size", draw::testing::encode_gif(striped_gif()), "png", {64, 32}},
      {"a thin picture keeps one pixel", png_of(1, 1000, {0, 0, 0, 255}), "png", {1, 128}},
      {"a JPEG", draw::encode_rgb_jpeg(300, 200, Bytes(300 * 200 * 3, 128), 90).value(), "png", {128, 85}},
      {"a PNG of exactly the limit", png_of(128, 3, {1, 2, 3, 255}), "png", {128, 3}},
      {"an SVG of 16 × 16", bytes_of(kSixteen), "svg", {16, 16}},
      {"an SVG's fractional size is rounded up",
       bytes_of(R"(<svg xmlns="http://www.w3.org/2000/svg" width="10.2" height="5.5"><rect width="11" height="6"/></svg>)"),
       "svg",
       {11, 6}},
      {"a large SVG draws small",
       bytes_of(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 1000 250"><rect width="500" height="250"/></svg>)"),
       "svg",
       {128, 32}},
      {"an SVG of fully transparent shapes",
       bytes_of(R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16">)"
                R"(<rect width="16" height="16" fill-opacity="0"/><circle cx="8" cy="8" r="4" opacity="0"/></svg>)"),
       std::nullopt,
       {}},
      {"an SVG of no size",
       bytes_of(R"(<svg xmlns="http://www.w3.org/2000/svg"><rect width="4" height="4"/></svg>)"),
       std::nullopt,
       {}},
      {"a text file", bytes_of("Shopping list\nmilk, eggs\n"), std::nullopt, {}},
      {"an empty file", {}, std::nullopt, {}},
      {"a PNG cut short", [] {
         Bytes png = png_of(40, 40, {5, 5, 5, 255});
         png.resize(png.size() / 2);
         return png;
       }(),
       std::nullopt,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto stored = canvas::import_tag_picture(c.file);
    const auto thumbnail = canvas::tag_picture_png(c.file);
    if (!c.extension) {
      EXPECT_FALSE(stored);
      EXPECT_FALSE(thumbnail);
      continue;
    }
    ASSERT_TRUE(stored);
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(stored->extension, *c.extension);
    // An SVG is kept as it is; any other picture as its thumbnail.
    EXPECT_EQ(stored->bytes, *c.extension == "svg" ? c.file : *thumbnail);
    // 8-bit RGBA: bit depth and colour type of the header chunk.
    ASSERT_GT(thumbnail->size(), 26u);
    EXPECT_EQ((*thumbnail)[24], 8);
    EXPECT_EQ((*thumbnail)[25], 6);
    EXPECT_EQ(decoded(*thumbnail).size, c.thumbnail);
  }
}

TEST(TagPicture, PixelsOfTheThumbnails) {
  // A picture of one colour stays that colour when shrunk: the filter's weights add up to one.
  const Decoded wide = decoded(canvas::tag_picture_png(png_of(1000, 500, {30, 120, 200, 255})).value());
  EXPECT_EQ(wide.rgba, solid(128, 64, {30, 120, 200, 255}));

  // At its own size a GIF's pixels come back as they were, its transparent colour included.
  const Decoded gif = decoded(canvas::tag_picture_png(draw::testing::encode_gif(striped_gif())).value());
  EXPECT_EQ(pixel(gif, 0, 0), (std::array<std::uint8_t, 4>{255, 0, 0, 255}));
  EXPECT_EQ(pixel(gif, 20, 31), (std::array<std::uint8_t, 4>{0, 255, 0, 255}));
  EXPECT_EQ(pixel(gif, 47, 5), (std::array<std::uint8_t, 4>{0, 0, 255, 255}));
  EXPECT_EQ(pixel(gif, 63, 0)[3], 0);

  // The drawing's path covers its middle; the border stays transparent.
  const Decoded svg = decoded(canvas::tag_picture_png(bytes_of(kSixteen)).value());
  EXPECT_EQ(pixel(svg, 8, 8), (std::array<std::uint8_t, 4>{0x20, 0x80, 0xF0, 255}));
  EXPECT_EQ(pixel(svg, 0, 0)[3], 0);
  EXPECT_EQ(pixel(svg, 15, 15)[3], 0);
}

TEST(TagPicture, OutsideImagesAreNotRead) {
  // A picture that exists, named by an absolute path, a file URL and a relative path, over the right
  // half of a drawing whose left half is filled: the thumbnail shows the left half only.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "quillmere_tag_picture_outside";
  std::filesystem::create_directories(dir);
  const std::filesystem::path file = dir / "red.png";
  {
    const Bytes red = png_of(4, 4, {255, 0, 0, 255});
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(red.data()),
                                                static_cast<std::streamsize>(red.size()));
  }
  for (const std::string& href : {file.string(), "file://" + file.string(), std::string("red.png")}) {
    SCOPED_TRACE(href);
    const std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8">)"
                            R"(<rect width="4" height="8" fill="#00FF00"/><image href=")" +
                            href + R"(" x="4" width="4" height="8"/></svg>)";
    const auto stored = canvas::import_tag_picture(bytes_of(svg));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->extension, "svg");
    const Decoded thumbnail = decoded(canvas::tag_picture_png(bytes_of(svg)).value());
    ASSERT_EQ(thumbnail.size, (draw::PictureSize{8, 8}));
    for (std::uint32_t y = 0; y < 8; ++y) {
      for (std::uint32_t x = 0; x < 8; ++x) {
        const auto expected = x < 4 ? std::array<std::uint8_t, 4>{0, 255, 0, 255} : std::array<std::uint8_t, 4>{};
        EXPECT_EQ(pixel(thumbnail, x, y), expected) << x << "," << y;
      }
    }
  }
  std::filesystem::remove_all(dir);
}

TEST(TagPicture, ThumbnailSizes) {
  struct Case {
    draw::PictureSize own, thumbnail;
  };
  const Case cases[] = {
      {{1000, 500}, {128, 64}},  {{1, 1000}, {1, 128}},    {{64, 32}, {64, 32}},       {{128, 128}, {128, 128}},
      {{129, 1}, {128, 1}},      {{300, 200}, {128, 85}},  {{0, 0}, {1, 1}},           {{0, 7}, {1, 7}},
      {{4294967295u, 1}, {128, 1}}, {{4294967295u, 4294967295u}, {128, 128}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(canvas::tag_thumbnail_size(c.own), c.thumbnail) << c.own.width << " x " << c.own.height;
  }
}

}  // namespace tag_picture_test
}  // namespace
