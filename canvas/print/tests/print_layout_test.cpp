// Printed sheets. Index: the slices of a page (breaks, fit to width, hostile geometry refused); footer
// texts and primitives; error texts; the extent of a prepared page; sheets of long pages at A4 and
// Letter, sheet numbers over a job, fitted sheets, errors of each step, the picture wait; the page
// drawing's own print twin on sheets; the rule lines of each sheet, and ruled and grid pages on paper.
#include "canvas/print/print_layout.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

#include "canvas/editor/tests/editor_fixture.hpp"
#include "canvas/gpu/page/background/art.hpp"
#include "draw/picture/tests/encode.hpp"
#include "canvas/gpu/page/rule_lines.hpp"
#include "draw/render/pdf/tests/pdf_files.hpp"

namespace {
namespace print_layout_test {

using canvas::PrintExtent;
using canvas::PrintOptions;
using canvas::PrintSpan;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
const PrintOptions kLetter{612, 792, 0, false};
const PrintOptions kA4{595.28f, 841.89f, 0, false};

PrintExtent extent_of(float left, float top, float right, float bottom, std::vector<PrintSpan> spans = {}) {
  return {{left, top, right, bottom}, std::move(spans)};
}

// Stands in for the page drawing: every laid-out paragraph's text at its place, so the sheets carry
// text that the PDF tools can read back.
std::expected<void, canvas::PageError> draw_texts(const canvas::PrintablePage& page,
                                                  std::vector<draw::RenderPrimitive>& out) {
  for (const canvas::CanvasObject& object : page.objects) {
    const auto* outline = std::get_if<canvas::canvas_object::ReadOnlyOutline>(&object);
    if (!outline) continue;
    for (const canvas::ParagraphLayout& paragraph : outline->layout.paragraphs) {
      out.push_back(draw::primitive::Text{paragraph.text_layout.layout,
                                          {outline->x.value_or(0) + paragraph.x, outline->y.value_or(0) + paragraph.y},
                                          {0, 0, 0, 1},
                                          std::nullopt});
    }
  }
  return {};
}

std::vector<std::string> numbered_texts(int count) {
  std::vector<std::string> texts;
  for (int i = 1; i <= count; ++i) texts.push_back("Paragraph number " + std::to_string(i) + " of the long page");
  return texts;
}

onestore::Page long_page(canvas::testing::Ids& ids, int paragraphs, std::string title = "Long page") {
  onestore::Page page = canvas::testing::page_of({canvas::testing::text_outline(ids, numbered_texts(paragraphs))});
  page.title = std::move(title);
  return page;
}

// The footer text a sheet carries, read back from its glyph source; empty without a footer layer.
std::string footer_of(const draw::PdfPage& sheet) {
  if (sheet.layers.size() < 3) return "";
  const auto& text = std::get<draw::primitive::Text>(sheet.layers[2].primitives.at(0));
  return static_cast<const canvas::LaidOutText&>(*text.source).shaped().text();
}

TEST(PrintPlan, SlicesBreaksAndScale) {
  struct Case {
    std::string name;
    PrintExtent extent;
    onestore::Point origin;
    PrintOptions options;
    std::vector<float> breaks;
    float scale;
  };
  const Case cases[] = {
      {"empty page", PrintExtent{}, {36, 14.4f}, kLetter, {14.4f}, 1},
      {"fits one sheet", extent_of(36, 50, 400, 700, {{50, 60}}), {36, 14.4f}, kLetter, {14.4f}, 1},
      {"content above the margin origin", extent_of(36, -30, 400, 100), {36, 14.4f}, kLetter, {-30}, 1},
      {"plain slices", extent_of(36, 0, 400, 2000), {36, 0}, kLetter, {0, 720, 1440}, 1},
      {"a line cut by a break moves it up", extent_of(36, 0, 400, 1000, {{700, 730}}), {36, 0}, kLetter, {0, 700}, 1},
      {"lines that straddle again move it again",
       extent_of(36, 0, 400, 1000, {{705, 730}, {690, 710}}),
       {36, 0},
       kLetter,
       {0, 690},
       1},
      {"an object taller than a sheet is cut",
       extent_of(36, 0, 400, 1000, {{100, 900}}),
       {36, 0},
       kLetter,
       {0, 720},
       1},
      {"a span within a point of the break is cut",
       extent_of(36, 0, 400, 1000, {{0.5f, 721}}),
       {36, 0},
       kLetter,
       {0, 720},
       1},
      {"a span ending at the break is no cut",
       extent_of(36, 0, 400, 1000, {{700, 720}}),
       {36, 0},
       kLetter,
       {0, 720},
       1},
      {"narrow content keeps its size", extent_of(36, 0, 400, 100), {36, 0}, {612, 792, 0, true}, {0}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto plan = canvas::plan_print_page(c.extent, c.origin, c.options);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->breaks, c.breaks);
    EXPECT_EQ(plan->scale, c.scale);
    EXPECT_EQ(plan->left, c.origin.first - 72);
    EXPECT_FLOAT_EQ(plan->slice_height, (c.options.height - 72) / c.scale);
  }
}

TEST(PrintPlan, FitWidthShrinksWideContent) {
  const auto plan = canvas::plan_print_page(extent_of(36, 0, 1000, 3000), {36, 0}, {612, 792, 0, true});
  ASSERT_TRUE(plan);
  EXPECT_FLOAT_EQ(plan->scale, 612.0f / 1045.0f);
  EXPECT_FLOAT_EQ(plan->slice_height, 720.0f * 1045.0f / 612.0f);
  EXPECT_EQ(plan->breaks.size(), 3u);
  const auto unfitted = canvas::plan_print_page(extent_of(36, 0, 1000, 3000), {36, 0}, kLetter);
  ASSERT_TRUE(unfitted);
  EXPECT_EQ(unfitted->scale, 1.0f);
  EXPECT_EQ(unfitted->breaks.size(), 5u);
}

// Geometry that would give a scale or slice height that is not positive and finite is refused: such a
// slice height never reaches the page's bottom.
TEST(PrintPlan, HostileMarginsAndPaperRefused) {
  struct Case {
    std::string name;
    PrintExtent extent;
    onestore::Point origin;
    PrintOptions options;
  };
  const Case cases[] = {
      {"margin origin right of the content", extent_of(0, 0, 100, 5000), {500, 0}, {612, 792, 0, true}},
      {"margin origin just right of the content", extent_of(0, 0, 100, 5000), {182, 0}, {612, 792, 0, true}},
      {"paper of 72 points", extent_of(36, 0, 400, 5000), {36, 0}, {612, 72, 0, false}},
      {"paper under 72 points", extent_of(36, 0, 400, 5000), {36, 0}, {612, 50, 0, false}},
      {"no paper width", extent_of(36, 0, 400, 5000), {36, 0}, {0, 792, 0, true}},
      {"negative paper width", extent_of(36, 0, 400, 5000), {36, 0}, {-612, 792, 0, false}},
      {"paper width not a number", extent_of(36, 0, 400, 5000), {36, 0}, {kNaN, 792, 0, true}},
      {"infinite paper height", extent_of(36, 0, 400, 5000), {36, 0}, {612, kInf, 0, false}},
      {"margin origin not a number", extent_of(36, 0, 400, 5000), {kNaN, 0}, {612, 792, 0, true}},
      {"margin origin y infinite", PrintExtent{}, {36, -kInf}, kLetter},
      {"content too far down for its slices", extent_of(36, 1.0e12f, 400, 2.0e12f), {36, 1.0e12f}, kLetter},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto plan = canvas::plan_print_page(c.extent, c.origin, c.options);
    ASSERT_FALSE(plan);
    EXPECT_EQ(plan.error(), canvas::PageError{canvas::page_error::InvalidGeometry{}});
  }
}

// A background picture kept as template art is drawn at the art's size, and measured so.
TEST(PrintExtent, TemplateArtMeasuresAtTheArtsSize) {
  canvas::testing::Ids ids;
  onestore::Image art = canvas::testing::picture_object(ids, 10, 20, 100, 100);
  art.background = true;
  canvas::PrintablePage page;
  page.objects.push_back(canvas::canvas_object::Picture{art});
  canvas::TemplateArtEntry entry;
  entry.width = 459;
  entry.height = 594;
  page.pictures.template_art.emplace(art.id, entry);
  const auto extent = canvas::print_extent(page);
  ASSERT_TRUE(extent);
  EXPECT_EQ(extent->box, (canvas::PageRect{10, 20, 469, 614}));
  EXPECT_TRUE(extent->spans.empty());
}

TEST(PrintFooter, TextsByChoice) {
  EXPECT_EQ(canvas::footer_text(0, "Meeting", 3), "Meeting Page 3");
  EXPECT_EQ(canvas::footer_text(0, "", 12), "Page 12");
  EXPECT_EQ(canvas::footer_text(1, "Meeting", 4), "Page 4");
  EXPECT_EQ(canvas::footer_text(2, "Meeting", 5), "Meeting");
  EXPECT_EQ(canvas::footer_text(3, "Meeting", 5), std::nullopt);
  EXPECT_EQ(canvas::footer_text(255, "Meeting", 5), std::nullopt);
}

canvas::TextLayout footer_layout(const std::string& text, float width = 1.0e6f) {
  onestore::Format format;
  format.font = "Times New Roman";
  format.font_size = 10;
  auto laid = canvas::lay_out_text(canvas::testing::editor_context().fonts,
                                   onestore::rich_text_with_format(text, format), {}, width);
  EXPECT_TRUE(laid);
  return laid ? std::move(*laid) : canvas::TextLayout{};
}

TEST(PrintFooter, PrimitivesCentredOnTheirBaseline) {
  const canvas::TextLayout one = footer_layout("Meeting Page 3");
  // Wrapped at a narrow width the first line is the short one: it decides the centring.
  const canvas::TextLayout two = footer_layout("A Wwwww", 40);
  ASSERT_EQ(one.lines.size(), 1u);
  ASSERT_GE(two.lines.size(), 2u);
  const std::vector<canvas::TextLayout> footers = {one, two};
  const auto primitives = canvas::footer_primitives(footers);
  ASSERT_EQ(primitives.size(), 2u);
  for (std::size_t i = 0; i < footers.size(); ++i) {
    SCOPED_TRACE(i);
    const auto& text = std::get<draw::primitive::Text>(primitives[i]);
    const float first_line = footers[i].layout->shaped().lines().front().advance;
    EXPECT_GT(first_line, 0);
    EXPECT_EQ(text.source, footers[i].layout);
    EXPECT_EQ(text.origin, (draw::Point{-first_line / 2, -footers[i].lines.front().baseline}));
    EXPECT_GT(footers[i].lines.front().baseline, 5);  // below the line's top, at 10 points
    EXPECT_EQ(text.colour, (draw::LinearRgba{0, 0, 0, 1}));
    EXPECT_EQ(text.bounds, std::nullopt);
  }
  EXPECT_LT(two.layout->shaped().lines().front().advance, canvas::text_width(two));
  EXPECT_TRUE(canvas::footer_primitives({}).empty());
}

TEST(PrintFooterDeathTest, AFooterWithoutALineEndsTheProgram) {
  const canvas::TextLayout none;
  EXPECT_DEATH((void)canvas::footer_primitives({&none, 1}), "A laid-out footer has a line");
}

TEST(PrintError, DisplayTexts) {
  using canvas::PrintError;
  namespace print_error = canvas::print_error;
  const struct {
    PrintError error;
    std::uint8_t kind;
    std::string text;
  } cases[] = {
      {print_error::PageLayout{canvas::page_error::MissingOutline{}}, 19,
       "The page could not be laid out: An editable outline is missing from this page."},
      {print_error::PageLayout{canvas::page_error::Layout{canvas::LayoutError::InvalidSpacing}}, 19,
       "The page could not be laid out: Text layout failed: InvalidSpacing"},
      {print_error::FooterLayout{canvas::LayoutError::InvalidFontMetrics}, 20,
       "The footer could not be laid out: Text layout failed: InvalidFontMetrics"},
      {print_error::FooterLayout{canvas::LayoutError::UnsupportedSubstituteFont}, 20,
       "The footer could not be laid out: Choose an Arimo, Carlito, Tinos or Cousine font file."},
      {print_error::Pdf{draw::RenderError{draw::RenderErrorKind::InvalidPrimitive, ""}},
       static_cast<std::uint8_t>(draw::RenderErrorKind::InvalidPrimitive),
       "The PDF could not be written: InvalidPrimitive"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(canvas::display_text(c.error), c.text);
    EXPECT_EQ(canvas::print_error_kind(c.error), c.kind) << c.text;
  }
}

TEST(PrintExtent, ObjectsAndTheirSpans) {
  canvas::testing::Ids ids;
  // Pictures whose headers read: the set holds them, so they stay pictures.
  const onestore::SharedBytes header(draw::testing::png_header_only(8, 8, 6, 8));
  onestore::Image background = canvas::testing::picture_object(ids, 0, 0, 600, 800);
  background.background = true;
  background.bytes = header;
  onestore::Image foreground = canvas::testing::picture_object(ids, 50, 300, 100, 40);
  foreground.bytes = header;
  onestore::Page page =
      canvas::testing::page_of({canvas::testing::text_outline(ids, {"one", "two"}, 36, 100), foreground, background,
                                canvas::testing::ink_object(ids, {{0, 0}, {500, 20}}, 10.0f, 900.0f)});
  auto printable = canvas::prepare_printable_page(std::move(page), canvas::testing::editor_context());
  ASSERT_TRUE(printable);
  const auto extent = canvas::print_extent(*printable);
  ASSERT_TRUE(extent);
  ASSERT_EQ(extent->spans.size(), 3u);  // two lines and the foreground picture
  EXPECT_GE(extent->spans[0].top, 100);
  EXPECT_LE(extent->spans[0].bottom, extent->spans[1].top + 0.01f);
  EXPECT_EQ(extent->spans[2], (PrintSpan{300, 340}));
  EXPECT_EQ(extent->box.x0, 0);
  EXPECT_EQ(extent->box.y0, 0);
  EXPECT_GT(extent->box.y1, 900);

  canvas::PrintablePage editable = *printable;
  editable.objects.push_back(canvas::canvas_object::OutlineRef{ids.next()});
  EXPECT_EQ(canvas::print_extent(editable).error(), canvas::PageError{canvas::page_error::MissingOutline{}});
  const auto empty = canvas::print_extent(canvas::PrintablePage{});
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->box.x0, kInf);
  EXPECT_EQ(empty->box.y1, -kInf);
}

TEST(PrintSheets, LongPageAtA4AndLetterBreaksBetweenLines) {
  for (const PrintOptions& paper : {kA4, kLetter}) {
    SCOPED_TRACE(paper.height);
    canvas::testing::Ids ids;
    auto printable = canvas::prepare_printable_page(long_page(ids, 250), canvas::testing::editor_context());
    ASSERT_TRUE(printable);
    const auto extent = canvas::print_extent(*printable);
    ASSERT_TRUE(extent);
    const auto plan = canvas::plan_print_page(*extent, printable->margin_origin, paper);
    ASSERT_TRUE(plan);
    ASSERT_GT(plan->breaks.size(), 3u);
    for (std::size_t i = 1; i < plan->breaks.size(); ++i) {
      const float at = plan->breaks[i];
      EXPECT_GT(at, plan->breaks[i - 1]);
      EXPECT_LE(at - plan->breaks[i - 1], plan->slice_height);
      for (const PrintSpan& line : extent->spans) EXPECT_FALSE(line.top < at && at < line.bottom) << at;
    }

    std::vector<canvas::PrintPage> job{{"Section", {}}};
    job[0].pages.push_back(long_page(ids, 250));
    const auto sheets = canvas::print_sheets(job, canvas::testing::editor_context(), paper, draw_texts);
    ASSERT_TRUE(sheets) << canvas::display_text(sheets.error());
    ASSERT_EQ(sheets->size(), plan->breaks.size());
    for (std::size_t i = 0; i < sheets->size(); ++i) {
      const draw::PdfPage& sheet = (*sheets)[i];
      EXPECT_EQ(sheet.width, paper.width);
      EXPECT_EQ(sheet.height, paper.height);
      ASSERT_EQ(sheet.layers.size(), 3u);
      // The group's name, not the page's title.
      EXPECT_EQ(footer_of(sheet), "Section Page " + std::to_string(i + 1));
      const float t = plan->breaks[i];
      const float next = i + 1 < plan->breaks.size() ? plan->breaks[i + 1] : t + plan->slice_height;
      EXPECT_EQ(sheet.layers[1].translation, (draw::Point{-plan->left, 36 - t}));
      EXPECT_EQ(sheet.layers[1].scissor, (draw::Rectangle{0, 36, paper.width, 36 + (next - t)}));
      EXPECT_EQ(sheet.layers[0].scissor, (draw::Rectangle{0, 36, paper.width, 36 + plan->slice_height}));
      EXPECT_EQ(sheet.layers[2].translation, (draw::Point{paper.width / 2, paper.height - 2}));
    }

    std::vector<canvas::PrintPage> again{{"Section", {}}};
    again[0].pages.push_back(long_page(ids, 250));
    const auto pdf = canvas::lay_out_print_pages(again, canvas::testing::editor_context(), paper, draw_texts);
    ASSERT_TRUE(pdf) << canvas::display_text(pdf.error());
    const std::string path = draw::testing::written_pdf(*pdf, "long-page-" + std::to_string(int(paper.height)));
    EXPECT_TRUE(draw::testing::passes_qpdf_check(path));
    const std::string text = draw::testing::pdftotext(path);
    EXPECT_NE(text.find("Paragraph number 1 of the long page"), std::string::npos);
    EXPECT_NE(text.find("Paragraph number 250 of the long page"), std::string::npos);
    EXPECT_NE(text.find("Section Page " + std::to_string(sheets->size())), std::string::npos);
  }
}

// Text in a face without sfnt tables, as a desktop's Type 1 faces are, prints as text along the whole
// road: the page laid out in the face, cut into sheets and written as PDF reads back as its text, in
// a Type 3 font of the face's outlines.
TEST(PrintSheets, TextInAType1FacePrintsAsText) {
  const std::string type1 = "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1";
  if (!std::filesystem::exists(type1)) GTEST_SKIP() << type1 << " is not installed";
  std::ifstream in(type1, std::ios::binary);
  const auto bytes = std::make_shared<const std::vector<std::uint8_t>>(std::istreambuf_iterator<char>(in),
                                                                       std::istreambuf_iterator<char>());
  canvas::CanvasFonts fonts = canvas::register_font_substitutes();
  ASSERT_TRUE(ui::ui_register_font(fonts.text, ui::FontView(bytes), "Printed Sans"));
  const canvas::LayoutContext context{fonts, nullptr};
  onestore::Format format;
  format.font = "Printed Sans";
  format.font_size = 14;
  const std::string text = "Printed in Type 1: Ærøskøbing, Łódź, Καλημέρα";
  canvas::testing::Ids ids;
  std::vector<onestore::PageParagraph> paragraphs;
  paragraphs.push_back(canvas::testing::text_paragraph(ids, onestore::rich_text_with_format(text, format)));
  onestore::Page page = canvas::testing::page_of({canvas::testing::body_outline(ids, std::move(paragraphs))});
  page.title = "Type 1 page";
  std::vector<canvas::PrintPage> job{{"Section", {}}};
  job[0].pages.push_back(std::move(page));
  const auto pdf = canvas::lay_out_print_pages(job, context, kA4, draw_texts);
  ASSERT_TRUE(pdf) << canvas::display_text(pdf.error());
  const std::string path = draw::testing::written_pdf(*pdf, "type1-page");
  EXPECT_TRUE(draw::testing::passes_qpdf_check(path));
  EXPECT_NE(draw::testing::pdftotext(path).find(text), std::string::npos) << draw::testing::pdftotext(path);
  const std::string listed = draw::testing::run_tool({"pdffonts", path}).output;
  EXPECT_NE(listed.find(" Type 3 "), std::string::npos) << listed;
}

TEST(PrintSheets, SheetNumbersRunOverThePagesOfTheJob) {
  canvas::testing::Ids ids;
  // A two-sheet page, then a three-sheet page, in two groups, the first group's leading group empty;
  // each sheet's footer names its page's group.
  std::vector<canvas::PrintPage> job{{"Empty", {}}, {"Notes", {}}, {"Meeting", {}}};
  job[1].pages.push_back(long_page(ids, 80, "Monday"));
  job[2].pages.push_back(long_page(ids, 130, "Tuesday"));
  auto sizes = [&](std::uint8_t footer) {
    std::vector<canvas::PrintPage> copy = job;
    PrintOptions options = kLetter;
    options.footer = footer;
    return canvas::print_sheets(std::move(copy), canvas::testing::editor_context(), options, draw_texts);
  };
  const auto titled = sizes(0);
  ASSERT_TRUE(titled);
  ASSERT_EQ(titled->size(), 5u);
  std::vector<std::string> footers;
  for (const draw::PdfPage& sheet : *titled) footers.push_back(footer_of(sheet));
  EXPECT_EQ(footers, (std::vector<std::string>{"Notes Page 1", "Notes Page 2", "Meeting Page 3", "Meeting Page 4",
                                               "Meeting Page 5"}));

  job[2].name.clear();
  const auto untitled = sizes(0);
  ASSERT_TRUE(untitled);
  ASSERT_EQ(untitled->size(), 5u);
  EXPECT_EQ(footer_of((*untitled)[2]), "Page 3");
  EXPECT_EQ(footer_of((*untitled)[4]), "Page 5");
  const auto none = sizes(3);
  ASSERT_TRUE(none);
  for (const draw::PdfPage& sheet : *none) EXPECT_EQ(sheet.layers.size(), 2u);

  const auto pdf = canvas::lay_out_print_pages(job, canvas::testing::editor_context(), kLetter, draw_texts);
  ASSERT_TRUE(pdf);
  const std::string path = draw::testing::written_pdf(*pdf, "two-pages");
  EXPECT_TRUE(draw::testing::passes_qpdf_check(path));
  // Titled after the first page of the first group that has pages.
  EXPECT_NE(std::string(pdf->begin(), pdf->end()).find("/Title (Monday)"), std::string::npos);
}

TEST(PrintSheets, FitWidthScalesEveryLayer) {
  canvas::testing::Ids ids;
  std::vector<canvas::PrintPage> job{{"Wide", {}}};
  std::vector<std::string> wide = numbered_texts(80);
  for (std::string& text : wide) text += std::string(200, 'w');
  job[0].pages.push_back(canvas::testing::page_of({canvas::testing::text_outline(ids, wide, 36, 86.4f, 1200)}));
  const auto sheets = canvas::print_sheets(job, canvas::testing::editor_context(), {612, 792, 1, true}, draw_texts);
  ASSERT_TRUE(sheets);
  const float s = (*sheets)[0].layers[1].scale;
  EXPECT_LT(s, 1.0f);
  EXPECT_GT(s, 0.0f);
  for (const draw::PdfPage& sheet : *sheets) {
    for (const draw::RenderLayer& layer : sheet.layers) EXPECT_EQ(layer.scale, s);
    EXPECT_FLOAT_EQ(sheet.layers[2].translation.y, 792 - 2 - 16 * (1 - s));
    EXPECT_FLOAT_EQ(sheet.layers[2].translation.x, s * 306);
  }
  EXPECT_EQ(footer_of(sheets->back()), "Page " + std::to_string(sheets->size()));
}

TEST(PrintSheets, HostileGeometryIsThePageLayoutError) {
  canvas::testing::Ids ids;
  onestore::Page page = long_page(ids, 10);
  page.margin_origin = {5000, 14.4f};
  std::vector<canvas::PrintPage> job{{"Hostile", {}}};
  job[0].pages.push_back(std::move(page));
  const auto pdf = canvas::lay_out_print_pages(job, canvas::testing::editor_context(), {612, 792, 0, true}, draw_texts);
  ASSERT_FALSE(pdf);
  EXPECT_EQ(pdf.error(), canvas::PrintError{canvas::print_error::PageLayout{canvas::page_error::InvalidGeometry{}}});
  EXPECT_EQ(canvas::print_error_kind(pdf.error()), 19);
  EXPECT_EQ(canvas::display_text(pdf.error()),
            "The page could not be laid out: The page contains invalid object dimensions or positions.");

  std::vector<canvas::PrintPage> short_paper{{"Short", {}}};
  short_paper[0].pages.push_back(long_page(ids, 10));
  const auto refused =
      canvas::lay_out_print_pages(short_paper, canvas::testing::editor_context(), {612, 60, 0, false}, draw_texts);
  ASSERT_FALSE(refused);
  EXPECT_EQ(canvas::print_error_kind(refused.error()), 19);
}

TEST(PrintSheets, FailuresOfTheDrawingAndTheWriterEndTheJob) {
  canvas::testing::Ids ids;
  std::vector<canvas::PrintPage> job{{"One", {}}};
  job[0].pages.push_back(long_page(ids, 3));
  const auto drawing_fails = canvas::lay_out_print_pages(
      job, canvas::testing::editor_context(), kLetter,
      [](const canvas::PrintablePage&, std::vector<draw::RenderPrimitive>&) -> std::expected<void, canvas::PageError> {
        return std::unexpected(canvas::page_error::MissingImage{});
      });
  ASSERT_FALSE(drawing_fails);
  EXPECT_EQ(drawing_fails.error(),
            canvas::PrintError{canvas::print_error::PageLayout{canvas::page_error::MissingImage{}}});

  const auto writer_fails = canvas::lay_out_print_pages(
      job, canvas::testing::editor_context(), kLetter,
      [](const canvas::PrintablePage&,
         std::vector<draw::RenderPrimitive>& out) -> std::expected<void, canvas::PageError> {
        out.push_back(draw::primitive::Rect{{0, 0, kNaN, 10}, {0, 0, 0, 1}});
        return {};
      });
  ASSERT_FALSE(writer_fails);
  EXPECT_TRUE(std::holds_alternative<canvas::print_error::Pdf>(writer_fails.error()));
  EXPECT_TRUE(canvas::display_text(writer_fails.error()).starts_with("The PDF could not be written: "));
}

// Each page's pictures are decoded before the page is measured, at the scale level of 300 dots per
// inch (4.17 pixels a point rounds up to 5.66), never above the picture's own size.
TEST(PrintSheets, WaitsForEachPagesPicturesAtPrintResolution) {
  canvas::testing::Ids ids;
  std::mutex mutex;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> decoded;
  canvas::PictureWork work = canvas::steady_picture_work();
  work.decode = [&](std::span<const std::uint8_t>, draw::PictureSize size) {
    const std::lock_guard lock(mutex);
    decoded.emplace_back(size.width, size.height);
    return draw::rgba_image_buffer(1, 1, std::vector<std::uint8_t>(4, 255));
  };
  canvas::PictureThread thread(std::move(work), "print pictures");
  std::vector<canvas::PrintPage> job{{"Pictures", {}}};
  for (const float width : {80.0f, 10000.0f}) {
    onestore::Image picture = canvas::testing::picture_object(ids, 100, 100, width, 60);
    picture.bytes = onestore::SharedBytes(draw::testing::png_header_only(1000, 1000, 6, 8));
    job[0].pages.push_back(canvas::testing::page_of({picture}));
  }
  canvas::PicturePass pass;
  pass.thread = &thread;
  const auto sheets = canvas::print_sheets(job, canvas::testing::editor_context(), kLetter, draw_texts, pass);
  ASSERT_TRUE(sheets);
  EXPECT_EQ(decoded, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{453, 340}, {1000, 340}}));
}

// The page drawing's own print twin: every content kind on sheets the PDF tools accept.
TEST(PrintSheets, ThePageDrawingOnSheets) {
  canvas::testing::Ids ids;
  std::vector<canvas::PrintPage> job{{"Drawn", {}}};
  // Decoded by the page pictures thread; the one whose header reads but whose pixels do not fails.
  onestore::Image picture = canvas::testing::picture_object(ids, 450, 120, 80, 60);
  picture.bytes = onestore::SharedBytes(draw::testing::encode_png_rgba(2, 2, std::vector<std::uint8_t>(16, 200)));
  onestore::Image undecodable = canvas::testing::picture_object(ids, 450, 700, 80, 60);
  undecodable.bytes = onestore::SharedBytes(draw::testing::png_header_only(2, 2, 6, 8));
  onestore::Page page =
      canvas::testing::page_of({canvas::testing::text_outline(ids, numbered_texts(120)), picture, undecodable,
                                canvas::testing::attachment_object(ids, "minutes.txt", 450.0f, 300.0f),
                                canvas::testing::ink_object(ids, {{0, 0}, {40, 30}, {80, 0}}, 450.0f, 500.0f)});
  page.title = "Drawn page";
  job[0].pages.push_back(std::move(page));
  for (const PrintOptions& paper : {kA4, kLetter}) {
    SCOPED_TRACE(paper.height);
    const auto sheets =
        canvas::print_sheets(job, canvas::testing::editor_context(), paper, canvas::print_content_drawing());
    ASSERT_TRUE(sheets) << canvas::display_text(sheets.error());
    ASSERT_GE(sheets->size(), 2u);
    // The decoded picture is drawn; the one that failed to decode gets its placeholder frame only.
    EXPECT_EQ(std::ranges::count_if(
                  (*sheets)[0].layers[1].primitives,
                  [](const draw::RenderPrimitive& p) { return std::holds_alternative<draw::primitive::Picture>(p); }),
              1);
    EXPECT_GT((*sheets)[0].layers[1].primitives.size(), 120u);
    const auto pdf = canvas::lay_out_print_pages(job, canvas::testing::editor_context(), paper,
                                                 canvas::print_content_drawing());
    ASSERT_TRUE(pdf) << canvas::display_text(pdf.error());
    const std::string path = draw::testing::written_pdf(*pdf, "drawn-page-" + std::to_string(int(paper.height)));
    EXPECT_TRUE(draw::testing::passes_qpdf_check(path));
    const std::string text = draw::testing::pdftotext(path);
    EXPECT_NE(text.find("Paragraph number 1 of the long page"), std::string::npos) << text;
    EXPECT_NE(text.find("Paragraph number 120 of the long page"), std::string::npos);
    EXPECT_NE(text.find("Drawn Page 2"), std::string::npos);
  }
}

// --- Rule lines on sheets ---

onestore::RuleLines ruled_lines(std::uint32_t colour = 0x0000FF) {
  return {0.5f, colour, onestore::vertical_rule::Margin{0xFF0000}};
}
onestore::RuleLines grid_lines() { return {0.5f, 0x0000FF, onestore::vertical_rule::Grid{1, 0x00A000}}; }

std::vector<canvas::PageRect> rects_of(const std::vector<draw::RenderPrimitive>& primitives) {
  std::vector<canvas::PageRect> rects;
  for (const auto& p : primitives) {
    const draw::Rectangle& r = std::get<draw::primitive::Rect>(p).rect;
    rects.push_back({r.x0, r.y0, r.x1, r.y1});
  }
  return rects;
}

TEST(PrintRuleLines, EachSheetHasTheLinesOfItsOwnBand) {
  canvas::PrintablePage page;
  page.margin_origin = {36, 14.4f};
  const canvas::PrintPlan three{{14.4f, 734.4f, 1454.4f}, 1, -36, 720};

  // Without rule lines every sheet has an empty list.
  const auto none = canvas::sheet_rule_lines(page, three, 612);
  ASSERT_EQ(none.size(), 3u);
  for (const auto& sheet : none) EXPECT_TRUE(sheet.empty());

  for (const onestore::RuleLines& rules : {ruled_lines(), grid_lines()}) {
    page.rule_lines = rules;
    for (const canvas::PrintPlan& plan : {three, canvas::PrintPlan{{0, 1440}, 0.5f, -36, 1440}}) {
      SCOPED_TRACE(plan.scale);
      const auto sheets = canvas::sheet_rule_lines(page, plan, 612);
      ASSERT_EQ(sheets.size(), plan.breaks.size());
      for (std::size_t i = 0; i < sheets.size(); ++i) {
        const float top = plan.breaks[i];
        const canvas::PageRect band{-36, top, -36 + 612 / plan.scale, top + plan.slice_height};
        // The screen's rule lines of that band against a white page, 0.75 points thick.
        std::vector<draw::RenderPrimitive> expected;
        canvas::rule_line_primitives(expected, rules, page.margin_origin, band, 0.75f, {1, 1, 1, 1});
        EXPECT_EQ(rects_of(sheets[i]), rects_of(expected));
        ASSERT_FALSE(sheets[i].empty());
        for (const canvas::PageRect& r : rects_of(sheets[i])) {
          const bool row = r.x0 == band.x0 && r.x1 == band.x1;
          if (row) {
            EXPECT_FLOAT_EQ(r.y1 - r.y0, 0.75f);
            EXPECT_GE(r.y0 + 0.375f, band.y0);
            EXPECT_LE(r.y1 - 0.375f, band.y1);
          } else {
            EXPECT_FLOAT_EQ(r.x1 - r.x0, 0.75f);
            EXPECT_EQ(r.y0, band.y0);
            EXPECT_EQ(r.y1, band.y1);
          }
        }
      }
      // Rows 18 points apart from the margin origin down.
      const auto first = rects_of(sheets[0]);
      EXPECT_FLOAT_EQ((first[0].y0 + first[0].y1) / 2, 14.4f);
      EXPECT_FLOAT_EQ(first[1].y0 - first[0].y0, 18);
    }
  }
}

// The sheet's paper in pdftoppm's colour bytes at 144 dots an inch (2 pixels a point).
struct Paper {
  int width = 0, height = 0;
  std::string rgb;
  std::array<int, 3> at(float x_points, float y_points) const {
    const auto x = static_cast<std::size_t>(x_points * 2), y = static_cast<std::size_t>(y_points * 2);
    const std::size_t i = (y * static_cast<std::size_t>(width) + x) * 3;
    return {static_cast<unsigned char>(rgb[i]), static_cast<unsigned char>(rgb[i + 1]),
            static_cast<unsigned char>(rgb[i + 2])};
  }
};

Paper first_sheet(const std::string& pdf) {
  const std::string out = pdf + "-sheet";
  draw::testing::run_tool({"pdftoppm", "-r", "144", "-f", "1", "-l", "1", "-singlefile", pdf, out});
  std::ifstream file(out + ".ppm", std::ios::binary);
  std::string magic;
  int maximum = 0;
  Paper paper;
  file >> magic >> paper.width >> paper.height >> maximum;
  file.get();
  EXPECT_EQ(magic, "P6");
  paper.rgb.assign(std::istreambuf_iterator<char>(file), {});
  EXPECT_EQ(paper.rgb.size(), std::size_t(paper.width) * std::size_t(paper.height) * 3);
  return paper;
}

TEST(PrintSheets, RuledAndGridPagesOnPaper) {
  for (const onestore::RuleLines& rules : {ruled_lines(), grid_lines()}) {
    const bool grid = std::holds_alternative<onestore::vertical_rule::Grid>(rules.vertical);
    SCOPED_TRACE(grid ? "grid" : "ruled");
    canvas::testing::Ids ids;
    onestore::Page page = long_page(ids, 130, grid ? "Grid page" : "Ruled page");
    page.rule_lines = rules;
    std::vector<canvas::PrintPage> job{{"Lines", {}}};
    job[0].pages.push_back(page);
    const auto sheets = canvas::print_sheets(job, canvas::testing::editor_context(), kLetter, draw_texts);
    ASSERT_TRUE(sheets) << canvas::display_text(sheets.error());
    ASSERT_GE(sheets->size(), 2u);

    auto printable = canvas::prepare_printable_page(page, canvas::testing::editor_context());
    ASSERT_TRUE(printable);
    EXPECT_EQ(printable->rule_lines, rules);
    const auto extent = canvas::print_extent(*printable);
    ASSERT_TRUE(extent);
    const auto plan = canvas::plan_print_page(*extent, printable->margin_origin, kLetter);
    ASSERT_TRUE(plan);
    const auto rules_of_sheets = canvas::sheet_rule_lines(*printable, *plan, kLetter.width);
    ASSERT_EQ(rules_of_sheets.size(), sheets->size());
    for (std::size_t i = 0; i < sheets->size(); ++i) {
      // The paper layer: the page's colour over the band, then the band's rule lines.
      const auto& paper = (*sheets)[i].layers[0].primitives;
      ASSERT_EQ(paper.size(), 1 + rules_of_sheets[i].size());
      EXPECT_EQ(std::get<draw::primitive::Rect>(paper[0]).colour, (draw::LinearRgba{1, 1, 1, 1}));
      EXPECT_EQ(rects_of({paper.begin() + 1, paper.end()}), rects_of(rules_of_sheets[i]));
    }

    const auto pdf = canvas::lay_out_print_pages(job, canvas::testing::editor_context(), kLetter, draw_texts);
    ASSERT_TRUE(pdf) << canvas::display_text(pdf.error());
    const std::string path = draw::testing::written_pdf(*pdf, grid ? "grid-page" : "ruled-page");
    EXPECT_TRUE(draw::testing::passes_qpdf_check(path));
    const std::string text = draw::testing::pdftotext(path);
    EXPECT_NE(text.find("Paragraph number 130 of the long page"), std::string::npos);
    EXPECT_NE(text.find("Lines Page 2"), std::string::npos);

    // On paper: the sheet begins at the margin origin 36 points below the paper's top and 72 points right
    // of its left edge shows the margin origin. Rows every 18 points from y = 36; right of the text
    // (x = 560) a row is blue and the paper between rows white.
    const Paper sheet = first_sheet(path);
    ASSERT_EQ(sheet.width, 1224);
    const auto row = sheet.at(560, 36 + 18 * 20);
    EXPECT_GT(row[2], row[0] + 40) << row[0] << " " << row[1] << " " << row[2];
    EXPECT_EQ(sheet.at(560, 36 + 18 * 20 + 9), (std::array<int, 3>{255, 255, 255}));
    // Above the sheet's band and in its side margins nothing is drawn.
    EXPECT_EQ(sheet.at(560, 20), (std::array<int, 3>{255, 255, 255}));
    if (grid) {
      // Green columns every 36 points from the margin origin (x = 72 on paper).
      const auto column = sheet.at(72 + 36 * 13, 36 + 18 * 20 + 9);
      EXPECT_GT(column[1], column[0] + 40) << column[0] << " " << column[1] << " " << column[2];
      EXPECT_EQ(sheet.at(72 + 36 * 13 + 18, 36 + 18 * 20 + 9), (std::array<int, 3>{255, 255, 255}));
    } else {
      // The red margin line 0.75 points left of the margin origin.
      const auto margin = sheet.at(71.25f, 36 + 18 * 20 + 9);
      EXPECT_GT(margin[0], margin[2] + 40) << margin[0] << " " << margin[1] << " " << margin[2];
    }
  }
}

// A background picture recognised as template art is rendered for the sheet at print resolution and
// drawn at the art's place: on paper its title band is blue.
TEST(PrintSheets, TemplateArtOnSheets) {
  canvas::testing::Ids ids;
  std::optional<std::vector<std::uint8_t>> band = canvas::encode_template_art("blue-wave-title");
  ASSERT_TRUE(band);
  onestore::Image art = canvas::testing::picture_object(ids, 32, 40, 547, 43);
  art.bytes = onestore::SharedBytes(std::move(*band));
  art.background = true;
  onestore::Page page = canvas::testing::page_of({art, canvas::testing::text_outline(ids, numbered_texts(3))});
  page.title = "Art page";
  std::vector<canvas::PrintPage> job{{"Art", {}}};
  job[0].pages.push_back(std::move(page));
  const auto sheets =
      canvas::print_sheets(job, canvas::testing::editor_context(), kLetter, canvas::print_content_drawing());
  ASSERT_TRUE(sheets) << canvas::display_text(sheets.error());
  ASSERT_EQ(sheets->size(), 1u);
  std::vector<draw::primitive::Picture> pictures;
  for (const draw::RenderPrimitive& p : (*sheets)[0].layers[1].primitives) {
    if (const auto* picture = std::get_if<draw::primitive::Picture>(&p)) pictures.push_back(*picture);
  }
  ASSERT_EQ(pictures.size(), 1u);
  const draw::Rectangle& r = pictures[0].rect;
  EXPECT_NEAR(r.x1 - r.x0, 547, 1e-3);
  // 300 dots an inch over the art's 547 points, not the 96 of the screen at 100 %.
  EXPECT_GE(pictures[0].picture.width(), 2000u);

  const auto pdf = canvas::lay_out_print_pages(job, canvas::testing::editor_context(), kLetter,
                                               canvas::print_content_drawing());
  ASSERT_TRUE(pdf) << canvas::display_text(pdf.error());
  const std::string path = draw::testing::written_pdf(*pdf, "template-art-page");
  EXPECT_TRUE(draw::testing::passes_qpdf_check(path));
  EXPECT_NE(draw::testing::pdftotext(path).find("Paragraph number 3 of the long page"), std::string::npos);
  const Paper sheet = first_sheet(path);
  std::size_t blue = 0;
  for (std::size_t i = 0; i + 2 < sheet.rgb.size(); i += 3) {
    const int red = static_cast<unsigned char>(sheet.rgb[i]), blue_byte = static_cast<unsigned char>(sheet.rgb[i + 2]);
    if (blue_byte > red + 40) ++blue;
  }
  EXPECT_GT(blue, 2000u);  // the band, hundreds of pixels wide
}

}  // namespace print_layout_test
}  // namespace
