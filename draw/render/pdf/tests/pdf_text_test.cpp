#include <gtest/gtest.h>

#include <hb.h>

#include <filesystem>
#include <set>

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

// A Type 1 face of the URW set a desktop carries, or nothing when it is not installed.
std::optional<std::string> type1_face(const std::string& name) {
  for (const std::string folder : {"/usr/share/fonts/type1/urw-base35/", "/usr/share/fonts/X11/Type1/"}) {
    for (const char* extension : {".t1", ".pfb"}) {
      if (std::filesystem::exists(folder + name + extension)) return folder + name + extension;
    }
  }
  return std::nullopt;
}

// The streams of the file that are Type 3 glyph procedures (they start with their width and "d0").
std::vector<std::string> glyph_procedures(const std::string& file) {
  const auto size = file.rfind("/Size ");
  const int numbers = size == std::string::npos ? 0 : std::stoi(file.substr(size + 6));
  std::vector<std::string> found;
  for (int number = 1; number < numbers; ++number) {
    const std::string data = pdf_stream(file, number);
    if (const auto d0 = data.find(" d0\n"); d0 != std::string::npos && data.find('\n') > d0) found.push_back(data);
  }
  return found;
}

// Text in a face without sfnt tables is text: more distinct glyphs than one Type 3 font holds, in
// Latin, Greek and Cyrillic, read back in order through each font's map.
TEST(PdfText, AType1FacesTextIsExtractedAcrossItsType3Fonts) {
  const auto face = type1_face("NimbusSans-Regular");
  if (!face) GTEST_SKIP() << "NimbusSans-Regular of fonts-urw-base35 is not installed";
  // Every letter of the ranges once, in words of ten.
  auto letters = [](std::vector<std::pair<char32_t, char32_t>> ranges, std::vector<char32_t> left_out = {}) {
    std::u32string text;
    for (const auto& [first, last] : ranges) {
      for (char32_t c = first; c <= last; ++c) {
        if (std::ranges::find(left_out, c) != left_out.end()) continue;
        if (!text.empty() && text.size() % 11 == 10) text += U' ';
        text += c;
      }
    }
    return text;
  };
  const std::vector<std::u32string> lines = {
      U"Printed text stays text",
      U"Ærøskøbing, Łódź, Überfluß, Καλημέρα κόσμε, Съешь же ещё",
      letters({{U'A', U'Z'}, {U'a', U'z'}}),
      letters({{0xc0, 0xff}}, {0xd7, 0xf7}),
      letters({{0x100, 0x13f}}),
      letters({{0x140, 0x17f}}),
      letters({{0x391, 0x3a9}, {0x3b1, 0x3c9}}, {0x3a2}),
      letters({{0x410, 0x44f}}),
  };
  std::vector<TestRun> runs;
  std::string expected;
  std::set<std::uint32_t> distinct;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string utf8;
    for (const char32_t c : lines[i]) {
      const auto u = static_cast<std::uint32_t>(c);
      if (u < 0x80) {
        utf8 += static_cast<char>(u);
      } else if (u < 0x800) {
        utf8 += {static_cast<char>(0xc0 | u >> 6), static_cast<char>(0x80 | (u & 0x3f))};
      } else {
        utf8 += {static_cast<char>(0xe0 | u >> 12), static_cast<char>(0x80 | (u >> 6 & 0x3f)),
                 static_cast<char>(0x80 | (u & 0x3f))};
      }
    }
    runs.push_back(shape_line(*face, 0, utf8, 10, 10, 20 + 20 * static_cast<float>(i)));
    for (const PlacedGlyph& g : runs.back().glyphs) distinct.insert(g.id);
    expected += utf8 + "\n";
  }
  ASSERT_GT(distinct.size(), 255u);  // two Type 3 fonts
  ASSERT_LE(distinct.size(), 2 * 255u);
  RenderLayer layer;
  for (TestRun& run : runs) {
    layer.primitives.push_back(primitive::Text{source_of({std::move(run)}), {0, 0}, {0, 0, 0, 1}, {}});
  }
  const PdfPage pages[] = {{{layer}, 600, 200}};
  auto written = write_pdf_document("Type 1", pages);
  ASSERT_TRUE(written) << to_string(written.error());
  const std::string path = written_pdf(*written, "type1_text");
  EXPECT_TRUE(passes_qpdf_check(path));
  EXPECT_EQ(pdftotext(path), expected + "\n\f");
  const std::string fonts = run_tool({"pdffonts", path}).output;
  EXPECT_EQ(std::count(fonts.begin(), fonts.end(), '\n'), 4) << fonts;  // the heading and two fonts
  std::size_t type3 = 0;
  for (auto at = fonts.find(" Type 3 "); at != std::string::npos; at = fonts.find(" Type 3 ", at + 1)) ++type3;
  EXPECT_EQ(type3, 2u) << fonts;
  // One-byte codes; the content changes font where the glyphs cross into the next 255.
  const std::string content = content_of(*written);
  EXPECT_NE(content.find("BT\n/F0 10 Tf\n1 0 0 -1 10 20 Tm\n[<00>"), std::string::npos) << content;
  EXPECT_NE(content.find("/F0.1 10 Tf\n"), std::string::npos) << content;
  EXPECT_EQ(glyph_procedures(as_text(*written)).size(), distinct.size());
}

// Bold text of such a face strokes in procedures of its own, as a viewer may draw a Type 3 glyph in
// any rendering mode as filled; italic slants the text matrix as for any face.
TEST(PdfText, AType1FacesBoldGlyphsStrokeInTheirOwnProcedures) {
  const auto face = type1_face("NimbusSans-Regular");
  if (!face) GTEST_SKIP() << "NimbusSans-Regular of fonts-urw-base35 is not installed";
  TestRun bold = shape_line(*face, 0, "ab", 12, 0, 80);
  bold.bold = true;
  TestRun italic = shape_line(*face, 0, "ab", 12, 0, 110);
  italic.italic = true;
  italic.skew = 12;
  const auto bytes = page_file({shape_line(*face, 0, "ab", 12, 0, 50), bold, italic});
  const std::string content = content_of(bytes);
  EXPECT_NE(content.find("BT\n/F0 12 Tf\n1 0 0 -1 0 50 Tm\n"), std::string::npos) << content;
  EXPECT_NE(content.find("BT\n0 0 0 RG\n/F1 12 Tf\n1 0 0 -1 0 80 Tm\n"), std::string::npos) << content;
  EXPECT_NE(content.find("BT\n/F0 12 Tf\n1 0 0.21255657 -1 0 110 Tm\n"), std::string::npos) << content;
  EXPECT_EQ(content.find(" Tr\n"), std::string::npos) << content;
  struct Case {
    const char* name;
    const char* holds;
    std::size_t count;
  };
  const std::vector<std::string> procedures = glyph_procedures(as_text(bytes));
  const Case cases[] = {
      {"filled", "\nf\n", 2},
      {"filled and stroked", "\nB\n", 2},
      {"stroked 1/24 em wide", "\n41.666668 w\n", 2},
  };
  for (const Case& c : cases) {
    auto holds = [&](const std::string& procedure) { return procedure.find(c.holds) != std::string::npos; };
    EXPECT_EQ(std::ranges::count_if(procedures, holds), c.count) << c.name;
  }
  const std::string path = written_pdf(bytes, "type1_styles");
  EXPECT_TRUE(passes_qpdf_check(path));
  EXPECT_EQ(run_tool({"pdftotext", "-raw", "-enc", "UTF-8", path, "-"}).output, "ab\nab\nab\n\f");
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
