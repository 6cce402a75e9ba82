// One page given every kind of content through the operations in one edit (a new outline holding text, a
// table, a picture, a file and ink; a picture, a file and ink directly on the page; an equation, a link, a
// paragraph format and a level), committed, reopened and read back as the page model.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "onestore/op/tests/page_ops_fixture.hpp"
#include "onestore/page/math/math.hpp"
#include "onestore/page/op/resolve.hpp"
#include "onestore/page/open.hpp"
#include "onestore/section/tests/section_support.hpp"

namespace onestore {
namespace {
namespace content_roundtrip_test {

using testing::kEditFiletime;
using testing::new_identity;
using testing::new_text_paragraph;
using testing::OpenedPage;
using testing::PageLayout;
using testing::TextPage;

const std::vector<std::uint8_t> kPng{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 1, 2, 3, 4};
const std::vector<std::uint8_t> kPdf{'%', 'P', 'D', 'F', '-', '1', '.', '7', 9, 9};

PageParagraph holding(std::uint32_t n, ParagraphContent content) {
  PageParagraph p;
  p.id = new_identity(n);
  p.level = 1;
  p.content = std::move(content);
  return p;
}

Image picture(std::uint32_t n, std::optional<float> x = std::nullopt) {
  Image image;
  image.id = new_identity(n);
  image.bytes = SharedBytes(kPng);
  image.size = Point{72, 36};
  if (x) {
    image.layout.x = *x;
    image.layout.y = 400;
  }
  return image;
}

Attachment file(std::uint32_t n, std::string name, std::optional<float> x = std::nullopt) {
  Attachment a;
  a.id = new_identity(n);
  a.filename = std::move(name);
  a.bytes = SharedBytes(kPdf);
  if (x) {
    a.layout.x = *x;
    a.layout.y = 460;
  }
  return a;
}

Ink drawing(std::uint32_t n, std::optional<float> x = std::nullopt) {
  Ink ink;
  ink.id = new_identity(n);
  InkStroke stroke;
  stroke.id = new_identity(n + 1);
  stroke.points = {{0, 0}, {72, 36}, {100, 12}};
  stroke.width = 2;
  stroke.height = 2;
  ink.strokes = {stroke};
  if (x) {
    ink.layout.x = *x;
    ink.layout.y = 520;
  }
  return ink;
}

Table two_cells() {
  Table table;
  table.id = new_identity(40);
  table.columns = {{72, false}, {108, true}};
  TableRow row;
  row.id = new_identity(41);
  for (std::uint32_t n : {42u, 45u}) {
    TableCell cell;
    cell.id = new_identity(n);
    cell.paragraphs = {new_text_paragraph(n + 1, 1)};
    row.cells.push_back(std::move(cell));
  }
  table.rows = {std::move(row)};
  return table;
}

TEST(ContentRoundTrip, EveryKindOfContentReadsBackFromTheCommittedPage) {
  const TextPage page;
  OpenedPage o{page.open()};
  ASSERT_TRUE(o.s);

  Outline outline;
  outline.id = new_identity(30);
  outline.layout.x = 72;
  outline.layout.y = 288;
  outline.paragraphs = {new_text_paragraph(1, 1),       holding(2, two_cells()),
                        holding(3, picture(50)),        holding(4, file(60, "notes.pdf")),
                        holding(5, drawing(70)),        new_text_paragraph(6, 2, new_identity(5))};
  const std::vector<MathNode> nodes{MathNode{math_node::Letter{U'x'}}, MathNode{math_node::Character{U'='}},
                                    MathNode{math_node::Number{"2"}}};
  const Paragraph equation = equation_text(nodes, Format{});

  const auto on_page = [](PageOp op) -> Op { return op::Page{PageLayout::space(), std::move(op)}; };
  const ExGuid first_text = new_identity(101);
  auto applied = apply_ops(o.s->section, "Ann",
                           Edit{kEditFiletime,
                                {on_page(page_op::Add{outline, std::nullopt}),
                                 on_page(page_op::Add{picture(80, 36), std::nullopt}),
                                 on_page(page_op::Add{file(90, "talk.txt", 36), std::nullopt}),
                                 on_page(page_op::Add{drawing(95, 36), std::nullopt}),
                                 on_page(page_op::Link{first_text, {0, 4}, std::string("https://example.com/")}),
                                 on_page(page_op::Paragraph{new_identity(1), 1, std::nullopt, 6.0f, std::nullopt,
                                                            std::nullopt, std::nullopt}),
                                 on_page(page_op::Level{new_identity(6), 3}),
                                 on_page(page_op::Equation{new_identity(106), equation})}});
  ASSERT_TRUE(applied) << to_string(applied.error());

  OpenSection reopened = testing::committed_and_reopened(o.s->section);
  auto model = open_page_model(reopened, PageLayout::space());
  ASSERT_TRUE(model) << to_string(model.error());

  // The page's objects: the fixture's outline, the new outline, the three page-level objects in the order
  // added, then the title.
  ASSERT_EQ(model->objects.size(), 6u);
  EXPECT_TRUE(std::holds_alternative<Title>(model->objects[5]));
  const auto* added = std::get_if<Outline>(&model->objects[1]);
  ASSERT_TRUE(added);
  EXPECT_EQ(added->id, new_identity(30));
  EXPECT_EQ(added->layout.x, 72.0f);
  EXPECT_EQ(added->layout.y, 288.0f);
  const auto* page_picture = std::get_if<Image>(&model->objects[2]);
  ASSERT_TRUE(page_picture);
  EXPECT_EQ(page_picture->id, new_identity(80));
  EXPECT_EQ(page_picture->bytes, std::optional{SharedBytes(kPng)});
  EXPECT_EQ(page_picture->layout.x, 36.0f);
  const auto* page_file = std::get_if<Attachment>(&model->objects[3]);
  ASSERT_TRUE(page_file);
  EXPECT_EQ(page_file->filename, "talk.txt");
  EXPECT_EQ(page_file->bytes, std::optional{SharedBytes(kPdf)});
  const auto* page_ink = std::get_if<Ink>(&model->objects[4]);
  ASSERT_TRUE(page_ink);
  EXPECT_EQ(page_ink->id, new_identity(95));
  ASSERT_EQ(page_ink->strokes.size(), 1u);
  EXPECT_EQ(page_ink->strokes[0].points.size(), 3u);

  // The outline's paragraphs in document order: its six, with the table's cell paragraphs in the table.
  const std::vector<PageParagraph>& paragraphs = added->paragraphs;
  ASSERT_EQ(paragraphs.size(), 6u);
  for (std::size_t i = 0; i < paragraphs.size(); ++i) EXPECT_EQ(paragraphs[i].id, new_identity(i + 1)) << i;
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(paragraphs[i].level, 1u) << i;
  EXPECT_EQ(paragraphs[5].level, 3u);
  EXPECT_EQ(paragraphs[5].parent, new_identity(5));

  // Text with its link before the label and its paragraph format.
  const auto& text = std::get<TextObject>(paragraphs[0].content);
  EXPECT_NE(text.text.text.find("HYPERLINK \"https://example.com/\""), std::string::npos);
  EXPECT_TRUE(text.text.text.ends_with("line 1"));
  const Format& last = text.text.spans.back().format;
  EXPECT_EQ(last.alignment, std::optional<std::uint8_t>{1});
  EXPECT_EQ(last.space_before, std::optional{6.0f});
  EXPECT_TRUE(std::ranges::any_of(text.text.spans, [](const Span& span) {
    return span.format.hyperlink == true && span.format.hidden != true;
  }));

  const auto& table = std::get<Table>(paragraphs[1].content);
  EXPECT_EQ(table.id, new_identity(40));
  ASSERT_EQ(table.columns.size(), 2u);
  EXPECT_EQ(table.columns[0].width, 72.0f);
  EXPECT_TRUE(table.columns[1].locked);
  ASSERT_EQ(table.rows.size(), 1u);
  ASSERT_EQ(table.rows[0].cells.size(), 2u);
  for (std::size_t c = 0; c < 2; ++c) {
    const TableCell& cell = table.rows[0].cells[c];
    ASSERT_EQ(cell.paragraphs.size(), 1u);
    EXPECT_EQ(std::get<TextObject>(cell.paragraphs[0].content).text.text,
              "line " + std::to_string(c == 0 ? 43 : 46));
  }

  const auto& inner_picture = std::get<Image>(paragraphs[2].content);
  EXPECT_EQ(inner_picture.id, new_identity(50));
  EXPECT_EQ(inner_picture.bytes, std::optional{SharedBytes(kPng)});
  const auto& inner_file = std::get<Attachment>(paragraphs[3].content);
  EXPECT_EQ(inner_file.filename, "notes.pdf");
  EXPECT_EQ(inner_file.bytes, std::optional{SharedBytes(kPdf)});
  const auto& inner_ink = std::get<Ink>(paragraphs[4].content);
  EXPECT_EQ(inner_ink.strokes.size(), 1u);

  // The equation comes back as its nodes.
  const auto& math = std::get<TextObject>(paragraphs[5].content).text;
  auto read = equation_objects(math);
  ASSERT_TRUE(read) << to_string(read.error());
  EXPECT_EQ(*read, nodes);
}

}  // namespace content_roundtrip_test
}  // namespace
}  // namespace onestore
