#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "canvas/gpu/page/background/art.hpp"
#include "canvas/gpu/page/background/art_table.hpp"
#include "canvas/gpu/page/background/rasterize.hpp"
#include "canvas/gpu/page/background/tests/art_fixture.hpp"
#include "draw/render/gpu/tests/gpu_fixture.hpp"

namespace {
namespace render_test {

const draw::LinearRgba kBlack{0, 0, 0, 1};
const draw::LinearRgba kWhite{1, 1, 1, 1};
const canvas::ArtVariant kLight{canvas::ArtVariant::Kind::Light, kWhite, kBlack};
const canvas::ArtVariant kDark{canvas::ArtVariant::Kind::Dark, kBlack, kWhite};

// White paper with a black bar across its middle, on a view box of 40 × 40.
constexpr std::string_view kPaper =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 40 40" preserveAspectRatio="none">)"
    R"(<rect width="40" height="40" fill="#FFFFFF"/><rect y="16" width="40" height="8" fill="#000000"/></svg>)";

std::array<std::uint8_t, 4> pixel(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t x,
                                  std::uint32_t y) {
  const std::size_t at = (std::size_t{y} * width + x) * 4;
  return {rgba[at], rgba[at + 1], rgba[at + 2], rgba[at + 3]};
}

float lightness(std::array<std::uint8_t, 4> p) {
  const draw::LinearRgba c = draw::srgb8_to_linear(p[0], p[1], p[2]);
  return draw::linear_srgb_to_oklab(c.r, c.g, c.b).l;
}

TEST(TemplateArtRaster, FillsTheCanvasWithoutKeepingTheAspectRatio) {
  // The drawing's own aspect ratio would leave bands at the sides; stretched, every pixel is covered.
  constexpr std::string_view kSquare =
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10" viewBox="0 0 10 10">)"
      R"(<rect width="10" height="10" fill="#00ff00"/></svg>)";
  const std::vector<std::uint8_t> rgba = canvas::rasterize_art(kSquare, 40, 10);
  ASSERT_EQ(rgba.size(), 40u * 10 * 4);
  for (std::uint32_t y = 0; y < 10; ++y) {
    for (std::uint32_t x = 0; x < 40; ++x) {
      ASSERT_EQ(pixel(rgba, 40, x, y), (std::array<std::uint8_t, 4>{0, 255, 0, 255})) << x << ", " << y;
    }
  }
}

TEST(TemplateArtRaster, PixelsAreStraightAlpha) {
  constexpr std::string_view kHalf =
      R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 4 4">)"
      R"(<rect width="2" height="4" fill="#ff8000" fill-opacity="0.5"/></svg>)";
  const std::vector<std::uint8_t> rgba = canvas::rasterize_art(kHalf, 4, 4);
  const auto half = pixel(rgba, 4, 0, 0);
  EXPECT_EQ(half[0], 255);
  EXPECT_NEAR(half[1], 128, 1);
  EXPECT_EQ(half[2], 0);
  EXPECT_NEAR(half[3], 128, 1);
  EXPECT_EQ(pixel(rgba, 4, 3, 3), (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
}

TEST(TemplateArtRaster, OutsideFilesAreNotRead) {
  // A picture that exists, named by an absolute path and by a file URL: drawn without it.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "quillmere_art_outside";
  std::filesystem::create_directories(dir);
  const std::filesystem::path file = dir / "red.png";
  {
    const std::vector<std::uint8_t> red = canvas::icon_png(
        R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 1 1"><rect width="1" height="1" fill="red"/></svg>)",
        4);
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(red.data()),
                                                static_cast<std::streamsize>(red.size()));
  }
  for (const std::string& href : {file.string(), "file://" + file.string(), std::string("red.png")}) {
    const std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 4 4"><image href=")" + href +
                            R"(" width="4" height="4"/></svg>)";
    const std::vector<std::uint8_t> rgba = canvas::rasterize_art(svg, 4, 4);
    EXPECT_EQ(rgba, std::vector<std::uint8_t>(4 * 4 * 4, 0)) << href;
  }
  std::filesystem::remove_all(dir);
}

TEST(TemplateArtRender, LightUnchangedDarkRecoloured) {
  const draw::RgbaImage light = canvas::render_template_art(kPaper, kLight, 20, 30);
  ASSERT_EQ(light.width(), 20u);
  ASSERT_EQ(light.height(), 30u);
  // Opaque pixels are stored as they are drawn.
  EXPECT_EQ(pixel(light.bytes(), 20, 10, 2), (std::array<std::uint8_t, 4>{255, 255, 255, 255}));
  EXPECT_EQ(pixel(light.bytes(), 20, 10, 15), (std::array<std::uint8_t, 4>{0, 0, 0, 255}));
  const draw::RgbaImage dark = canvas::render_template_art(kPaper, kDark, 20, 30);
  EXPECT_EQ(pixel(dark.bytes(), 20, 10, 2), (std::array<std::uint8_t, 4>{0, 0, 0, 255}));
  EXPECT_NEAR(lightness(pixel(dark.bytes(), 20, 10, 15)), 0.7f, 0.005f);
  EXPECT_EQ(pixel(dark.bytes(), 20, 10, 15)[3], 255);
}

TEST(TemplateArtRender, NamedArtAtItsSizeAndScale) {
  const canvas::TemplateArtSource& first = canvas::template_art_table().front();
  const auto [own_width, own_height] = canvas::art_point_size(first.art);
  struct Case {
    const char* name;
    std::optional<onestore::Point> size;
    float scale;
    float width, height;              // points
    std::uint32_t pixels_w, pixels_h;  // pixels
  };
  const Case cases[] = {
      {"given size", onestore::Point{100.0f, 50.0f}, 2.0f, 100, 50, 200, 100},
      {"rounded half away from zero", onestore::Point{10.25f, 3.0f}, 2.0f, 10.25f, 3, 21, 6},
      {"at least a pixel", onestore::Point{0.1f, 0.1f}, 1.0f, 0.1f, 0.1f, 1, 1},
      {"own size", std::nullopt, 0.5f, own_width, own_height,
       static_cast<std::uint32_t>(std::round(own_width * 0.5f)), static_cast<std::uint32_t>(std::round(own_height * 0.5f))},
      {"longer side capped", onestore::Point{100.0f, 10.0f}, 60.0f, 100, 10, 4096, 410},
  };
  for (const Case& c : cases) {
    auto rendered = canvas::render_named_template_art(first.name, c.size, kWhite, kBlack, c.scale);
    ASSERT_TRUE(rendered) << c.name;
    EXPECT_FLOAT_EQ(rendered->width, c.width) << c.name;
    EXPECT_FLOAT_EQ(rendered->height, c.height) << c.name;
    EXPECT_EQ(rendered->image.width(), c.pixels_w) << c.name;
    EXPECT_EQ(rendered->image.height(), c.pixels_h) << c.name;
  }
  EXPECT_FALSE(canvas::render_named_template_art("Bamboo", std::nullopt, kWhite, kBlack, 1.0f));
  EXPECT_FALSE(canvas::render_named_template_art("", std::nullopt, kWhite, kBlack, 1.0f));
}

// A US Letter design at 8 or 20 pixels a point would need far over the image budget: it is rendered at
// the largest level within 16 MiB instead of ending the program.
TEST(TemplateArtRender, LargeScalesAreClamped) {
  const canvas::TemplateArtSource& first = canvas::template_art_table().front();
  for (const float scale : {8.0f, 20.0f}) {
    auto rendered = canvas::render_named_template_art(first.name, onestore::Point{612.0f, 792.0f}, kWhite, kBlack,
                                                      scale);
    ASSERT_TRUE(rendered) << scale;
    EXPECT_EQ(rendered->width, 612.0f);
    EXPECT_EQ(rendered->height, 792.0f);
    const float level = std::sqrt(16'777'216.0f / (4.0f * 612.0f * 792.0f));
    EXPECT_EQ(rendered->image.width(), static_cast<std::uint32_t>(std::round(612.0f * level))) << scale;
    EXPECT_EQ(rendered->image.height(), static_cast<std::uint32_t>(std::round(792.0f * level))) << scale;
    // Rounding each side to whole pixels may add at most about one row and one column.
    EXPECT_LE(std::uint64_t{4} * rendered->image.width() * rendered->image.height(), 16'777'216u + 4u * (1800 + 2330));
  }
}

TEST(TemplateArtRender, ClampedLevel) {
  struct Case {
    float width, height, level, clamped;
  };
  const Case cases[] = {
      {612, 792, 1.5f, 1.5f},
      {612, 792, 8, std::sqrt(16'777'216.0f / (4.0f * 612 * 792))},
      {4000, 10, 8, 4096.0f / 4000},
      {0, 0, 2000, 2000},
      {0.5f, 0.5f, 5000, 2048},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(canvas::clamped_art_level(c.width, c.height, c.level), c.clamped) << c.width << " x " << c.height;
  }
}

TEST(TemplateArtRender, DarkWhenTheBackgroundIsDarkerThanTheText) {
  const canvas::TemplateArtSource& first = canvas::template_art_table().front();
  const onestore::Point size{10.0f, 10.0f};
  auto light = canvas::render_named_template_art(first.name, size, kWhite, kBlack, 1.0f);
  auto dark = canvas::render_named_template_art(first.name, size, kBlack, kWhite, 1.0f);
  ASSERT_TRUE(light && dark);
  const draw::RgbaImage expected_light = canvas::render_template_art(first.art, kLight, 10, 10);
  const draw::RgbaImage expected_dark = canvas::render_template_art(first.art, kDark, 10, 10);
  EXPECT_TRUE(std::ranges::equal(light->image.bytes(), expected_light.bytes()));
  EXPECT_TRUE(std::ranges::equal(dark->image.bytes(), expected_dark.bytes()));
}

TEST(TemplateArtIcon, SquareRgbaPng) {
  constexpr std::string_view kIcon =
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">)"
      R"(<path d="M2 2h12v12H2z" fill="#336699" fill-opacity="0.5"/></svg>)";
  const std::vector<std::uint8_t> png = canvas::icon_png(kIcon, 32);
  const auto chunks = art_fixture::png_chunks(png);
  ASSERT_FALSE(chunks.empty());
  ASSERT_EQ(chunks[0].type, "IHDR");
  EXPECT_EQ(art_fixture::be32(png, chunks[0].offset), 32u);
  EXPECT_EQ(art_fixture::be32(png, chunks[0].offset + 4), 32u);
  EXPECT_EQ(png[chunks[0].offset + 8], 8);  // bit depth
  EXPECT_EQ(png[chunks[0].offset + 9], 6);  // RGBA
  const auto data = std::ranges::find(chunks, "IDAT", &art_fixture::Chunk::type);
  ASSERT_NE(data, chunks.end());
  EXPECT_EQ(png[data->offset + 1] >> 6, 2) << "the zlib header names the default level";
  EXPECT_EQ(art_fixture::decoded(png), canvas::rasterize_art(kIcon, 32, 32));
}

TEST(TemplateArtBrokenInvariants, EndTheProgramWithTheirNames) {
  EXPECT_DEATH((void)canvas::rasterize_art(kPaper, 0, 10), "Art has a size");
  EXPECT_DEATH((void)canvas::rasterize_art("<svg", 10, 10), "Bundled template art is valid");
  EXPECT_DEATH((void)canvas::art_pixel_size(R"(<svg xmlns="http://www.w3.org/2000/svg"/>)"), "Art has a size");
  EXPECT_DEATH((void)canvas::render_template_art(kPaper, kLight, 4097, 4097), "Art is within the image budget");
}

// The art composited on the page it stands on, as the view shows it.
draw::testing::Image on_page(const draw::RgbaImage& art, draw::LinearRgba page) {
  draw::testing::Image out{art.width(), art.height(), {}};
  out.rgba.reserve(art.bytes().size());
  const std::span<const std::uint8_t> bytes = art.bytes();
  for (std::size_t at = 0; at < bytes.size(); at += 4) {
    const float alpha = static_cast<float>(bytes[at + 3]) / 255.0f;
    const float pagec[3] = {page.r, page.g, page.b};
    for (int c = 0; c < 3; ++c) {
      const float linear = draw::srgb_decode(static_cast<float>(bytes[at + c]) / 255.0f) + pagec[c] * (1 - alpha);
      out.rgba.push_back(draw::round8(draw::srgb_encode(linear)));
    }
    out.rgba.push_back(255);
  }
  return out;
}

// Small drawings of the kinds the templates hold: a ruled paper with a margin, a coloured title band
// with a half-transparent wave, and a corner ornament of strokes on nothing.
constexpr std::string_view kRuledPaper =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 120 160" preserveAspectRatio="none">)"
    R"(<rect width="120" height="160" fill="#fdfaf0"/>)"
    R"(<path d="M0 40H120M0 56H120M0 72H120M0 88H120M0 104H120M0 120H120M0 136H120" stroke="#9CB8D8" stroke-width="1"/>)"
    R"(<path d="M22 0V160" stroke="#e05050" stroke-width="1.5"/></svg>)";
constexpr std::string_view kTitleBand =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="240" height="48" viewBox="0 0 160 32" preserveAspectRatio="none">)"
    R"(<defs><linearGradient id="g" x2="1"><stop offset="0" stop-color="#1f6f5c"/><stop offset="1" stop-color="#8fd1a8"/></linearGradient></defs>)"
    R"svg(<rect width="160" height="24" fill="url(#g)"/>)svg"
    R"(<path d="M0 24C40 32 80 16 160 26V32H0z" fill="#2a2a2a" fill-opacity="0.5"/></svg>)";
constexpr std::string_view kCorner =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 64 64" preserveAspectRatio="none">)"
    R"(<circle cx="20" cy="20" r="12" fill="none" stroke="#000000" stroke-width="3"/>)"
    R"(<circle cx="44" cy="20" r="12" fill="none" stroke="#000000" stroke-width="3"/>)"
    R"(<path d="M8 56Q32 30 56 56" fill="none" stroke="#C08020" stroke-width="4" stroke-linecap="round"/></svg>)";

TEST(TemplateArtReference, LightAndDarkRenders) {
  // A few pixels of anti-aliasing may differ between rasterizer builds.
  constexpr std::size_t kAllowedPixels = 8;
  const draw::LinearRgba dark_page = draw::srgb8_to_linear(0x1e, 0x1f, 0x24);
  const draw::LinearRgba dark_text = draw::srgb8_to_linear(0xe8, 0xe6, 0xe3);
  const canvas::ArtVariant dark{canvas::ArtVariant::Kind::Dark, dark_page, dark_text};
  struct Case {
    const char* name;
    std::string_view svg;
    std::uint32_t width, height;
  };
  const Case cases[] = {
      {"ruled_paper", kRuledPaper, 150, 200},
      {"title_band", kTitleBand, 240, 48},
      {"corner", kCorner, 96, 80},
  };
  for (const Case& c : cases) {
    for (const bool is_dark : {false, true}) {
      const draw::RgbaImage art = canvas::render_template_art(c.svg, is_dark ? dark : kLight, c.width, c.height);
      const std::string name = std::string("art_") + c.name + (is_dark ? "_dark" : "_light");
      EXPECT_TRUE(draw::testing::matches_reference(name, on_page(art, is_dark ? dark_page : kWhite), kAllowedPixels,
                                                   "../canvas"));
    }
  }
}

}  // namespace render_test
}  // namespace
