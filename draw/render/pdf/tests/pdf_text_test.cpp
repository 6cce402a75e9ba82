#include <gtest/gtest.h>

#include <hb.h>

#include "draw/font/tests/shaped_text.hpp"
#include "draw/render/pdf/pdf_writer.hpp"
#include "draw/render/pdf/tests/pdf_files.hpp"

namespace draw {
namespace {
namespace pdf_text_test {

using namespace draw::testing;

// The file of one page holding the runs, each its own Text primitive at the origin.
std::vector<std::uint8_t> page_file(std::vector<TestRun> runs, std::optional<Rectangle> scissor = {}) {
  RenderLayer layer;
  layer.scissor = scissor;
  for (TestRun& run : runs) {
    layer.primitives.push_back(primitive::Text{source_of({std::move(run)}), {0, 0}, {0, 0, 0, 1}, {}});
  }
  const PdfPage pages[] = {{{layer}, 400, 200}};
  auto file = write_pdf_document("Text", pages);
  EXPECT_TRUE(file) << (file ? "" : to_string(file.error()));
  return file ? *file : std::vector<std::uint8_t>{};
}

// Page 3's content (object 4).
std::string content_of(const std::vector<std::uint8_t>& file) { return pdf_stream(as_text(file), 4); }

// The advance of a glyph in font units and the font's units per em, as HarfBuzz reads them.
std::pair<float, float> advance_of(const char* path, std::uint32_t glyph) {
  const auto font = font_file(path);
  hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(font->bytes().data()),
                                   static_cast<unsigned>(font->bytes().size()), HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  hb_face_t* face = hb_face_create(blob, 0);
  hb_font_t* scaled = hb_font_create(face);
  const std::pair result{static_cast<float>(hb_font_get_glyph_h_advance(scaled, glyph)),
                         static_cast<float>(hb_face_get_upem(face))};
  hb_font_destroy(scaled);
  hb_face_destroy(face);
  hb_blob_destroy(blob);
  return result;
}

constexpr const char* kLigatureFont = "/usr/share/fonts/truetype/crosextra/Carlito-Regular.ttf";

TEST(PdfText, ExtractsLatinWithLigaturesArabicAndCjkInOrder) {
  TestRun ligatures = shape_line(kLigatureFont, 0, "difficult offer", 16, 20, 180);
  ASSERT_LE(ligatures.glyphs.size(), 12u);  // "ffi" and "ff" are one glyph each
  const auto bytes = page_file({shape_line(kLatinFont, 0, "office fluffy waffle", 16, 20, 40),
                                shape_line(kArabicFont, 0, "مرحبا بالعالم", 16, 20, 90),
                                shape_line(kCjkFont, 0, "你好，世界", 16, 20, 140), ligatures});
  const std::string path = written_pdf(bytes, "scripts");
  EXPECT_TRUE(passes_qpdf_check(path));
  // The Arabic in logical order, which poppler marks as right-to-left embedding.
  EXPECT_EQ(pdftotext(path), "office fluffy waffle\n\u202bمرحبا بالعالم\u202c\n你好，世界\ndifficult offer\n\n\f");
  // Every font embedded as a subset with a Unicode map.
  const std::string fonts = run_tool({"pdffonts", path}).output;
  EXPECT_EQ(std::count(fonts.begin(), fonts.end(), '\n'), 6) << fonts;
  for (const char* name : {"NotoSansRegular", "NotoNaskhArabicRegular", "NotoSansCJKjpRegular", "Carlito"}) {
    const auto line = fonts.find(name);
    ASSERT_NE(line, std::string::npos) << name << "\n" << fonts;
    const std::string row = fonts.substr(line, fonts.find('\n', line) - line);
    EXPECT_NE(row.find("Identity-H       yes yes yes"), std::string::npos) << row;
  }
  EXPECT_NE(fonts.find("CID TrueType"), std::string::npos) << fonts;
  EXPECT_NE(fonts.find("CID Type 0C (OT)"), std::string::npos) << fonts;
}

TEST(PdfText, ShiftsFromTheFontsAdvanceAreTjNumbers) {
  TestRun run = shape_line(kLatinFont, 0, "oo", 10, 0, 50);
  const auto [advance, units] = advance_of(kLatinFont, run.glyphs[0].id);
  struct Case {
    const char* name;
    float second_x;
    const char* shows;
  };
  const Case cases[] = {
      {"at its advance", 10 * advance / units, "[<0001><0001>] TJ"},
      {"half a unit left at size 10", 10 * advance / units - 0.5f, "[<0001>50 <0001>] TJ"},
  };
  for (const Case& c : cases) {
    TestRun moved = run;
    moved.glyphs[1].x = c.second_x;
    EXPECT_NE(content_of(page_file({moved})).find(c.shows), std::string::npos) << c.name;
  }
}

TEST(PdfText, ANewBaselineStartsANewTextMatrix) {
  TestRun run = shape_line(kLatinFont, 0, "ooo", 10, 0, 50);
  run.glyphs[1].y += 0.0005f;  // kept in the array
  run.glyphs[2].y += 2;
  const std::string content = content_of(page_file({run}));
  EXPECT_NE(content.find("1 0 0 -1 0 50 Tm\n[<0001>"), std::string::npos) << content;
  EXPECT_NE(content.find(" 52 Tm\n[<0001>] TJ\n"), std::string::npos) << content;
  std::size_t matrices = 0;
  for (auto at = content.find(" Tm\n"); at != std::string::npos; at = content.find(" Tm\n", at + 1)) ++matrices;
  EXPECT_EQ(matrices, 2u) << content;
}

TEST(PdfText, SyntheticItalicSlantsAndBoldStrokes) {
  TestRun italic = shape_line(kLatinFont, 0, "ab", 12, 0, 50);
  italic.italic = true;
  italic.skew = 12;
  const std::string slanted = content_of(page_file({italic}));
  EXPECT_NE(slanted.find("1 0 0.21255657 -1 0 50 Tm"), std::string::npos) << slanted;
  TestRun bold = shape_line(kLatinFont, 0, "ab", 12, 0, 50);
  bold.bold = true;
  const std::string stroked = content_of(page_file({bold}));
  EXPECT_NE(stroked.find("0 0 0 RG\n2 Tr\n0.5 w\n"), std::string::npos) << stroked;
}

TEST(PdfText, AGlyphShownForAnotherTextGetsActualText) {
  // One glyph for a space and a no-break space: the map keeps the space.
  TestRun run = shape_line(kLatinFont, 0, "a b c", 12, 0, 50);
  ASSERT_EQ(run.glyphs.size(), 5u);
  run.text = "a b\xc2\xa0" "c";
  run.clusters = {{0, 1, 1}, {1, 2, 1}, {2, 3, 1}, {3, 5, 1}, {5, 6, 1}};
  const auto bytes = page_file({run});
  const std::string content = content_of(bytes);
  EXPECT_NE(content.find("/Span <</ActualText <FEFF00A0>>> BDC\n<0002> Tj\nEMC\n"), std::string::npos) << content;
  const std::string path = written_pdf(bytes, "actual");
  EXPECT_TRUE(passes_qpdf_check(path));
  // poppler reads the span's no-break space as a space.
  EXPECT_EQ(run_tool({"pdftotext", "-raw", "-enc", "UTF-8", path, "-"}).output, "a b c\n\f");
}

TEST(PdfText, RunsOutsideTheScissorWriteNothing) {
  TestRun run = shape_line(kLatinFont, 0, "hidden", 12, 0, 150);
  const std::string content = content_of(page_file({run}, Rectangle{0, 0, 400, 100}));
  EXPECT_EQ(content.find("BT"), std::string::npos) << content;
  EXPECT_NE(content.find("W\nn\n"), std::string::npos);
}

TEST(PdfText, DecorationsAreFilledRectangles) {
  TestRun run = shape_line(kLatinFont, 0, "under", 12, 0, 50);
  run.decorations = {{LinearRgba{1, 0, 0, 1}, 0, 52, 30, 1}};
  EXPECT_NE(content_of(page_file({run})).find("1 0 0 rg\n0 52 30 1 re\nf\n"), std::string::npos);
}

TEST(PdfText, BitmapEmojiBecomeOneImageAtAQuarterOfItsSize) {
  TestRun twice = shape_line(kEmojiFont, 0, "\xf0\x9f\x91\x8d\xf0\x9f\x91\x8d", 16, 10, 50);
  const auto bytes = page_file({twice});
  const std::string file = as_text(bytes);
  const std::string content = content_of(bytes);
  // The glyph at 64 pixels: mask 6, image 7, drawn twice, 16 units wide.
  EXPECT_EQ(std::count(content.begin(), content.end(), 'D'), 2) << content;
  EXPECT_NE(content.find("/I7 Do"), std::string::npos) << content;
  EXPECT_NE(pdf_dictionary(file, 7).find("/Interpolate true"), std::string::npos);
  EXPECT_FALSE(pdf_object(file, 8).value_or("").find("/Subtype /Image") != std::string::npos);
  EXPECT_TRUE(passes_qpdf_check(written_pdf(bytes, "emoji_twice")));
}

}  // namespace pdf_text_test
}  // namespace
}  // namespace draw
