#include <gtest/gtest.h>

#include <filesystem>

#include "draw/font/tests/shaped_text.hpp"
#include "draw/render/pdf/pdf_state.hpp"
#include "draw/render/pdf/tests/pdf_files.hpp"

namespace draw {
namespace {
namespace pdf_document_test {

using namespace draw::testing;

RgbaImage picture_with_alpha(std::uint32_t width, std::uint32_t height, std::uint8_t alpha) {
  std::vector<std::uint8_t> bytes(std::size_t{width} * height * 4, 255);
  bytes[3] = alpha;
  return premultiplied_image(width, height, std::move(bytes)).value();
}

std::vector<std::uint8_t> written(std::span<const PdfPage> pages, std::string_view title = "Notes") {
  auto file = write_pdf_document(title, pages);
  EXPECT_TRUE(file) << (file ? "" : to_string(file.error()));
  return file ? *file : std::vector<std::uint8_t>{};
}

TEST(PdfDocument, StartsWithTheHeaderAndTheBinaryMarker) {
  const std::string file = as_text(written({}));
  EXPECT_EQ(file.substr(0, 16), std::string("%PDF-1.7\n%\x80\x80\x80\x80\n\n", 16));
  EXPECT_EQ(file.substr(file.size() - 6), "%%EOF\n");
}

TEST(PdfDocument, WithoutPagesHoldsAnEmptyTreeACatalogAndTheInformation) {
  const auto bytes = written({}, "Empty");
  const std::string file = as_text(bytes);
  EXPECT_EQ(pdf_dictionary(file, 1), "<</Type /Catalog /Pages 2 0 R>>");
  EXPECT_EQ(pdf_dictionary(file, 2), "<</Type /Pages /Kids [] /Count 0>>");
  EXPECT_EQ(pdf_dictionary(file, 3), "<</Title (Empty) /Producer (Quillmere)>>");
  EXPECT_TRUE(passes_qpdf_check(written_pdf(bytes, "empty")));
}

TEST(PdfDocument, NumbersPagesThenWhatTheirContentNeedsThenTheInformationThenFourAFont) {
  RenderLayer first;
  first.primitives.push_back(primitive::Rect{{0, 0, 10, 10}, {1, 0, 0, 0.5f}});
  first.primitives.push_back(primitive::Picture{picture_with_alpha(4, 4, 254), {10, 10, 20, 20}});
  first.primitives.push_back(
      primitive::Text{source_of({shape_line(kLatinFont, 0, "Hello", 12, 0, 0)}), {20, 40}, {0, 0, 0, 1}, {}});
  RenderLayer second;
  second.primitives.push_back(
      primitive::Text{source_of({shape_line(kLatinFont, 0, "World", 12, 0, 0)}), {20, 40}, {0, 0, 0, 1}, {}});
  const PdfPage pages[] = {{{first}, 200, 100}, {{second}, 200, 100}};
  const auto bytes = written(pages);
  const std::string file = as_text(bytes);

  struct Case {
    int number;
    const char* holds;
  };
  const Case cases[] = {
      {3, "/Type /Page "},
      {4, "/Filter /FlateDecode"},  // the first page's content
      {5, "/Type /ExtGState /ca 0.5 /CA 0.5"},
      {6, "/ColorSpace /DeviceGray"},  // the picture's mask before it
      {7, "/SMask 6 0 R"},
      {8, "/Subtype /Type0"},
      {9, "/Type /Page "},
      {11, "/Producer (Quillmere)"},
      {12, "/Subtype /CIDFontType2"},
      {13, "/Type /FontDescriptor"},
      {14, "/Filter /FlateDecode"},  // the font program
      {15, "/Filter /FlateDecode"},  // ToUnicode
  };
  for (const Case& c : cases) EXPECT_NE(pdf_dictionary(file, c.number).find(c.holds), std::string::npos) << c.number;
  EXPECT_NE(pdf_stream(file, 15).find("/CMapName /Custom def"), std::string::npos);
  EXPECT_NE(pdf_dictionary(file, 12).find("/CIDToGIDMap 16 0 R"), std::string::npos);
  EXPECT_NE(pdf_dictionary(file, 8).find("/DescendantFonts [12 0 R] /ToUnicode 15 0 R"), std::string::npos);
  // One font for both pages, under the same name; the resources in their order.
  EXPECT_NE(pdf_dictionary(file, 3).find("/Resources <</Font <</F0 8 0 R >> /XObject <</I7 7 0 R >> "
                                         "/ExtGState <</G5 5 0 R >>>>"),
            std::string::npos)
      << pdf_dictionary(file, 3);
  EXPECT_NE(pdf_dictionary(file, 9).find("/Font <</F0 8 0 R >> /XObject <<>> /ExtGState <<>>"), std::string::npos);
  EXPECT_NE(pdf_dictionary(file, 2).find("/Kids [3 0 R 9 0 R] /Count 2"), std::string::npos);
  EXPECT_TRUE(passes_qpdf_check(written_pdf(bytes, "numbering")));
  EXPECT_EQ(pdftotext(written_pdf(bytes, "numbering")), "Hello\n\n\f" "World\n\n\f");
}

TEST(PdfDocument, SubsetTagsComeFromTheType0Number) {
  struct Case {
    std::int32_t number;
    const char* tag;
  };
  const Case cases[] = {{3, "FNVQMY"}, {5, "PJQDBE"}, {8, "YGIXYB"}};
  for (const Case& c : cases) EXPECT_EQ(pdf::subset_tag(c.number), c.tag) << c.number;
  RenderLayer layer;
  layer.primitives.push_back(
      primitive::Text{source_of({shape_line(kLatinFont, 0, "Tag", 12, 0, 0)}), {20, 40}, {0, 0, 0, 1}, {}});
  const PdfPage pages[] = {{{layer}, 100, 100}};
  const std::string file = as_text(written(pages));
  EXPECT_NE(pdf_dictionary(file, 5).find("/BaseFont /PJQDBE+NotoSansRegular /Encoding"), std::string::npos)
      << pdf_dictionary(file, 5);
}

// The font's bytes with one table's directory entry renamed (keeping the tags in order), so readers
// no longer find it.
std::vector<std::uint8_t> with_table_renamed(std::vector<std::uint8_t> font, const char* tag, const char* renamed) {
  const std::size_t count = std::size_t{font[4]} << 8 | font[5];
  for (std::size_t i = 0; i < count; ++i) {
    std::uint8_t* record = &font[12 + 16 * i];
    if (std::equal(tag, tag + 4, record)) std::copy(renamed, renamed + 4, record);
  }
  return font;
}

TEST(PdfDocument, AFontWithoutAPostScriptNameIsCalledFont) {
  const auto nameless = std::make_shared<BytesFont>(
      with_table_renamed(file_bytes(kLatinFont), "name", "namf"), 4242);
  TestRun run = shape_line(kLatinFont, 0, "Name", 12, 0, 20);
  run.font = nameless;
  RenderLayer layer;
  layer.primitives.push_back(primitive::Text{source_of({run}), {20, 40}, {0, 0, 0, 1}, {}});
  const PdfPage pages[] = {{{layer}, 100, 100}};
  const auto bytes = written(pages);
  EXPECT_NE(pdf_dictionary(as_text(bytes), 5).find("/BaseFont /PJQDBE+Font "), std::string::npos)
      << pdf_dictionary(as_text(bytes), 5);
  EXPECT_TRUE(passes_qpdf_check(written_pdf(bytes, "nameless")));
}

TEST(PdfDocument, TitlesAreEscapedOrWrittenAsUtf16) {
  struct Case {
    const char* title;
    const char* written;
    const char* read_back;  // by pdfinfo
  };
  const Case cases[] = {
      {"Plain", "(Plain)", "Plain"},
      {"a(b)\\c", "(a\\(b\\)\\\\c)", "a(b)\\c"},
      {"Año ✓", "<FEFF004100F1006F00202713>", "Año ✓"},
      {"two\nlines) /Title (x", "<FEFF00740077006F000A006C0069006E0065007300290020002F005400690074006C0065002000280078>",
       "two\nlines) /Title (x"},
      {"bad \xff byte", "<FEFF0062006100640020FFFD00200062007900740065>", "bad \xef\xbf\xbd byte"},
  };
  const PdfPage pages[] = {{{}, 100, 100}};  // pdfinfo reads no file without pages
  for (const Case& c : cases) {
    const auto bytes = written(pages, c.title);
    const std::string file = as_text(bytes);
    EXPECT_EQ(pdf_dictionary(file, 5), std::string("<</Title ") + c.written + " /Producer (Quillmere)>>") << c.title;
    const std::string path = written_pdf(bytes, "title");
    EXPECT_TRUE(passes_qpdf_check(path));
    const std::string info = run_tool({"pdfinfo", path}).output;
    EXPECT_NE(info.find(std::string("Title:           ") + c.read_back + "\n"), std::string::npos) << info;
  }
}

TEST(PdfDocument, FontsWithoutOutlinesKeepAFreeNumber) {
  RenderLayer layer;
  layer.primitives.push_back(
      primitive::Text{source_of({shape_line(kEmojiFont, 0, "\xf0\x9f\x91\x8d", 16, 0, 0)}), {20, 40}, {0, 0, 0, 1}, {}});
  const PdfPage pages[] = {{{layer}, 100, 100}};
  const auto bytes = written(pages);
  const std::string file = as_text(bytes);
  // 5 the reserved Type0 number, 6 the glyph's mask, 7 its image, 8 the information.
  EXPECT_FALSE(pdf_object(file, 5));
  EXPECT_NE(pdf_dictionary(file, 7).find("/Subtype /Image"), std::string::npos);
  EXPECT_NE(pdf_dictionary(file, 8).find("/Producer"), std::string::npos);
  const std::string path = written_pdf(bytes, "emoji");
  EXPECT_TRUE(passes_qpdf_check(path));
  const std::string fonts = run_tool({"pdffonts", path}).output;
  EXPECT_EQ(std::count(fonts.begin(), fonts.end(), '\n'), 2) << fonts;  // the heading alone
}

struct BrokenCase {
  const char* name;
  PdfPage page;
  RenderErrorKind kind;
};

std::shared_ptr<const GlyphSource> text_in(std::shared_ptr<const FontHandle> font, std::uint32_t glyph) {
  TestRun run;
  run.font = std::move(font);
  run.size = 12;
  run.glyphs = {{glyph, 0, 0}};
  run.text = "x";
  return source_of({run});
}

PdfPage page_of(RenderPrimitive primitive, float scale = 1) {
  RenderLayer layer;
  layer.scale = scale;
  layer.primitives.push_back(std::move(primitive));
  return {{layer}, 100, 100};
}

TEST(PdfDocument, HostilePagesAreErrorsWithNothingWritten) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  std::vector<std::uint8_t> garbage(2000, 0x41);
  const auto latin = font_file(kLatinFont);
  TestRun far_glyph = shape_line(kLatinFont, 0, "x", 12, 0, 0);
  far_glyph.glyphs[0].x = inf;
  const BrokenCase cases[] = {
      {"a NaN rectangle", page_of(primitive::Rect{{0, 0, nan, 1}, {}}), RenderErrorKind::InvalidPrimitive},
      {"an inverted rectangle", page_of(primitive::Rect{{5, 0, 1, 1}, {}}), RenderErrorKind::InvalidPrimitive},
      {"an infinite line", page_of(primitive::Line{{0, 0}, {inf, 0}, 1, {}, false}),
       RenderErrorKind::InvalidPrimitive},
      {"a NaN colour", page_of(primitive::Box{primitive::BoxStyle::Fill, 1, {0, 0, 1, 1}, 0, 0, {nan, 0, 0, 1}}),
       RenderErrorKind::InvalidPrimitive},
      {"a glyph at infinity", page_of(primitive::Text{source_of({far_glyph}), {0, 0}, {0, 0, 0, 1}, {}}),
       RenderErrorKind::InvalidPrimitive},
      {"a layer of scale 0", page_of(primitive::Rect{{0, 0, 1, 1}, {}}, 0), RenderErrorKind::InvalidLayer},
      {"a page of no width", PdfPage{{}, 0, 100}, RenderErrorKind::InvalidLayer},
      {"a font that does not parse",
       page_of(primitive::Text{text_in(std::make_shared<BytesFont>(garbage, 99), 1), {0, 0}, {0, 0, 0, 1}, {}}),
       RenderErrorKind::UnreadableFont},
      {"a glyph past the font", page_of(primitive::Text{text_in(latin, 60000), {0, 0}, {0, 0, 0, 1}, {}}),
       RenderErrorKind::UnsupportedGlyph},
  };
  for (const BrokenCase& c : cases) {
    const PdfPage pages[] = {page_of(primitive::Rect{{0, 0, 1, 1}, {}}), c.page};
    const auto file = write_pdf_document("t", pages);
    ASSERT_FALSE(file) << c.name;
    EXPECT_EQ(file.error().kind, c.kind) << c.name;
  }
}

// A face without sfnt tables, such as a desktop's Type 1 fallback faces, is read by FreeType alone: its
// outlines become a Type 3 font, so its text stays text. A face of bitmaps alone is drawn as pictures.
TEST(PdfDocument, AFaceWithoutSfntTablesIsAType3FontAndABitmapFaceIsDrawnAsPictures) {
  struct Case {
    const char* name;
    std::string path;
    std::uint32_t glyph;
    bool type3;    // pdffonts lists a Type 3 font
    bool picture;  // the glyph is an image
  };
  const Case cases[] = {
      {"a Type 1 face in its text form", "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1", 36, true, false},
      {"a Type 1 face in its binary form", "/usr/share/fonts/X11/Type1/StandardSymbolsPS.pfb", 36, true, false},
      {"a face of colour bitmaps", kEmojiFont, shape_line(kEmojiFont, 0, "\xf0\x9f\x91\x8d", 16, 0, 0).glyphs[0].id,
       false, true},
  };
  for (const Case& c : cases) {
    if (!std::filesystem::exists(c.path)) GTEST_SKIP() << c.path << " is not installed";
    const PdfPage pages[] = {page_of(primitive::Text{text_in(font_file(c.path), c.glyph), {20, 40}, {0, 0, 0, 1}, {}})};
    const auto file = write_pdf_document("t", pages);
    ASSERT_TRUE(file) << c.name << ": " << to_string(file.error());
    const std::string text(file->begin(), file->end());
    EXPECT_EQ(text.find("/Subtype /Image") != std::string::npos, c.picture) << c.name;
    const std::string path = written_pdf(*file, "sfntless_face");
    EXPECT_TRUE(passes_qpdf_check(path)) << c.name;
    const std::string fonts = run_tool({"pdffonts", path}).output;
    EXPECT_EQ(fonts.find(" Type 3 ") != std::string::npos, c.type3) << c.name << "\n" << fonts;
  }
}

}  // namespace pdf_document_test
}  // namespace
}  // namespace draw
