#include "onestore/page/op/resolve.hpp"

#include <gtest/gtest.h>

#include "onestore/page/tests/helpers.hpp"

#include <functional>
#include <string>
#include <vector>

#include "onestore/page/op/format.hpp"

namespace onestore {
namespace {
namespace resolve_test {

using testing::bold;

ExGuid id(std::uint32_t n) { return ExGuid{guid_constant("{11111111-2222-3333-4444-555555555555}"), n}; }

// The identities of the page below.
const ExGuid kOutline = id(1), kP1 = id(2), kT1 = id(3), kP2 = id(4), kT2 = id(5), kP3 = id(6), kTable = id(7),
             kRow = id(8), kCell1 = id(9), kCellP1 = id(10), kCellT1 = id(11), kCell2 = id(12), kCellP2 = id(13),
             kCellT2 = id(14), kImage = id(20), kInk = id(21), kStroke = id(22), kAttachment = id(23), kTitle = id(30),
             kTitleOutline = id(31), kTitleP = id(32), kTitleT = id(33), kDateOutline = id(34), kDateP = id(35),
             kDateT = id(36), kTimeP = id(37), kTimeT = id(38), kList = id(40), kStyle = id(41), kTagDefinition = id(42),
             kFresh = id(100), kFresh2 = id(101), kMissing = id(200);

Tag tag_naming(ExGuid definition) {
  Tag tag;
  tag.definition = definition;
  tag.status = 1;
  return tag;
}

InkStroke stroke_of(ExGuid id, std::vector<Point> points, std::vector<float> pressure = {}) {
  InkStroke stroke;
  stroke.id = id;
  stroke.points = std::move(points);
  stroke.pressure = std::move(pressure);
  return stroke;
}

page_op::Paragraph aligned(ExGuid paragraph, std::uint8_t alignment) {
  page_op::Paragraph op;
  op.paragraph = paragraph;
  op.alignment = alignment;
  return op;
}

Layout placed(float x, float max_width) {
  Layout layout;
  layout.x = x;
  layout.max_width = max_width;
  return layout;
}

PageParagraph text_paragraph(ExGuid paragraph, ExGuid text, std::string words, Format format = {}) {
  PageParagraph p;
  p.id = paragraph;
  p.content = TextObject{text, std::nullopt, rich_text_with_format(std::move(words), std::move(format)), {}};
  return p;
}

TableCell cell(ExGuid cell_id, ExGuid paragraph, ExGuid text, std::string words) {
  TableCell c;
  c.id = cell_id;
  c.indents = {1.0f, 2.0f};
  c.paragraphs.push_back(text_paragraph(paragraph, text, std::move(words)));
  return c;
}

Definition style_definition(Format format) { return Definition{kind::Style{}, std::move(format)}; }

// An outline of a styled, listed paragraph with a nested one and a table; a picture, a drawing and a file
// on the page; a title with its text and its date outline.
Page base_page() {
  Page page;
  page.title = "Title text";
  Outline outline;
  outline.id = kOutline;
  PageParagraph p1 = text_paragraph(kP1, kT1, "Hello", bold());
  p1.style = kStyle;
  p1.lists = {kList};
  p1.tags = {tag_naming(kTagDefinition)};
  PageParagraph p2 = text_paragraph(kP2, kT2, "nested");
  p2.parent = kP1;
  p2.level = 1;
  PageParagraph p3;
  p3.id = kP3;
  Table table;
  table.id = kTable;
  table.columns = {{72.0f, false}, {72.0f, false}};
  table.rows = {TableRow{kRow, {cell(kCell1, kCellP1, kCellT1, "cell"), cell(kCell2, kCellP2, kCellT2, "two")}}};
  p3.content = table;
  outline.paragraphs = {p1, p2, p3};
  page.objects.push_back(outline);

  Image image;
  image.id = kImage;
  page.objects.push_back(image);
  Ink ink;
  ink.id = kInk;
  ink.strokes = {stroke_of(kStroke, {{1.0f, 1.0f}})};
  page.objects.push_back(ink);
  Attachment attachment;
  attachment.id = kAttachment;
  attachment.filename = "a.txt";
  page.objects.push_back(attachment);

  Title title;
  title.id = kTitle;
  title.date = kDateOutline;
  Outline title_outline;
  title_outline.id = kTitleOutline;
  title_outline.paragraphs = {text_paragraph(kTitleP, kTitleT, "Title text")};
  Outline date_outline;
  date_outline.id = kDateOutline;
  date_outline.paragraphs = {text_paragraph(kDateP, kDateT, "Monday"), text_paragraph(kTimeP, kTimeT, "9:00")};
  std::get<TextObject>(date_outline.paragraphs[0].content).date_field = DateField::Date;
  std::get<TextObject>(date_outline.paragraphs[1].content).date_field = DateField::Time;
  title.outlines = {title_outline, date_outline};
  page.objects.push_back(title);

  Format italic;
  italic.italic = true;
  page.definitions = {{kList, Definition{kind::List{}, {}}}, {kStyle, style_definition(italic)},
                      {kTagDefinition, Definition{kind::TagDefinition{}, {}}}};
  return page;
}

const Outline& outline_of(const Page& page) { return std::get<Outline>(page.objects[0]); }
const PageParagraph& paragraph_of(const Page& page, const ExGuid& paragraph) { return *find_paragraph(page, paragraph); }
const Paragraph& text_in(const Page& page, const ExGuid& text) { return text_of(page, text)->text; }
const Table& table_in(const Page& page) { return *table_of(page, kTable); }

std::vector<ExGuid> paragraph_ids(const std::vector<PageParagraph>& paragraphs) {
  std::vector<ExGuid> ids;
  for (const PageParagraph& p : paragraphs) ids.push_back(p.id);
  return ids;
}
std::vector<ExGuid> object_ids(const Page& page) {
  std::vector<ExGuid> ids;
  for (const PageObject& o : page.objects) ids.push_back(page_object_id(o));
  return ids;
}

// The 32-bit float nearest 11.2, and what the store's half-inch unit gives back for it.
constexpr float kNear11_2 = 11.2f;
constexpr float kRounded11_2 = 11.1999988555908203125f;

TableCell new_cell(ExGuid cell_id, ExGuid paragraph, ExGuid text) {
  TableCell c = cell(cell_id, paragraph, text, "new");
  c.indents.clear();
  return c;
}

Definition p_definition_of_style() {
  Format italic;
  italic.italic = true;
  return style_definition(italic);
}

Guid seeded_guid_for_test() { return guid_constant("{01020304-0506-0708-090A-0B0C0D0E0F10}"); }

struct Case {
  const char* name;
  PageOp op;
  const char* refusal;  // null: the operation succeeds
  std::function<void(const Page&)> check = {};
  bool unchanged_when_refused = true;
};

TEST(ResolvingPageOperations, EveryOperationAndItsRefusals) {
  const page_op::Paragraph align = aligned(kP1, 1);
  Definition spaced = style_definition([] {
    Format f;
    f.space_before = kNear11_2;
    f.space_after = 12.0f;
    return f;
  }());
  Outline added;
  added.id = kFresh;
  added.paragraphs = {text_paragraph(kFresh2, id(102), "added")};
  added.layout.max_width = 300.0f;
  const InkStroke stroke = stroke_of(kFresh, {{10.0f, 0.0f}}, {1.2f});

  const std::vector<Case> cases{
      // Text
      {"text replaced", page_op::Text{kT1, {0, 5}, "Howdy"}, nullptr,
       [](const Page& p) { EXPECT_EQ(text_in(p, kT1), rich_text_with_format("Howdy", bold())); }},
      {"text of the title renames the page", page_op::Text{kTitleT, {0, 10}, "New\rrest"}, nullptr,
       [](const Page& p) { EXPECT_EQ(p.title, "New"); }},
      {"text range past the end", page_op::Text{kT1, {0, 6}, "x"}, "The edit range exceeds the text"},
      {"text not on the page", page_op::Text{kMissing, {0, 0}, "x"}, "Text is not on the page"},
      // Format
      {"format a range", page_op::Format{kT2, {0, 3}, {format_value::Bold{true}}, {}}, nullptr,
       [](const Page& p) {
         const Paragraph& t = text_in(p, kT2);
         ASSERT_EQ(t.spans.size(), 2u);
         EXPECT_EQ(t.spans[0].end, 3u);
         EXPECT_EQ(t.spans[0].format.bold, true);
         EXPECT_EQ(t.spans[0].format.language, 1033u);
         EXPECT_FALSE(t.spans[1].format.bold);
       }},
      {"format a reversed range", page_op::Format{kT2, {4, 2}, {format_value::Bold{true}}, {}},
       "Text range is outside the paragraph or splits a surrogate pair"},
      {"format a table", page_op::Format{kTable, {0, 0}, {}, {}}, "Text is not on the page"},
      // Link
      {"link a label", page_op::Link{kT2, {0, 6}, "https://example.org"}, nullptr,
       [](const Page& p) {
         const Paragraph& t = text_in(p, kT2);
         EXPECT_EQ(t.text, "\xEF\xB7\x9FHYPERLINK \"https://example.org\"nested");
         ASSERT_EQ(t.spans.size(), 2u);
         EXPECT_EQ(t.spans[0].format.hidden, true);
         EXPECT_EQ(t.spans[1].format.hyperlink_label, true);
       }},
      {"link without a label", page_op::Link{kT2, {2, 2}, "x"}, "A link needs a label"},
      {"unlink what is no link", page_op::Link{kT2, {0, 2}, std::nullopt}, "The range is no link"},
      {"link to a quoted target", page_op::Link{kT2, {0, 2}, "a\"b"}, "Choose a link target without quotes or line breaks"},
      // Equation
      {"equation over the text", page_op::Equation{kT1, rich_text_with_format("x", Format{})}, nullptr,
       [](const Page& p) {
         Format expected;
         expected.language = 1033;
         Format styled = expected;
         styled.italic = true;  // the style's
         EXPECT_EQ(text_in(p, kT1), rich_text_with_format("x", styled));
       }},
      {"equation on no text", page_op::Equation{kMissing, {}}, "Text is not on the page"},
      // Date
      {"date and time", page_op::Date{5, {{kDateT, "Friday"}}}, nullptr,
       [](const Page& p) {
         EXPECT_EQ(text_in(p, kDateT).text, "Friday");
         EXPECT_EQ(p.created, 5u);
       }},
      {"date on another text", page_op::Date{5, {{kT1, "Friday"}}}, "Select the title's date or time"},
      // Color and rule lines
      {"color", page_op::Color{0x123456}, nullptr, [](const Page& p) { EXPECT_EQ(p.color, 0x123456u); }},
      {"rule lines", page_op::RuleLines{RuleLines{18.0f, 1, vertical_rule::Margin{2}}}, nullptr,
       [](const Page& p) { EXPECT_EQ(p.rule_lines->spacing, 18.0f); }},
      // Insert
      {"insert before an anchor", page_op::Insert{kOutline, kP3, {text_paragraph(kFresh, kFresh2, "new")}}, nullptr,
       [](const Page& p) {
         EXPECT_EQ(paragraph_ids(outline_of(p).paragraphs), (std::vector<ExGuid>{kP1, kP2, kFresh, kP3}));
         EXPECT_EQ(text_in(p, kFresh2).spans[0].format.language, 1033u);
       }},
      {"insert after a paragraph's subtree", page_op::Insert{kP1, std::nullopt, {text_paragraph(kFresh, kFresh2, "new")}},
       nullptr,
       [](const Page& p) {
         EXPECT_EQ(paragraph_ids(outline_of(p).paragraphs), (std::vector<ExGuid>{kP1, kP2, kFresh, kP3}));
       }},
      {"insert into a cell", page_op::Insert{kCell2, std::nullopt, {text_paragraph(kFresh, kFresh2, "new")}}, nullptr,
       [](const Page& p) { EXPECT_EQ(table_in(p).rows[0].cells[1].paragraphs.size(), 2u); }},
      {"insert into nothing", page_op::Insert{kMissing, std::nullopt, {}}, "The container is not on the page"},
      {"insert before a stranger", page_op::Insert{kOutline, kMissing, {}}, "The anchor is not on the page"},
      // Split
      {"split", page_op::Split{kT1, 2, kFresh, kFresh2, {id(103)}}, nullptr,
       [](const Page& p) {
         EXPECT_EQ(paragraph_ids(outline_of(p).paragraphs), (std::vector<ExGuid>{kP1, kFresh, kP2, kP3}));
         EXPECT_EQ(text_in(p, kT1).text, "He");
         EXPECT_EQ(text_in(p, kFresh2), rich_text_with_format("llo", bold()));
         EXPECT_EQ(paragraph_of(p, kP2).parent, kFresh);
         EXPECT_EQ(paragraph_of(p, kFresh).lists, std::vector<ExGuid>{id(103)});
         EXPECT_TRUE(p.definitions.contains(id(103)));
       }},
      {"split past the end", page_op::Split{kT1, 9, kFresh, kFresh2, {}},
       "Text range is outside the paragraph or splits a surrogate pair"},
      // Join
      {"join", page_op::Join{kT1, kT2}, nullptr,
       [](const Page& p) {
         EXPECT_EQ(paragraph_ids(outline_of(p).paragraphs), (std::vector<ExGuid>{kP1, kP3}));
         EXPECT_EQ(text_in(p, kT1).text, "Hellonested");
       }},
      {"join across containers", page_op::Join{kCellT1, kT2}, "Text is not on the page"},
      {"join of no text", page_op::Join{kT1, kMissing}, "Text is not on the page"},
      // Move
      {"move a paragraph to the top of its outline", page_op::Move{kP2, kOutline, std::nullopt}, nullptr,
       [](const Page& p) {
         EXPECT_EQ(paragraph_ids(outline_of(p).paragraphs), (std::vector<ExGuid>{kP1, kP3, kP2}));
         EXPECT_FALSE(paragraph_of(p, kP2).parent);
         // It keeps its own level, as the store's move does.
         EXPECT_EQ(paragraph_of(p, kP2).level, 1u);
       }},
      {"move a page object", page_op::Move{kAttachment, std::nullopt, kOutline}, nullptr,
       [](const Page& p) {
         EXPECT_EQ(object_ids(p), (std::vector<ExGuid>{kAttachment, kOutline, kImage, kInk, kTitle}));
       }},
      {"move no paragraph", page_op::Move{kMissing, kOutline, std::nullopt}, "The paragraph is not on the page"},
      {"move no object", page_op::Move{kMissing, std::nullopt, std::nullopt}, "The object is not on the page"},
      // Delete
      {"delete a subtree", page_op::Delete{kP1}, nullptr,
       [](const Page& p) {
         EXPECT_EQ(paragraph_ids(outline_of(p).paragraphs), (std::vector<ExGuid>{kP3}));
         EXPECT_FALSE(p.definitions.contains(kList));  // nothing refers to it any more
       }},
      {"delete a page object", page_op::Delete{kImage}, nullptr,
       [](const Page& p) { EXPECT_EQ(object_ids(p), (std::vector<ExGuid>{kOutline, kInk, kAttachment, kTitle})); }},
      {"delete the last paragraph of a title outline", page_op::Delete{kTitleP}, nullptr,
       [](const Page& p) { EXPECT_TRUE(std::get<Title>(p.objects[4]).outlines[0].paragraphs.empty()); }},
      {"delete nothing", page_op::Delete{kMissing}, "The object is not on the page"},
      // Level
      {"level of a subtree", page_op::Level{kP1, 3}, nullptr,
       [](const Page& p) {
         EXPECT_EQ(paragraph_of(p, kP1).level, 3u);
         EXPECT_EQ(paragraph_of(p, kP2).level, 4u);
       }},
      {"level of nothing", page_op::Level{kMissing, 1}, "The paragraph is not on the page"},
      // Outline
      {"outline position", page_op::Outline{kOutline, outline_edit::Position{kNear11_2, 10.0f}}, nullptr,
       [](const Page& p) {
         EXPECT_EQ(outline_of(p).layout.x, kRounded11_2);
         EXPECT_EQ(outline_of(p).layout.y, 10.0f);
       }},
      {"outline width", page_op::Outline{kOutline, outline_edit::Width{300.0f, true}}, nullptr,
       [](const Page& p) {
         EXPECT_EQ(outline_of(p).layout.max_width, 300.0f);
         EXPECT_EQ(outline_of(p).layout.width_set_by_user, true);
       }},
      {"collapse a paragraph", page_op::Outline{kP1, outline_edit::Collapsed{true}}, nullptr,
       [](const Page& p) { EXPECT_TRUE(paragraph_of(p, kP1).collapsed); }},
      {"position of a title outline", page_op::Outline{kTitleOutline, outline_edit::Position{1, 1}},
       "The outline is not on the page"},
      // Paragraph
      {"paragraph alignment", align, nullptr,
       [](const Page& p) { EXPECT_EQ(text_in(p, kT1).spans[0].format.alignment, 1); }},
      {"paragraph attributes of a table", aligned(kP3, 1), "Paragraph formatting belongs to text"},
      // Style, Unstyle, Restyle
      {"style a paragraph", page_op::Style{kP2, kFresh, spaced}, nullptr,
       [](const Page& p) {
         EXPECT_EQ(paragraph_of(p, kP2).style, kFresh);
         EXPECT_EQ(text_in(p, kT2).spans[0].format.space_before, kNear11_2);
       }},
      {"style with a stored equal definition", page_op::Style{kP2, kFresh, p_definition_of_style()}, nullptr,
       [](const Page& p) { EXPECT_EQ(paragraph_of(p, kP2).style, kStyle); }},
      {"unstyle the only user", page_op::Unstyle{kP1}, nullptr,
       [](const Page& p) {
         EXPECT_FALSE(paragraph_of(p, kP1).style);
         EXPECT_FALSE(p.definitions.contains(kStyle));
       }},
      {"unstyle nothing", page_op::Unstyle{kMissing}, "Paragraph is not on the page"},
      {"restyle", page_op::Restyle{kStyle, kFresh, spaced}, nullptr,
       [](const Page& p) {
         EXPECT_EQ(paragraph_of(p, kP1).style, kFresh);
         EXPECT_EQ(p.definitions.at(kFresh).format.space_before, kRounded11_2);
         EXPECT_EQ(p.definitions.at(kFresh).format.space_after, 12.0f);
         EXPECT_EQ(text_in(p, kT1).spans[0].format.space_before, kRounded11_2);
         EXPECT_FALSE(p.definitions.contains(kStyle));
       }},
      {"restyle an unknown style", page_op::Restyle{kMissing, kFresh, spaced}, "The page has no such paragraph style"},
      // Media
      {"media link", page_op::Media{kP1, MediaIndex{{seeded_guid_for_test()}, 5}}, nullptr,
       [](const Page& p) { EXPECT_EQ(paragraph_of(p, kP1).media.time_ms, 5u); }},
      {"media without a moment", page_op::Media{kP1, MediaIndex{{seeded_guid_for_test()}, std::nullopt}},
       "A recording link names recordings and a moment in them"},
      {"media on a table", page_op::Media{kP3, MediaIndex{}}, "Link a paragraph of text or a file to a recording"},
      // List
      {"list memberships", page_op::List{kP2, {{kFresh, Definition{kind::List{std::nullopt, std::nullopt, 3, std::nullopt}, {}}}}}, nullptr,
       [](const Page& p) {
         EXPECT_EQ(paragraph_of(p, kP2).lists, std::vector<ExGuid>{kFresh});
         EXPECT_TRUE(p.definitions.contains(kFresh));
       }},
      {"list of nothing", page_op::List{kMissing, {}}, "Paragraph is not on the page"},
      // Tags
      {"tags on a table", page_op::Tags{kTable, {tag_naming(kFresh)},
                                        {{kFresh, Definition{kind::TagDefinition{"x", std::nullopt, std::nullopt, std::nullopt, std::nullopt}, {}}}}},
       nullptr,
       [](const Page& p) {
         EXPECT_EQ(table_in(p).tags.size(), 1u);
         EXPECT_TRUE(p.definitions.contains(kFresh));
       }},
      {"tags on a drawing", page_op::Tags{kInk, {}, {}}, "Select an attachment"},
      {"tags on nothing", page_op::Tags{kMissing, {}, {}}, "The attachment is not on the page"},
      // Add
      {"add an outline", page_op::Add{added, std::nullopt}, nullptr,
       [](const Page& p) {
         EXPECT_EQ(object_ids(p), (std::vector<ExGuid>{kOutline, kImage, kInk, kAttachment, kFresh, kTitle}));
         const auto& o = std::get<Outline>(p.objects[4]);
         EXPECT_EQ(o.indents, default_cell_indents());
         EXPECT_EQ(o.layout.max_width, 300.0f);
         EXPECT_EQ(o.layout.width_set_by_user, false);
         EXPECT_EQ(o.layout.max_height, 21.6f);
       }},
      {"add before a stranger", page_op::Add{added, kMissing}, "The anchor is not on the page"},
      // Picture and Attachment
      {"picture placement", page_op::Picture{kImage, placed(kNear11_2, 72.0f), "alt"}, nullptr,
       [](const Page& p) {
         const auto& image = std::get<Image>(p.objects[1]);
         EXPECT_EQ(image.layout.x, kRounded11_2);
         EXPECT_EQ(image.layout.width_set_by_user, false);
         EXPECT_EQ(image.alt, "alt");
       }},
      {"picture that is ink", page_op::Picture{kInk, {}, std::nullopt}, "Select a picture"},
      {"attachment", page_op::Attachment{kAttachment, "b.txt", std::nullopt, Point{kNear11_2, 10.0f}}, nullptr,
       [](const Page& p) {
         const auto& a = std::get<Attachment>(p.objects[3]);
         EXPECT_EQ(a.filename, "b.txt");
         EXPECT_EQ(a.size, (Point{kRounded11_2, 10.0f}));
       }},
      {"attachment that is a picture", page_op::Attachment{kImage, "", std::nullopt, std::nullopt}, "Select an attachment"},
      // Strokes
      {"strokes", page_op::Strokes{kInk, {stroke}, {kStroke, kMissing}}, nullptr,
       [](const Page& p) {
         const auto& ink = std::get<Ink>(p.objects[2]);
         ASSERT_EQ(ink.strokes.size(), 1u);
         EXPECT_EQ(ink.strokes[0].points[0].first, 353.0f * 72.0f / 2540.0f);
         EXPECT_EQ(ink.strokes[0].pressure[0], 1.0f);
       }},
      {"strokes on a picture", page_op::Strokes{kImage, {}, {}}, "Select ink"},
      {"strokes on nothing", page_op::Strokes{kMissing, {}, {}}, "The ink is not on the page"},
      // Table
      {"rows", page_op::Table{kTable, table_edit::Rows{kRow, {TableRow{kFresh, {new_cell(id(110), id(111), id(112)),
                                                                                new_cell(id(113), id(114), id(115))}}}}},
       nullptr,
       [](const Page& p) {
         ASSERT_EQ(table_in(p).rows.size(), 2u);
         EXPECT_EQ(table_in(p).rows[0].id, kFresh);
         EXPECT_EQ(table_in(p).rows[0].cells[0].indents, (std::vector<float>{1.0f, 2.0f}));
       }},
      {"rows of another shape", page_op::Table{kTable, table_edit::Rows{std::nullopt, {TableRow{kFresh, {new_cell(id(110), id(111), id(112))}}}}},
       "Every table row has one cell per column"},
      {"rows before a stranger", page_op::Table{kTable, table_edit::Rows{kMissing, {}}}, "The anchor row is not in the table"},
      {"column", page_op::Table{kTable, table_edit::Column{1, kNear11_2, {new_cell(id(110), id(111), id(112))}}}, nullptr,
       [](const Page& p) {
         ASSERT_EQ(table_in(p).columns.size(), 3u);
         EXPECT_EQ(table_in(p).columns[1].width, kRounded11_2);
         EXPECT_EQ(table_in(p).rows[0].cells[1].id, id(110));
       }},
      {"column past the end", page_op::Table{kTable, table_edit::Column{3, 72.0f, {new_cell(id(110), id(111), id(112))}}},
       "A new column has one cell per row"},
      {"column without its cells", page_op::Table{kTable, table_edit::Column{0, 72.0f, {}}}, "A new column has one cell per row"},
      {"delete a row", page_op::Table{kTable, table_edit::DeleteRow{kRow}}, nullptr,
       [](const Page& p) { EXPECT_TRUE(table_in(p).rows.empty()); }},
      {"delete a column", page_op::Table{kTable, table_edit::DeleteColumn{0}}, nullptr,
       [](const Page& p) {
         EXPECT_EQ(table_in(p).columns.size(), 1u);
         EXPECT_EQ(table_in(p).rows[0].cells[0].id, kCell2);
       }},
      {"delete a column past the end", page_op::Table{kTable, table_edit::DeleteColumn{2}}, "Choose a column of a table with several"},
      {"columns", page_op::Table{kTable, table_edit::Columns{{{kNear11_2, true}}}}, nullptr,
       [](const Page& p) { EXPECT_EQ(table_in(p).columns, (std::vector<TableColumn>{{kRounded11_2, true}})); }},
      {"borders", page_op::Table{kTable, table_edit::Borders{false}}, nullptr,
       [](const Page& p) { EXPECT_EQ(table_in(p).borders, false); }},
      {"cell", page_op::Table{kTable, table_edit::Cell{kCell1, 0xFF, {kNear11_2}}}, nullptr,
       [](const Page& p) {
         EXPECT_EQ(table_in(p).rows[0].cells[0].shading, 0xFFu);
         EXPECT_EQ(table_in(p).rows[0].cells[0].indents, std::vector<float>{kRounded11_2});
       }},
      {"cell of another table", page_op::Table{kTable, table_edit::Cell{kMissing, std::nullopt, {}}}, "The cell is not in the table"},
      {"no table", page_op::Table{kMissing, table_edit::Borders{true}}, "Table is not on the page"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Page before = base_page();
    Page page = before;
    auto result = resolve_page_op(page, c.op);
    if (c.refusal) {
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error(), (Error{0, c.refusal}));
      if (c.unchanged_when_refused) {
        EXPECT_EQ(page, before);
      }
    } else {
      ASSERT_TRUE(result) << result.error();
      c.check(page);
    }
  }
}

// Runs `ops` on the base page through one resolver and, beside it, each through a resolver of its own: the
// pages must agree after every operation, and so must the refusals.
Page expect_remembered_matches_fresh(const std::vector<PageOp>& ops) {
  Page remembered = base_page();
  Page fresh = base_page();
  PageResolver resolver(remembered);
  for (std::size_t i = 0; i < ops.size(); ++i) {
    SCOPED_TRACE(i);
    auto a = resolver.resolve(ops[i]);
    auto b = resolve_page_op(fresh, ops[i]);
    EXPECT_EQ(a.has_value(), b.has_value());
    if (!a && !b) {
      EXPECT_EQ(a.error(), b.error());
    }
    EXPECT_TRUE(a || !b) << a.error();
    EXPECT_EQ(remembered, fresh);
  }
  return remembered;
}

// One resolver remembers where things are between operations; whatever it remembers, the page it leaves
// must be the one that fresh lookups for every operation give.
TEST(ResolvingPageOperations, ARemembersResolverMatchesFreshLookups) {
  const std::vector<PageOp> ops{
      page_op::Text{kT2, {0, 1}, "N"},
      page_op::Split{kT1, 2, kFresh, kFresh2, {}},
      page_op::Text{kFresh2, {0, 0}, ">"},
      page_op::Move{kP3, kOutline, kP1},
      page_op::Text{kCellT2, {3, 3}, "!"},
      page_op::Delete{kP1},
      page_op::Text{kFresh2, {1, 1}, "+"},
      page_op::Join{kFresh2, kT2},
      page_op::Format{kFresh2, {0, 2}, {format_value::Italic{true}}, {}},
      page_op::Table{kTable, table_edit::DeleteColumn{0}},
      page_op::Text{kCellT2, {0, 1}, "T"},
      page_op::Unstyle{kFresh},
  };
  const Page remembered = expect_remembered_matches_fresh(ops);
  EXPECT_EQ(text_in(remembered, kCellT2).text, "Two!");
}

// An insertion brings the remembered places up to date itself, unless a table moves along, a new one comes
// in, or an inserted identity is on the page already; each of those must still find what fresh lookups do.
TEST(ResolvingPageOperations, InsertionsKeepTheRememberedPlacesRight) {
  Table inner;
  inner.id = id(130);
  inner.columns = {{72.0f, false}};
  inner.rows = {TableRow{id(131), {cell(id(132), id(133), id(134), "inner")}}};
  PageParagraph inner_table;
  inner_table.id = id(135);
  inner_table.content = inner;
  const std::vector<PageOp> ops{
      page_op::Text{kCellT1, {0, 0}, "a"},
      page_op::Insert{kCell1, kCellP1, {text_paragraph(kFresh, id(110), "first")}},  // pushes the cell's one along
      page_op::Text{kCellT1, {0, 1}, "b"},
      page_op::Text{id(110), {5, 5}, "!"},
      page_op::Insert{kOutline, std::nullopt, {text_paragraph(kFresh2, id(111), "last")}},  // after the table
      page_op::Text{id(111), {0, 0}, ">"},
      page_op::Text{kCellT2, {0, 0}, "c"},
      page_op::Insert{kOutline, kP2, {text_paragraph(id(112), id(113), "moves the table")}},
      page_op::Text{kCellT1, {0, 0}, "d"},
      page_op::Text{id(113), {0, 0}, "e"},
      page_op::Insert{kCell2, std::nullopt, {inner_table}},
      page_op::Text{id(134), {0, 0}, "f"},
      page_op::Insert{kDateOutline, kDateP, {text_paragraph(id(114), kCellT1, "again")}},  // a known text identity
      page_op::Text{kCellT1, {0, 0}, "g"},
      page_op::Text{kTimeT, {0, 0}, "h"},
      page_op::Move{kFresh2, kOutline, kP1},
      page_op::Text{id(111), {0, 0}, "i"},
      page_op::Delete{id(112)},
      page_op::Text{kT2, {0, 0}, "j"},
  };
  expect_remembered_matches_fresh(ops);
}

TEST(ResolvingPageOperations, TitleFromTheHighestOutlineWhenNoTitleText) {
  Page page = base_page();
  page.objects.pop_back();  // no title
  Outline higher;
  higher.id = kFresh;
  higher.layout.y = -1.0f;
  higher.paragraphs = {text_paragraph(id(120), id(121), "  "), text_paragraph(id(122), id(123), "Higher")};
  page.objects.push_back(higher);
  ASSERT_TRUE(resolve_page_op(page, page_op::Text{kT1, {0, 0}, "x"}));
  EXPECT_EQ(page.title, "Higher");
}

TEST(TextRebuilders, UniformAttributesAndRoundTrips) {
  Format spaced;
  spaced.line_spacing = kNear11_2;
  spaced.alignment = 2;
  Format other = spaced;
  other.bold = true;
  Paragraph text{"abcd", {Span{2, spaced}, Span{4, other}}};
  const Paragraph uniform = uniform_paragraph_attributes(text);
  for (const Span& span : uniform.spans) {
    EXPECT_EQ(span.format.line_spacing, kRounded11_2);
    EXPECT_EQ(span.format.alignment, 2);
    EXPECT_EQ(span.format.language, 1033u);
  }
  other.alignment = 1;
  text.spans[1].format = other;
  EXPECT_FALSE(uniform_paragraph_attributes(text).spans[1].format.alignment);
  EXPECT_EQ(half_inch_round_trip(kNear11_2), kRounded11_2);
  for (float whole : {10.0f, 18.0f, 27.0f, 468.0f}) EXPECT_EQ(half_inch_round_trip(whole), whole);
}

TEST(FormatRules, SetsClearsAndStyles) {
  const Format none;
  const auto change = [&](std::vector<FormatValue> set, std::vector<FormatAttribute> clear, const Format& style = {}) {
    return apply_format_change(none, set, clear, style);
  };
  EXPECT_EQ(change({format_value::Superscript{true}, format_value::Subscript{true}}, {}).superscript, false);
  EXPECT_EQ(change({format_value::Subscript{true}, format_value::Superscript{true}}, {}).subscript, false);
  Format styled;
  styled.bold = false;
  EXPECT_EQ(change({format_value::Bold{true}}, {FormatAttribute::Bold}, styled).bold, false);
  EXPECT_EQ(change({format_value::Color{std::nullopt}}, {}).color, 0xFF000000u);
  EXPECT_EQ(change({format_value::Color{Rgb{1, 2, 3}}}, {}).color, 0x030201u);
  Format only_language;
  only_language.language = 1033;
  EXPECT_EQ(change({}, {}), only_language);

  Format reference;
  reference.bold = false;
  reference.color = 5;
  Format settled = settle_unset_attributes(none, reference, true);
  EXPECT_EQ(settled.bold, false);
  EXPECT_EQ(settled.color, 0xFF000000u);
  EXPECT_EQ(settle_unset_attributes(none, reference, false), none);

  Format english;
  english.language = 1033;
  page_op::Paragraph german;
  german.language = 1031;
  EXPECT_EQ(apply_paragraph_properties(english, german).language, 1033u);
  EXPECT_EQ(apply_paragraph_properties(none, german).language, 1031u);
}

}  // namespace resolve_test
}  // namespace
}  // namespace onestore
