#include "draw/picture/decoder.hpp"

#include <gtest/gtest.h>
#include <png.h>
#include <sys/mman.h>

#include <string>
#include <vector>

#include "draw/picture/tests/encode.hpp"

namespace draw {
namespace {
namespace decoder_test {

using testing::encode_gif;
using testing::encode_jpeg;
using testing::encode_png;
using testing::encode_png_rgba;
using testing::encode_tiff;
using testing::png_header_only;

std::vector<std::uint8_t> solid(std::size_t pixels, std::initializer_list<std::uint8_t> pixel) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i < pixels; ++i) out.insert(out.end(), pixel);
  return out;
}

// A 400 × 200 opaque PNG, the size of the scaling examples.
std::vector<std::uint8_t> wide_png() { return encode_png_rgba(400, 200, solid(400 * 200, {10, 20, 30, 255})); }

TEST(ImageDecoder, RecognisesTheFormatsItDecodes) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    ImageFormat format;
  };
  const std::vector<Case> cases = {
      {"PNG", encode_png_rgba(1, 1, solid(1, {1, 2, 3, 4})), ImageFormat::Png},
      {"JPEG", encode_jpeg(1, 1, 3, solid(1, {1, 2, 3})), ImageFormat::Jpeg},
      {"GIF", encode_gif({1, 1, 0, 0, 1, 1, {0}, {0, 0, 0, 255, 255, 255}}), ImageFormat::Gif},
      {"TIFF", encode_tiff(1, 1, 3, solid(1, {1, 2, 3})), ImageFormat::Tiff},
  };
  for (const Case& c : cases) {
    auto format = guess_image_format(c.bytes);
    ASSERT_TRUE(format) << c.name;
    EXPECT_EQ(*format, c.format) << c.name;
  }
}

TEST(ImageDecoder, BudgetsAndLimitsInTheirOrder) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    RenderErrorKind kind;
  };
  std::vector<Case> cases = {
      // The decoder's own width limit speaks before any budget.
      {"20000 x 10 PNG", encode_png(20'000, 10, PNG_COLOR_TYPE_RGB, 8, std::vector<std::uint8_t>(20'000 * 3 * 10)),
       RenderErrorKind::ImageDecode},
      {"10 x 20000 header", png_header_only(10, 20'000, PNG_COLOR_TYPE_GRAY, 8), RenderErrorKind::ImageDecode},
      // Within the dimension limit, but 4 × 16,384 × 16,384 = 1,073,741,824 bytes.
      {"16384 x 16384", png_header_only(16'384, 16'384, PNG_COLOR_TYPE_GRAY, 1), RenderErrorKind::ImageBudget},
      // 4 × w × h = 144,000,000 fits; the decoder's own 16-bit RGBA output, 288,000,000, does not.
      {"6000 x 6000 RGBA16", png_header_only(6'000, 6'000, PNG_COLOR_TYPE_RGBA, 16), RenderErrorKind::ImageBudget},
      {"empty", {}, RenderErrorKind::ImageDecode},
      {"garbage", {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'}, RenderErrorKind::ImageDecode},
      {"BMP", {'B', 'M', 0, 0, 0, 0}, RenderErrorKind::ImageDecode},
      {"PNG signature alone", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}, RenderErrorKind::ImageDecode},
      {"JPEG start alone", {0xFF, 0xD8, 0xFF}, RenderErrorKind::ImageDecode},
      {"GIF signature alone", {'G', 'I', 'F', '8', '9', 'a'}, RenderErrorKind::ImageDecode},
      {"TIFF signature alone", {'I', 'I', 42, 0}, RenderErrorKind::ImageDecode},
  };
  for (const Case& c : cases) {
    auto size = image_dimensions(c.bytes);
    ASSERT_FALSE(size) << c.name;
    EXPECT_EQ(size.error().kind, c.kind) << c.name << ": " << to_string(size.error());
    if (c.kind == RenderErrorKind::ImageDecode) {
      EXPECT_FALSE(size.error().decoder_error.empty()) << c.name;
    }
  }
}

TEST(ImageDecoder, EncodedLengthIsRefusedOneByteOverTheBudget) {
  // Untouched anonymous pages read as zeros and cost no memory.
  const std::size_t length = kMaxEncodedImageBytes + 1;
  void* pages = mmap(nullptr, length, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(pages, MAP_FAILED);
  const std::span<const std::uint8_t> data(static_cast<const std::uint8_t*>(pages), length);
  auto at_budget = image_dimensions(data.first(kMaxEncodedImageBytes));
  ASSERT_FALSE(at_budget);
  EXPECT_EQ(at_budget.error().kind, RenderErrorKind::ImageDecode);  // examined, and not a picture
  auto over = image_dimensions(data);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error(), render_error(RenderErrorKind::ImageBudget));
  munmap(pages, length);
}

TEST(ImageDecoder, MeasuresWithoutDecoding) {
  // The header alone is enough: the token IDAT would not decode.
  auto size = image_dimensions(png_header_only(16'384, 4'096, PNG_COLOR_TYPE_RGB, 8));
  ASSERT_TRUE(size) << to_string(size.error());
  EXPECT_EQ(*size, (PictureSize{16'384, 4'096}));
  auto decoder = open_image_decoder(png_header_only(300, 200, PNG_COLOR_TYPE_RGBA, 16));
  ASSERT_TRUE(decoder);
  EXPECT_EQ(decoder->total_bytes(), 300u * 200 * 8);
  EXPECT_EQ(decoder->format(), ImageFormat::Png);
}

TEST(ImageDecoder, SetLimitsRefusesAPictureOverTheSizeLimits) {
  auto decoder = open_image_decoder(png_header_only(300, 200, PNG_COLOR_TYPE_RGB, 8));
  ASSERT_TRUE(decoder);
  auto refused = decoder->set_limits({299, 200, kMaxDecoderBytes});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, RenderErrorKind::ImageDecode);
  EXPECT_TRUE(decoder->set_limits({300, 200, kMaxDecoderBytes}));
}

TEST(DecodeScaledImage, TargetSizes) {
  struct Case {
    PictureSize max_size;
    PictureSize expected;
  };
  const std::vector<std::uint8_t> png = wide_png();
  for (Case c : {
           Case{{100, 100}, {100, 100}},
           Case{{1000, 1000}, {400, 200}},  // never enlarged
           Case{{0, 0}, {1, 1}},
           Case{{400, 50}, {400, 50}},
           Case{{100, 1000}, {100, 200}},
       }) {
    auto image = decode_scaled_image(png, c.max_size);
    ASSERT_TRUE(image) << to_string(image.error());
    EXPECT_EQ(image->width(), c.expected.width) << c.max_size.width << "x" << c.max_size.height;
    EXPECT_EQ(image->height(), c.expected.height) << c.max_size.width << "x" << c.max_size.height;
    // An even colour stays even through the filter.
    for (std::size_t at = 0; at < image->bytes().size(); at += 4) {
      ASSERT_EQ(image->bytes()[at], 10);
      ASSERT_EQ(image->bytes()[at + 3], 255);
    }
  }
}

TEST(DecodeScaledImage, PremultipliesInLinearLight) {
  // Transparent, opaque, and half-covered white (linear 0.5 encodes as 188).
  const std::vector<std::uint8_t> rgba = {200, 100, 50, 0, 200, 100, 50, 255, 255, 255, 255, 128};
  auto image = decode_scaled_image(encode_png_rgba(3, 1, rgba), {10, 10});
  ASSERT_TRUE(image);
  const std::vector<std::uint8_t> expected = {0, 0, 0, 0, 200, 100, 50, 255, 188, 188, 188, 128};
  EXPECT_EQ(std::vector<std::uint8_t>(image->bytes().begin(), image->bytes().end()), expected);
}

TEST(DecodeScaledImage, EveryFormatGivesItsPixels) {
  // Grey, palette with a transparency table, 16-bit and interlaced-free RGB: what each becomes.
  const std::vector<std::uint8_t> grey16 = {0x12, 0x80, 0xFF, 0xFF};  // 0x1280 narrows to 18, 0xFFFF to 255
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint8_t> expected;  // premultiplied RGBA of each pixel
    int tolerance;                       // lossy formats
  };
  testing::GifFrame gif{3, 2, 1, 0, 2, 2, {0, 1, 2, 1}, {255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9}, 1};
  testing::GifFrame interlaced{1, 10, 0, 0, 1, 10, {0, 1, 0, 1, 0, 1, 0, 1, 0, 1}, {0, 0, 0, 255, 255, 255}, -1, true};
  std::vector<std::uint8_t> interlaced_expected;
  for (int y = 0; y < 10; ++y) interlaced_expected.insert(interlaced_expected.end(), {0, 0, 0, 255});
  for (int y = 1; y < 10; y += 2) std::fill_n(interlaced_expected.begin() + y * 4, 3, 255);
  const std::vector<Case> cases = {
      {"grey PNG", encode_png(2, 1, PNG_COLOR_TYPE_GRAY, 8, {{0, 200}}), {0, 0, 0, 255, 200, 200, 200, 255}, 0},
      {"16-bit grey PNG", encode_png(2, 1, PNG_COLOR_TYPE_GRAY, 16, grey16), {18, 18, 18, 255, 255, 255, 255, 255}, 0},
      {"palette PNG", encode_png(2, 1, PNG_COLOR_TYPE_PALETTE, 8, {{1, 0}}, {{10, 20, 30, 40, 50, 60}}),
       {40, 50, 60, 255, 10, 20, 30, 255}, 0},
      {"RGB JPEG", encode_jpeg(8, 8, 3, solid(64, {200, 40, 90})), solid(64, {200, 40, 90, 255}), 3},
      {"grey JPEG", encode_jpeg(8, 8, 1, std::vector<std::uint8_t>(64, 77)), solid(64, {77, 77, 77, 255}), 2},
      // The frame at (1, 0) of a 3 × 2 screen; index 1 is transparent, the screen's first column too.
      {"GIF frame", encode_gif(gif), {0, 0, 0, 0, 255, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 255, 0, 0, 0, 0},
       0},
      {"interlaced GIF", encode_gif(interlaced), interlaced_expected, 0},
      {"RGB TIFF", encode_tiff(2, 1, 3, {{1, 2, 3, 250, 251, 252}}), {1, 2, 3, 255, 250, 251, 252, 255}, 0},
      // Unassociated alpha through libtiff's associated form and back: straight, then premultiplied.
      {"RGBA TIFF", encode_tiff(2, 1, 4, {{255, 255, 255, 128, 9, 9, 9, 0}}), {188, 188, 188, 128, 0, 0, 0, 0}, 0},
  };
  for (const Case& c : cases) {
    auto size = image_dimensions(c.bytes);
    ASSERT_TRUE(size) << c.name << ": " << to_string(size.error());
    auto image = decode_scaled_image(c.bytes, *size);
    ASSERT_TRUE(image) << c.name << ": " << to_string(image.error());
    ASSERT_EQ(image->bytes().size(), c.expected.size()) << c.name;
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      EXPECT_NEAR(image->bytes()[i], c.expected[i], c.tolerance) << c.name << " byte " << i;
    }
  }
}

TEST(DecodeScaledImage, TruncatedPicturesAreDecodeErrors) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
  };
  std::vector<std::uint8_t> noise(64 * 64 * 3);
  for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<std::uint8_t>(i * 7919 >> 3);
  std::vector<std::uint8_t> indices(64 * 64);
  for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<std::uint8_t>(i * 31 % 4);
  const std::vector<Case> cases = {
      {"PNG", encode_png(64, 64, PNG_COLOR_TYPE_RGB, 8, noise)},
      {"JPEG", encode_jpeg(64, 64, 3, noise)},
      {"GIF", encode_gif({64, 64, 0, 0, 64, 64, indices, {0, 0, 0, 80, 80, 80, 160, 160, 160, 255, 255, 255}})},
      {"TIFF", encode_tiff(64, 64, 3, noise)},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(decode_scaled_image(c.bytes, {64, 64})) << c.name;
    // Cut where the pixel data has begun, so the header still reads.
    std::vector<std::uint8_t> cut = c.bytes;
    cut.resize(cut.size() / 2);
    if (c.name == std::string("TIFF")) cut.resize(cut.size() - 1);
    auto image = decode_scaled_image(cut, {64, 64});
    ASSERT_FALSE(image) << c.name;
    EXPECT_EQ(image.error().kind, RenderErrorKind::ImageDecode) << c.name << ": " << to_string(image.error());
  }
}

TEST(DecodeScaledImage, DamagedPicturesNeverEndTheProgram) {
  // Every decoder meets pictures with bytes overwritten all through them; whatever each makes of
  // them, it returns (and the sanitizers watch how).
  std::vector<std::uint8_t> noise(32 * 32 * 4);
  for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<std::uint8_t>(i * 2654435761u >> 13);
  std::vector<std::uint8_t> indices(32 * 32);
  for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<std::uint8_t>(i * 13 % 4);
  const std::vector<std::vector<std::uint8_t>> pictures = {
      encode_png_rgba(32, 32, noise),
      encode_jpeg(32, 32, 3, std::span(noise).first(32 * 32 * 3)),
      encode_gif({32, 32, 0, 0, 32, 32, indices, {0, 0, 0, 80, 80, 80, 160, 160, 160, 255, 255, 255}, 2, true}),
      encode_tiff(32, 32, 4, noise),
  };
  std::uint32_t state = 1;
  auto next = [&] { return state = state * 1664525u + 1013904223u; };
  std::size_t decoded = 0;
  for (const std::vector<std::uint8_t>& picture : pictures) {
    for (int round = 0; round < 300; ++round) {
      std::vector<std::uint8_t> damaged = picture;
      for (int hit = 0; hit < 1 + round % 4; ++hit) damaged[next() % damaged.size()] = static_cast<std::uint8_t>(next());
      auto image = decode_scaled_image(damaged, {16, 16});
      if (image) {
        ++decoded;
        EXPECT_LE(image->width(), 16u);
      } else {
        EXPECT_NE(image.error().kind, RenderErrorKind::InvalidImage);
      }
    }
  }
  EXPECT_GT(decoded, 0u);  // some damage lands where a decoder does not look
}

TEST(DecodeScaledImage, FinalImageKeepsItsOwnBudget) {
  // 4097 × 4096 decodes within the decoder's budget but is one column over 64 MiB unless it is scaled down.
  const std::vector<std::uint8_t> png =
      encode_png(4'097, 4'096, PNG_COLOR_TYPE_GRAY, 8, std::vector<std::uint8_t>(std::size_t{4'097} * 4'096, 3));
  auto full = decode_scaled_image(png, {4'097, 4'096});
  ASSERT_FALSE(full);
  EXPECT_EQ(full.error(), render_error(RenderErrorKind::ImageBudget));
  auto small = decode_scaled_image(png, {50, 50});
  ASSERT_TRUE(small);
  EXPECT_EQ(small->width(), 50u);
}

}  // namespace decoder_test
}  // namespace
}  // namespace draw
