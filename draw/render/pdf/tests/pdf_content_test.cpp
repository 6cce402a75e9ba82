#include <gtest/gtest.h>

#include "draw/render/pdf/pdf_writer.hpp"
#include "draw/render/pdf/tests/pdf_files.hpp"

namespace draw {
namespace {
namespace pdf_content_test {

using namespace draw::testing;

// The content stream of a page of one layer of the primitives (object 4), the file checked by qpdf.
std::string content_of(std::vector<RenderPrimitive> primitives, std::optional<Rectangle> scissor = {}) {
  RenderLayer layer;
  layer.primitives = std::move(primitives);
  layer.scissor = scissor;
  const PdfPage pages[] = {{{layer}, 100, 50}};
  auto file = write_pdf_document("Content", pages);
  EXPECT_TRUE(file);
  if (!file) return "";
  EXPECT_TRUE(passes_qpdf_check(written_pdf(*file, "content")));
  return pdf_stream(as_text(*file), 4);
}

// What each primitive adds between the layer's matrix and its closing "Q".
std::string primitive_part(const std::string& content) {
  const std::string opening = "1 0 0 -1 0 50 cm\nq\n1 0 0 1 0 0 cm\n";
  if (content.substr(0, opening.size()) != opening || content.size() < opening.size() + 1) return "?" + content;
  return content.substr(opening.size(), content.size() - opening.size() - 1);
}

TEST(PdfContent, WritesEachPrimitiveAsPathAndColourOperators) {
  const LinearRgba grey{0.5f, 0.5f, 0.5f, 1};
  struct Case {
    const char* name;
    RenderPrimitive primitive;
    const char* written;
  };
  const Case cases[] = {
      {"a rectangle, linear 0.5 as 188/255", primitive::Rect{{1, 2, 11, 7}, grey},
       "q\n0.7372549 0.7372549 0.7372549 rg\n1 2 10 5 re\nf\nQ\n"},
      {"channels clamped", primitive::Rect{{0, 0, 1, 1}, {2, -1, 0.5f, 1}}, "q\n1 0 0.7372549 rg\n0 0 1 1 re\nf\nQ\n"},
      {"a box of radii 0 is a plain rectangle",
       primitive::Box{primitive::BoxStyle::Outline, 2, {0, 0, 10, 10}, 0, 0, {0, 0, 0, 1}},
       "q\n0 0 0 RG\n2 w\n0 0 10 10 re\nS\nQ\n"},
      {"a dashed box: dash and gap twice the width",
       primitive::Box{primitive::BoxStyle::DashedOutline, 1.5f, {0, 0, 10, 10}, 0, 0, {0, 0, 0, 1}},
       "q\n0 0 0 RG\n1.5 w\n[3 3] 0 d\n0 0 10 10 re\nS\nQ\n"},
      {"radii past half the box become a circle",
       primitive::Box{primitive::BoxStyle::Fill, 0, {0, 0, 10, 10}, 20, 20, {0, 0, 0, 1}},
       "q\n0 0 0 rg\n5 0 m\n5 0 l\n7.761424 0 10 2.2385762 10 5 c\n10 5 l\n10 7.761424 7.761424 10 5 10 c\n5 10 l\n"
       "2.2385762 10 0 7.761424 0 5 c\n0 5 l\n0 2.2385762 2.2385762 0 5 0 c\nh\nf\nQ\n"},
      {"a gradient is filled with its mean colour",
       primitive::Gradient{{0, 0, 0, 1}, {1, 1, 1, 1}, {0, 0, 4, 4}, 0, 0}, "q\n0.7372549 0.7372549 0.7372549 rg\n0 0 4 4 re\nf\nQ\n"},
      {"a shadow writes nothing", primitive::Shadow{{0, 0, 4, 4}, {0, 0, 0, 1}, 2, 3}, ""},
      {"a glow path writes nothing",
       primitive::Path{primitive::PathStyle::Glow, 2, "M0 0 L5 5", {0, 0}, grey, grey}, ""},
      {"a stroked path with a quadratic made cubic",
       primitive::Path{primitive::PathStyle::Stroke, 2, "M0 0 Q 3 0 3 3 z", {1, 2}, {0, 0, 0, 1}, {1, 1, 1, 1}},
       "q\n1 0 0 1 1 2 cm\n0.7372549 0.7372549 0.7372549 RG\n2 w\n1 J\n1 j\n0 0 m\n2 0 3 1 3 3 c\nh\nS\nQ\n"},
      {"a filled path of relative commands",
       primitive::Path{primitive::PathStyle::Fill, 0, "m1 1 h4 v4 H1 Z", {0, 0}, {0, 0, 0, 1}, {0, 0, 0, 1}},
       "q\n1 0 0 1 0 0 cm\n0 0 0 rg\n1 1 m\n5 1 l\n5 5 l\n1 5 l\nh\nf\nQ\n"},
      {"a line with square ends", primitive::Line{{0, 0}, {10, 0}, 1, {0, 0, 0, 1}, false},
       "q\n0 0 0 RG\n1 w\n2 J\n0 0 m\n10 0 l\nS\nQ\n"},
      {"a line with round ends", primitive::Line{{0, 0}, {10, 0}, 1, {0, 0, 0, 1}, true},
       "q\n0 0 0 RG\n1 w\n1 J\n0 0 m\n10 0 l\nS\nQ\n"},
      {"a highlight multiplies even when opaque", primitive::Highlight{{1, 1, 0, 1}, {0, 5}, {20, 5}, 4},
       "q\n/G5 gs\n1 1 0 RG\n4 w\n2 J\n0 5 m\n20 5 l\nS\nQ\n"},
      {"a square-ended taper", primitive::Taper{{0, 0}, {10, 0}, 2, 4, {0, 0, 0, 1}, false},
       "q\n0 0 0 rg\n-1 1 m\n12 2 l\n12 -2 l\n-1 -1 l\nh\nf\nQ\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(primitive_part(content_of({c.primitive})), c.written) << c.name;
}

TEST(PdfContent, ATaperWhoseEndCirclesNestDrawsOnlyTheCircles) {
  const std::string content = content_of({primitive::Taper{{0, 0}, {1, 0}, 2, 10, {0, 0, 0, 1}, true}});
  EXPECT_EQ(std::count(content.begin(), content.end(), 'f'), 2) << content;
  const std::string hull = content_of({primitive::Taper{{0, 0}, {20, 0}, 2, 4, {0, 0, 0, 1}, true}});
  EXPECT_EQ(std::count(hull.begin(), hull.end(), 'f'), 3) << hull;
}

TEST(PdfContent, OpacitiesShareOneStateAcrossPages) {
  RenderLayer layer;
  layer.primitives = {primitive::Rect{{0, 0, 1, 1}, {0, 0, 0, 0.25f}}, primitive::Rect{{1, 0, 2, 1}, {1, 0, 0, 0.25f}}};
  const PdfPage pages[] = {{{layer}, 10, 10}, {{layer}, 10, 10}};
  const auto file = write_pdf_document("Opacity", pages);
  ASSERT_TRUE(file);
  const std::string text = as_text(*file);
  EXPECT_EQ(pdf_dictionary(text, 5), "<</Type /ExtGState /ca 0.25 /CA 0.25>>");
  EXPECT_NE(pdf_dictionary(text, 3).find("/ExtGState <</G5 5 0 R >>"), std::string::npos);
  EXPECT_NE(pdf_dictionary(text, 6).find("/ExtGState <</G5 5 0 R >>"), std::string::npos);
  EXPECT_NE(pdf_dictionary(text, 8).find("/Producer"), std::string::npos);
}

TEST(PdfContent, LayersClipToTheirScissorAndScale) {
  RenderLayer layer;
  layer.scissor = Rectangle{2, 3, 12, 13};
  layer.scale = 2;
  layer.translation = {5, 6};
  const PdfPage pages[] = {{{layer}, 100, 50}};
  const auto file = write_pdf_document("Layers", pages);
  ASSERT_TRUE(file);
  EXPECT_EQ(pdf_stream(as_text(*file), 4), "1 0 0 -1 0 50 cm\nq\n2 3 10 10 re\nW\nn\n2 0 0 2 5 6 cm\nQ");
  EXPECT_EQ(content_of({}), "1 0 0 -1 0 50 cm\nq\n1 0 0 1 0 0 cm\nQ");
}

}  // namespace pdf_content_test
}  // namespace
}  // namespace draw
