// A PDF page drawn by poppler against the GPU's drawing of the same layers: the two paths read the
// same primitives, so they must show the same picture but for anti-aliasing.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "draw/draw.hpp"
#include "draw/font/tests/shaped_text.hpp"
#include "draw/render/pdf/pdf.hpp"
#include "draw/render/pdf/tests/pdf_files.hpp"
#include "draw/render/tests/test_renderer.hpp"

namespace draw {
namespace {
namespace pdf_rendering_test {

using namespace draw::testing;

// Rows top to bottom (exclusive) of the image.
Image rows(const Image& image, std::uint32_t top, std::uint32_t bottom) {
  Image part{image.width, bottom - top, {}};
  part.rgba.assign(image.rgba.begin() + std::ptrdiff_t{top} * image.width * 4,
                   image.rgba.begin() + std::ptrdiff_t{bottom} * image.width * 4);
  return part;
}

// The layer drawn by the GPU and, from its PDF page, by poppler at 72 dpi; both written as PNG files
// under the temporary folder, named after `name`, for a look.
struct BothDrawings {
  Image gpu, poppler;
  std::string look;  // where the two files are
};

std::optional<BothDrawings> drawn_both(const RenderLayer& layer, TargetSize size, const std::string& name) {
  const RenderLayer layers[] = {layer};
  DrawnFrame gpu = draw_frame(layers, size);
  EXPECT_TRUE(gpu.result) << (gpu.result ? "" : to_string(gpu.result.error()));
  const PdfPage pages[] = {{{layer}, static_cast<float>(size.width), static_cast<float>(size.height)}};
  const auto file = write_pdf_document(name, pages);
  EXPECT_TRUE(file);
  if (!gpu.result || !file) return std::nullopt;
  const std::string prefix = ::testing::TempDir() + name + "_poppler";
  EXPECT_EQ(run_tool({"pdftoppm", "-r", "72", "-png", "-singlefile", written_pdf(*file, name), prefix}).status, 0);
  auto poppler = read_png(prefix + ".png");
  EXPECT_TRUE(poppler);
  const std::string gpu_png = ::testing::TempDir() + name + "_gpu.png";
  EXPECT_TRUE(write_png(gpu_png, gpu.image));
  if (!poppler) return std::nullopt;
  return BothDrawings{std::move(gpu.image), std::move(*poppler), "see " + prefix + ".png and " + gpu_png};
}

TEST(PdfRendering, PopplerShowsWhatTheGpuDraws) {
  RenderLayer layer;
  const LinearRgba blue{0.05f, 0.2f, 0.8f, 1}, black{0, 0, 0, 1};
  layer.primitives = {
      primitive::Rect{{10, 10, 90, 40}, blue},
      primitive::Box{primitive::BoxStyle::Fill, 0, {100, 10, 190, 40}, 8, 8, {0.8f, 0.1f, 0.1f, 1}},
      primitive::Box{primitive::BoxStyle::Outline, 2, {10, 50, 90, 70}, 0, 0, black},
      primitive::Line{{100, 60}, {190, 60}, 3, black, false},
      primitive::Picture{solid_picture(16, 16, {20, 160, 40, 255}), {150, 80, 182, 112}},
      primitive::Text{source_of({shape_line(kLatinFont, 0, "Quill office", 18, 10, 104)}), {0, 0}, black, {}},
  };
  const RenderLayer layers[] = {layer};
  const DrawnFrame gpu = draw_frame(layers, {200, 120});
  ASSERT_TRUE(gpu.result) << to_string(gpu.result.error());

  const PdfPage pages[] = {{{layer}, 200, 120}};
  const auto file = write_pdf_document("Rendering", pages);
  ASSERT_TRUE(file);
  const std::string pdf = written_pdf(*file, "rendering");
  const std::string prefix = ::testing::TempDir() + "rendering_poppler";
  ASSERT_EQ(run_tool({"pdftoppm", "-r", "72", "-png", "-singlefile", pdf, prefix}).status, 0);
  const auto poppler = read_png(prefix + ".png");
  ASSERT_TRUE(poppler);
  ASSERT_TRUE(write_png(::testing::TempDir() + "rendering_gpu.png", gpu.image));
  ASSERT_EQ(poppler->width, 200u);
  ASSERT_EQ(poppler->height, 120u);
  // Edges and glyphs anti-alias differently (poppler blends in sRGB, the GPU in linear light, and
  // poppler snaps strokes to whole pixels), and a PDF outline is stroked about its path where the GPU
  // draws it inside the box: about 590 pixels of the shapes (rows 0 to 79) and 200 of the text and
  // picture below them differ. A shape or the text left out would add far more.
  const std::string look = "see " + prefix + ".png and " + ::testing::TempDir() + "rendering_gpu.png";
  EXPECT_LE(count_differing_pixels(rows(gpu.image, 0, 80), rows(*poppler, 0, 80), 40), 700u) << look;
  EXPECT_LE(count_differing_pixels(rows(gpu.image, 80, 120), rows(*poppler, 80, 120), 40), 300u) << look;
}

// CJK glyphs come from a CFF face (shown by their glyph ids), Arabic ones from a TrueType face (shown in
// the document's glyph order through the CIDToGIDMap). Anti-aliasing makes about 80 pixels differ; a
// wrong glyph would add more than a hundred.
TEST(PdfRendering, PopplerShowsTheGlyphsTheGpuDraws) {
  RenderLayer layer;
  const LinearRgba black{0, 0, 0, 1};
  layer.primitives = {
      primitive::Text{source_of({shape_line(kCjkFont, 0, "你好，世界", 20, 10, 30)}), {0, 0}, black, {}},
      primitive::Text{source_of({shape_line(kArabicFont, 0, "مرحبا بالعالم", 20, 10, 70)}), {0, 0}, black, {}},
  };
  const auto drawn = drawn_both(layer, {160, 90}, "glyphs");
  ASSERT_TRUE(drawn);
  const std::size_t differing = count_differing_pixels(drawn->gpu, drawn->poppler, 40);
  EXPECT_LE(differing, 140u) << differing << ": " << drawn->look;
}

// A Type 1 face's glyphs are Type 3 procedures of its outlines, in regular, synthetic bold and italic
// text: poppler draws the shapes the GPU rasterizes from the same outlines.
TEST(PdfRendering, PopplerShowsTheType1GlyphsTheGpuDraws) {
  const std::string type1 = "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1";
  if (!std::filesystem::exists(type1)) GTEST_SKIP() << type1 << " is not installed";
  TestRun bold = shape_line(type1, 0, "Bold & sure", 20, 10, 60);
  bold.bold = true;
  TestRun italic = shape_line(type1, 0, "Slanted ÆØ", 20, 10, 90);
  italic.italic = true;
  italic.skew = 12;
  RenderLayer layer;
  const LinearRgba black{0, 0, 0, 1};
  layer.primitives = {
      primitive::Text{source_of({shape_line(type1, 0, "Quill Ωmega Жук", 20, 10, 30)}), {0, 0}, black, {}},
      primitive::Text{source_of({bold}), {0, 0}, black, {}},
      primitive::Text{source_of({italic}), {0, 0}, black, {}},
  };
  const auto drawn = drawn_both(layer, {200, 100}, "type1");
  ASSERT_TRUE(drawn);
  // Anti-aliasing makes about 210 pixels of the regular line differ and 120 of the italic one; bold
  // about 460, as poppler strokes the outline where the GPU emboldens it (a Type0 face's bold differs
  // as much). A line left out or drawn in pictures of another size would add far more.
  struct Band {
    const char* line;
    std::uint32_t top, bottom;
    std::size_t most;
  };
  const Band bands[] = {{"regular", 0, 40, 300}, {"bold", 40, 70, 600}, {"italic", 70, 100, 200}};
  for (const Band& b : bands) {
    EXPECT_LE(count_differing_pixels(rows(drawn->gpu, b.top, b.bottom), rows(drawn->poppler, b.top, b.bottom), 40),
              b.most)
        << b.line << ": " << drawn->look;
  }
}

}  // namespace pdf_rendering_test
}  // namespace
}  // namespace draw
