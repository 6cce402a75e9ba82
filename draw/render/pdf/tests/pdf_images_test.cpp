#include <gtest/gtest.h>

#include "draw/render/icon/builtin_icons.hpp"
#include "draw/render/pdf/pdf_state.hpp"
#include "draw/render/pdf/tests/pdf_files.hpp"

namespace draw {
namespace {
namespace pdf_images_test {

using namespace draw::testing;

RgbaImage picture(std::uint32_t width, std::uint32_t height, std::uint8_t last_alpha = 255) {
  std::vector<std::uint8_t> bytes(std::size_t{width} * height * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 4) {
    bytes[i] = static_cast<std::uint8_t>(i * 7);
    bytes[i + 1] = static_cast<std::uint8_t>(i / 4);
    bytes[i + 2] = 90;
    bytes[i + 3] = 255;
  }
  bytes.back() = last_alpha;
  return premultiplied_image(width, height, std::move(bytes)).value();
}

std::string written(std::span<const PdfPage> pages, const std::string& name) {
  auto file = write_pdf_document("Images", pages);
  EXPECT_TRUE(file) << (file ? "" : to_string(file.error()));
  if (!file) return "";
  EXPECT_TRUE(passes_qpdf_check(written_pdf(*file, name)));
  return as_text(*file);
}

PdfPage page_of(std::vector<RenderPrimitive> primitives) {
  RenderLayer layer;
  layer.primitives = std::move(primitives);
  return {{layer}, 100, 100};
}

TEST(PdfImages, OpaquePicturesOf4096PixelsOrMoreAreJpegOthersFlate) {
  struct Case {
    const char* name;
    RgbaImage image;
    const char* filter;
    bool masked;
  };
  const Case cases[] = {
      {"64 x 64 opaque", picture(64, 64), "/DCTDecode", false},
      {"63 x 64 opaque", picture(63, 64), "/FlateDecode", false},
      {"one pixel of alpha 254", picture(64, 64, 254), "/FlateDecode", true},
      {"a side past the JPEG encoder", picture(70000, 1), "/FlateDecode", false},
  };
  for (const Case& c : cases) {
    const PdfPage pages[] = {page_of({primitive::Picture{c.image, {0, 0, 50, 50}}})};
    const std::string file = written(pages, "picture");
    const int image = c.masked ? 6 : 5;
    const std::string dictionary = pdf_dictionary(file, image);
    EXPECT_NE(dictionary.find(std::string("/Filter ") + c.filter), std::string::npos) << c.name << dictionary;
    EXPECT_NE(dictionary.find("/Interpolate true"), std::string::npos) << c.name;
    EXPECT_EQ(dictionary.find("/SMask 5 0 R") != std::string::npos, c.masked) << c.name;
    if (c.masked) {
      EXPECT_NE(pdf_dictionary(file, 5).find("/ColorSpace /DeviceGray"), std::string::npos);
    }
    // Drawn upright into its rectangle under the flipped page.
    EXPECT_NE(pdf_stream(file, 4).find("q\n50 0 0 -50 0 50 cm\n/I" + std::to_string(image) + " Do\nQ"),
              std::string::npos)
        << c.name;
  }
}

TEST(PdfImages, OnePictureOnTwoPagesIsOneXObject) {
  const RgbaImage shared = picture(8, 8);
  const PdfPage pages[] = {page_of({primitive::Picture{shared, {0, 0, 8, 8}}}),
                           page_of({primitive::Picture{shared, {10, 0, 18, 8}}})};
  const std::string file = written(pages, "shared");
  // Pages 3 and 6, contents 4 and 7, the picture 5.
  EXPECT_NE(pdf_dictionary(file, 3).find("/XObject <</I5 5 0 R >>"), std::string::npos);
  EXPECT_NE(pdf_dictionary(file, 6).find("/XObject <</I5 5 0 R >>"), std::string::npos);
  EXPECT_NE(pdf_dictionary(file, 8).find("/Producer"), std::string::npos);
}

TEST(PdfImages, IconsAreRasterizedAtEightPixelsAUnit) {
  struct Case {
    float size;
    const char* width;
  };
  const Case cases[] = {{1, "/Width 16 "}, {3.5f, "/Width 28 "}, {100, "/Width 512 "}};
  for (const Case& c : cases) {
    primitive::Icon icon{{}, {std::string(icons::kStar)}, {10, 10}, {0.2f, 0.3f, 0.9f, 1}, c.size};
    const PdfPage pages[] = {page_of({icon, icon})};
    const std::string file = written(pages, "icon");
    // A star is not opaque everywhere: mask 5, image 6, written once.
    const std::string dictionary = pdf_dictionary(file, 6);
    EXPECT_NE(dictionary.find(c.width), std::string::npos) << c.size << dictionary;
    EXPECT_NE(dictionary.find("/Interpolate false"), std::string::npos);
    EXPECT_NE(pdf_dictionary(file, 7).find("/Producer"), std::string::npos);
  }
  // A translucent icon is drawn through an opacity state.
  const PdfPage pages[] = {page_of({primitive::Icon{{}, {std::string(icons::kStar)}, {0, 0}, {0, 0, 0, 0.5f}, 16}})};
  EXPECT_NE(pdf_stream(written(pages, "icon_faded"), 4).find("/G7 gs\nq\n16 0 0 -16 0 16 cm\n/I6 Do"),
            std::string::npos);
}

TEST(PdfImages, UnpremultipliesInLinearLight) {
  struct Case {
    std::array<std::uint8_t, 4> premultiplied, straight;
  };
  const Case cases[] = {
      {{188, 0, 0, 128}, {255, 0, 0, 128}},
      {{128, 0, 0, 128}, {175, 0, 0, 128}},
      {{10, 20, 30, 0}, {10, 20, 30, 0}},
      {{10, 20, 30, 255}, {10, 20, 30, 255}},
  };
  for (const Case& c : cases) EXPECT_EQ(pdf::unpremultiply_srgba8(c.premultiplied), c.straight);
}

}  // namespace pdf_images_test
}  // namespace
}  // namespace draw
