// A PDF page drawn by poppler against the GPU's drawing of the same layers: the two paths read the
// same primitives, so they must show the same picture but for anti-aliasing.
#include <gtest/gtest.h>

#include "draw/draw.hpp"
#include "draw/font/tests/shaped_text.hpp"
#include "draw/render/pdf/pdf.hpp"
#include "draw/render/pdf/tests/pdf_files.hpp"
#include "draw/render/tests/test_renderer.hpp"

namespace draw {
namespace {
namespace pdf_rendering_test {

using namespace draw::testing;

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
  auto rows = [](const Image& image, std::uint32_t top, std::uint32_t bottom) {
    Image part{image.width, bottom - top, {}};
    part.rgba.assign(image.rgba.begin() + std::ptrdiff_t{top} * image.width * 4,
                     image.rgba.begin() + std::ptrdiff_t{bottom} * image.width * 4);
    return part;
  };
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
  const RenderLayer layers[] = {layer};
  const DrawnFrame gpu = draw_frame(layers, {160, 90});
  ASSERT_TRUE(gpu.result) << to_string(gpu.result.error());
  const PdfPage pages[] = {{{layer}, 160, 90}};
  const auto file = write_pdf_document("Glyphs", pages);
  ASSERT_TRUE(file);
  const std::string prefix = ::testing::TempDir() + "glyphs_poppler";
  ASSERT_EQ(run_tool({"pdftoppm", "-r", "72", "-png", "-singlefile", written_pdf(*file, "glyphs"), prefix}).status, 0);
  const auto poppler = read_png(prefix + ".png");
  ASSERT_TRUE(poppler);
  ASSERT_TRUE(write_png(::testing::TempDir() + "glyphs_gpu.png", gpu.image));
  const std::size_t differing = count_differing_pixels(gpu.image, *poppler, 40);
  EXPECT_LE(differing, 140u) << differing << ": see " << prefix << ".png and " << ::testing::TempDir()
                             << "glyphs_gpu.png";
}

}  // namespace pdf_rendering_test
}  // namespace
}  // namespace draw
