#include "canvas/outline/outline.hpp"

#include <gtest/gtest.h>

#include "canvas/outline/tests/outline_fixture.hpp"

namespace {
namespace outline_test {

using namespace canvas;
using namespace canvas::testing;

onestore::Format spaced(std::optional<float> before, std::optional<float> after) {
  onestore::Format f = text_format(11);
  f.space_before = before;
  f.space_after = after;
  return f;
}

// A picture paragraph at level 1 of the given height and width.
PageParagraph picture(Ids& ids, float width, float height) { return picture_paragraph(ids, width, height, std::nullopt); }

// A table of one row whose cells hold one picture each, of the given heights; cells have no indent.
PageParagraph picture_table(Ids& ids, std::vector<float> columns, std::vector<float> heights) {
  std::vector<std::vector<PageParagraph>> cells;
  for (float h : heights) cells.push_back(one(picture(ids, 20, h)));
  PageParagraph table = table_paragraph(ids, {std::move(cells)});
  auto& t = table_in(table);
  for (std::size_t i = 0; i < columns.size(); ++i) t.columns[i].width = columns[i];
  for (auto& cell : t.rows[0].cells) cell.indents = {0, 0};
  return table;
}

TEST(OutlineLayout, AnEmptyOutline) {
  OutlineLayout layout = laid_out(outline_of({}), {}, 300);
  EXPECT_EQ(layout.width, 36);
  EXPECT_EQ(layout.height, 0);
  EXPECT_EQ(layout.text_right, -std::numeric_limits<float>::infinity());
  onestore::Outline fixed = outline_of({});
  fixed.layout.width_set_by_user = true;
  EXPECT_EQ(laid_out(fixed, {}, 300).width, 300);
}

TEST(OutlineLayout, SpacingIsTheLargerOfAfterAndBefore) {
  Ids ids;
  OutlineLayout layout = laid_out(outline_of({sized_text(ids, "a", spaced(50, 10)), sized_text(ids, "b", spaced(4, 0)),
                                              sized_text(ids, "c", spaced(30, 0))}));
  ASSERT_EQ(layout.paragraphs.size(), 3u);
  const float h0 = last_line_bottom(layout.paragraphs[0].text_layout);
  const float h1 = last_line_bottom(layout.paragraphs[1].text_layout);
  EXPECT_EQ(layout.paragraphs[0].y, 0);  // the first paragraph's space before is not added
  EXPECT_FLOAT_EQ(layout.paragraphs[1].y, h0 + 10);
  EXPECT_FLOAT_EQ(layout.paragraphs[2].y, h0 + 10 + h1 + 30);
  EXPECT_EQ(layout.elements.size(), 3u);
  EXPECT_DOUBLE_EQ(layout.elements[2].y_after, layout.height);
}

TEST(OutlineLayout, ACollapsedParagraphHidesItsDescendants) {
  Ids ids;
  PageParagraph top = text_paragraph(ids, "top");
  top.collapsed = true;
  PageParagraph child = text_paragraph(ids, "child", 2, top.id);
  PageParagraph grandchild = text_paragraph(ids, "grandchild", 3, child.id);
  PageParagraph next = text_paragraph(ids, "next", 1);
  const ExGuid top_id = top.id;
  OutlineLayout layout = laid_out(outline_of({std::move(top), std::move(child), std::move(grandchild), std::move(next)}));
  ASSERT_EQ(layout.paragraphs.size(), 2u);
  EXPECT_EQ(layout.paragraphs[0].id, top_id);
  ASSERT_EQ(layout.elements.size(), 4u);
  const std::vector<std::uint32_t> shown = {layout.elements[0].shown, layout.elements[1].shown,
                                            layout.elements[2].shown, layout.elements[3].shown};
  EXPECT_EQ(shown, (std::vector<std::uint32_t>{1, 0, 0, 1}));
  EXPECT_FLOAT_EQ(layout.paragraphs[1].y, last_line_bottom(layout.paragraphs[0].text_layout));
}

TEST(OutlineLayout, NumberingIsCarriedPerLevel) {
  Ids ids;
  Definitions definitions;
  const ExGuid list = add_list(ids, definitions, kFffd + std::string(1, '\0') + ".");
  const auto numbered = [&](std::string text, std::uint32_t level) {
    PageParagraph p = text_paragraph(ids, std::move(text), level);
    p.lists = {list};
    return p;
  };
  std::vector<PageParagraph> paragraphs;
  paragraphs.push_back(numbered("one", 1));
  paragraphs.push_back(numbered("nested", 2));
  paragraphs.push_back(numbered("two", 1));
  paragraphs.push_back(picture(ids, 40, 20));
  paragraphs.push_back(picture_table(ids, {50}, {10}));
  paragraphs.push_back(numbered("", 1));
  paragraphs.push_back(numbered("three", 1));
  OutlineLayout layout = laid_out(outline_of(std::move(paragraphs)), definitions);
  std::vector<std::uint32_t> numbers;
  for (const ParagraphLayout& p : layout.paragraphs) numbers.push_back(p.list_state.number);
  // The empty paragraph takes 3 but does not replace the state carried at its level.
  EXPECT_EQ(numbers, (std::vector<std::uint32_t>{1, 1, 2, 3, 3}));
}

TEST(OutlineLayout, ObjectsAtTheirIndents) {
  Ids ids;
  std::vector<PageParagraph> paragraphs;
  for (std::uint32_t level : {1u, 2u, 3u, 5u}) {
    paragraphs.push_back(picture(ids, 10, 10));
    paragraphs.back().level = level;
  }
  OutlineLayout layout = laid_out(outline_of(std::move(paragraphs), {18, 0, 27, 27}));
  std::vector<float> lefts;
  for (const ObjectLayout& o : layout.objects) lefts.push_back(o.box.left);
  EXPECT_EQ(lefts, (std::vector<float>{0, 27, 54, 108}));
}

TEST(TableLayout, Geometry) {
  Ids ids;
  PageParagraph table = picture_table(ids, {100, 50}, {20, 12});
  OutlineLayout layout = laid_out(outline_of(one(std::move(table)), {0, 0}));
  ASSERT_EQ(layout.tables.size(), 1u);
  const auto& cells = layout.tables[0].cells;
  ASSERT_EQ(cells.size(), 2u);
  const auto rect = [](const CellBox& c) {
    return std::vector<float>{round2(c.left), round2(c.top), round2(c.right), round2(c.bottom)};
  };
  EXPECT_EQ(rect(cells[0]), (std::vector<float>{-3.6f, 1.86f, 101.38f, 26.84f}));
  EXPECT_EQ(rect(cells[1]), (std::vector<float>{101.38f, 1.86f, 156.36f, 26.84f}));
  EXPECT_EQ(round2(layout.height), 28.52f);
  EXPECT_EQ(round2(layout.objects[1].box.left), 104.98f);
  EXPECT_EQ(round2(layout.objects[1].box.top), 3.54f);
  EXPECT_EQ(round2(layout.content_width), 158.13f);
  EXPECT_EQ(round2(layout.width), 158.13f);
  EXPECT_EQ(layout.tables[0].borders, true);
}

TEST(TableLayout, AFixedWidthOutlineGrowsToItsTables) {
  Ids ids;
  onestore::Outline outline = outline_of(one(picture_table(ids, {100, 50}, {20, 12})), {0, 0});
  outline.layout.width_set_by_user = true;
  OutlineLayout layout = laid_out(outline, {}, 120);
  EXPECT_EQ(round2(layout.width), 158.13f);
}

TEST(TableLayout, CellsNameTheirParagraphs) {
  Ids ids;
  PageParagraph table = table_paragraph(ids, {{{text_paragraph(ids, "a"), text_paragraph(ids, "b")},
                                               {text_paragraph(ids, "c")}}});
  std::vector<PageParagraph> paragraphs;
  paragraphs.push_back(text_paragraph(ids, "before"));
  paragraphs.push_back(std::move(table));
  OutlineLayout layout = laid_out(outline_of(std::move(paragraphs)));
  ASSERT_EQ(layout.paragraphs.size(), 4u);
  const auto& cells = layout.tables.at(0).cells;
  EXPECT_EQ(cells[0].first_paragraph, 1u);
  EXPECT_EQ(cells[0].end_paragraph, 3u);
  EXPECT_EQ(cells[1].first_paragraph, 3u);
  EXPECT_EQ(cells[1].end_paragraph, 4u);
  EXPECT_EQ(*layout.paragraphs[3].text.text.text.data(), 'c');
  EXPECT_EQ(layout.paragraphs[3].parent, cells[1].cell);  // grouped by its cell
}

TEST(TableLayout, Refusals) {
  Ids ids;
  const auto with = [&](auto change) {
    PageParagraph table = picture_table(ids, {100, 50}, {20, 12});
    change(table_in(table));
    return table;
  };
  const struct {
    const char* name;
    PageParagraph table;
    LayoutError error;
  } cases[] = {
      {"a column of 35.9", with([](onestore::Table& t) { t.columns[0].width = 35.9f; }), LayoutError::InvalidWidth},
      {"a NaN column", with([](onestore::Table& t) { t.columns[0].width = std::nanf(""); }), LayoutError::InvalidWidth},
      {"a row short of a cell", with([&](onestore::Table& t) {
         onestore::TableRow row = t.rows[0];
         row.id = ids.next();
         row.cells.pop_back();
         t.rows.push_back(row);
       }),
       LayoutError::InvalidWidth},
      {"no rows", with([](onestore::Table& t) { t.rows.clear(); }), LayoutError::InvalidWidth},
      {"no columns", with([](onestore::Table& t) { t.columns.clear(); }), LayoutError::InvalidWidth},
      {"a cell without paragraphs", with([](onestore::Table& t) { t.rows[0].cells[1].paragraphs.clear(); }),
       LayoutError::UnsupportedContent},
      {"a cell with unsupported content",
       with([](onestore::Table& t) { t.rows[0].cells[1].unsupported.push_back({}); }), LayoutError::UnsupportedContent},
  };
  for (const auto& c : cases) {
    auto layout = lay_out_outline(outline_of(one(c.table)), shared_context(), {}, 400);
    ASSERT_FALSE(layout) << c.name;
    EXPECT_EQ(layout.error(), c.error) << c.name;
  }
  EXPECT_EQ(round2(laid_out(outline_of(one(with([](onestore::Table& t) { t.columns[0].width = 36; })))).width),
            round2(36 + 4.98f + 50 + 4.98f - 1.83f + 27));
}

// A table nested `depth` levels deep, a picture in its innermost cell.
PageParagraph nested_tables(Ids& ids, std::uint32_t depth) {
  PageParagraph inner = picture(ids, 10, 10);
  for (std::uint32_t d = 0; d < depth; ++d) {
    PageParagraph outer = table_paragraph(ids, {{{}}}, 40);
    table_in(outer).rows[0].cells[0].paragraphs.push_back(std::move(inner));
    inner = std::move(outer);
  }
  return inner;
}

TEST(TableLayout, NestingStopsAfterSixtyFourLevels) {
  Ids ids;
  EXPECT_TRUE(lay_out_outline(outline_of(one(nested_tables(ids, 3))), shared_context(), {}, 4000));
  auto deep = lay_out_outline(outline_of(one(nested_tables(ids, 64))), shared_context(), {}, 1e6f);
  ASSERT_TRUE(deep) << layout_error_name(deep.error());
  EXPECT_EQ(deep->tables.size(), 64u);
  auto deeper = lay_out_outline(outline_of(one(nested_tables(ids, 65))), shared_context(), {}, 1e6f);
  ASSERT_FALSE(deeper);
  EXPECT_EQ(deeper.error(), LayoutError::UnsupportedContent);
}

TEST(OutlineLayout, ObjectRefusals) {
  Ids ids;
  onestore::Ink empty_ink;
  onestore::Ink nan_ink;
  nan_ink.strokes.push_back({});
  nan_ink.strokes[0].points = {{std::nanf(""), 1}};
  const auto paragraph_of = [&](onestore::ParagraphContent content) {
    PageParagraph p;
    p.id = ids.next();
    p.level = 1;
    p.content = std::move(content);
    return p;
  };
  onestore::Format bad_space;
  bad_space.space_before = -1;
  PageParagraph spaced_picture = picture(ids, 10, 10);
  spaced_picture.format = bad_space;
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    const char* name;
    PageParagraph paragraph;
    LayoutError error;
  } cases[] = {
      {"a picture without a size", picture_paragraph(ids, std::nullopt, std::nullopt, std::nullopt),
       LayoutError::UnsupportedContent},
      {"a picture of width 0", picture(ids, 0, 10), LayoutError::UnsupportedContent},
      {"a picture of infinite height", picture(ids, 10, inf), LayoutError::UnsupportedContent},
      {"a picture of NaN width", picture(ids, std::nanf(""), 10), LayoutError::UnsupportedContent},
      {"ink without points", paragraph_of(empty_ink), LayoutError::UnsupportedContent},
      {"ink at NaN", paragraph_of(nan_ink), LayoutError::UnsupportedContent},
      {"a negative space before", std::move(spaced_picture), LayoutError::InvalidSpacing},
  };
  for (const auto& c : cases) {
    auto layout = lay_out_outline(outline_of(one(c.paragraph)), shared_context(), {}, 400);
    ASSERT_FALSE(layout) << c.name;
    EXPECT_EQ(layout.error(), c.error) << c.name;
  }
  onestore::Outline unsupported = outline_of({});
  unsupported.unsupported.push_back({});
  EXPECT_EQ(lay_out_outline(unsupported, shared_context(), {}, 400).error(), LayoutError::UnsupportedContent);
}

TEST(OutlineLayout, HostileNumbersGiveErrorsNeverNonFiniteGeometry) {
  Ids ids;
  const float inf = std::numeric_limits<float>::infinity();
  const float huge = std::numeric_limits<float>::max();
  std::vector<PageParagraph> far_apart;
  for (int i = 0; i < 4; ++i) far_apart.push_back(sized_text(ids, "x", spaced(huge, huge)));
  std::vector<PageParagraph> tall;
  for (int i = 0; i < 4; ++i) tall.push_back(picture(ids, 10, huge));
  const struct {
    const char* name;
    onestore::Outline outline;
    float width;
    LayoutError error;
  } cases[] = {
      {"width NaN", outline_of(one(text_paragraph(ids, "x"))), std::nanf(""), LayoutError::InvalidWidth},
      {"width -1", outline_of(one(text_paragraph(ids, "x"))), -1, LayoutError::InvalidWidth},
      {"width infinite", outline_of({}), inf, LayoutError::InvalidWidth},
      {"level 0 object", outline_of(one([&] {
         PageParagraph p = picture(ids, 10, 10);
         p.level = 0;
         return p;
       }())),
       400, LayoutError::InvalidIndentation},
      {"level 4 billion object", outline_of(one([&] {
         PageParagraph p = picture(ids, 10, 10);
         p.level = 4000000000u;
         return p;
       }())),
       400, LayoutError::InvalidIndentation},
      {"huge indents", outline_of(one(text_paragraph(ids, "x", 2)), {0, huge, huge}), 400,
       LayoutError::InvalidIndentation},
      {"spacing past the f32 range", outline_of(std::move(far_apart)), 400, LayoutError::InvalidSpacing},
      {"heights past the f32 range", outline_of(std::move(tall)), 400, LayoutError::InvalidSpacing},
      {"an empty table", outline_of(one([&] {
         PageParagraph p = table_paragraph(ids, {});
         return p;
       }())),
       400, LayoutError::InvalidWidth},
  };
  for (const auto& c : cases) {
    auto layout = lay_out_outline(c.outline, shared_context(), {}, c.width);
    ASSERT_FALSE(layout) << c.name;
    EXPECT_EQ(layout.error(), c.error) << c.name;
  }
}

// The page model copies and destroys nested tables recursively; a test that builds ten thousand levels
// takes them apart from the inside out, so that only the layout is under test.
void dismantle(PageParagraph& paragraph) {
  std::vector<PageParagraph> inner;
  inner.push_back(std::move(paragraph));
  while (!inner.empty()) {
    PageParagraph p = std::move(inner.back());
    inner.pop_back();
    if (auto* table = std::get_if<onestore::Table>(&p.content)) {
      for (auto& row : table->rows) {
        for (auto& cell : row.cells) {
          for (auto& child : cell.paragraphs) inner.push_back(std::move(child));
          cell.paragraphs.clear();
        }
      }
    }
  }
}

TEST(TableLayout, TenThousandNestedTablesAreRefusedWithoutRecursion) {
  Ids ids;
  onestore::Outline outline;
  outline.paragraphs.push_back(nested_tables(ids, 10000));
  auto layout = lay_out_outline(outline, shared_context(), {}, 400);
  ASSERT_FALSE(layout);
  EXPECT_EQ(layout.error(), LayoutError::UnsupportedContent);
  dismantle(outline.paragraphs[0]);
}

TEST(OutlineLayout, AnUnsupportedObjectIsAPlaceholder) {
  Ids ids;
  PageParagraph p;
  p.id = ids.next();
  p.level = 1;
  p.content = onestore::Unsupported{ids.next(), 0, {}};
  OutlineLayout layout = laid_out(outline_of(one(std::move(p)), {0, 0}));
  ASSERT_EQ(layout.objects.size(), 1u);
  const ObjectLayout& object = layout.objects[0];
  EXPECT_EQ(object.box.right - object.box.left, 160);
  const auto& label = std::get<object_kind::Unsupported>(object.kind).label;
  EXPECT_EQ(label.laid_out_for, 144);
  EXPECT_EQ(label.text.text.text, "Unsupported content");
  EXPECT_EQ(label.x, 8);
  EXPECT_EQ(label.y, 8);
  EXPECT_FLOAT_EQ(object.box.bottom, last_line_bottom(label.text_layout) + 16);
}

TEST(OutlineLayout, AnAttachedFile) {
  Ids ids;
  PageParagraph p;
  p.id = ids.next();
  p.level = 1;
  onestore::Attachment file;
  file.id = ids.next();
  file.filename = "/tmp/report.final.pdf";
  p.content = file;
  OutlineLayout layout = laid_out(outline_of(one(std::move(p)), {0, 0}));
  ASSERT_EQ(layout.objects.size(), 1u);
  const ObjectLayout& object = layout.objects[0];
  EXPECT_EQ(object.box, (Box{15, 6, 39, 30}));
  const auto& label = std::get<object_kind::Attachment>(object.kind).label;
  EXPECT_EQ(label.text.text.text, "report.final.pdf");
  EXPECT_FLOAT_EQ(label.y, 40.5f);
  EXPECT_FLOAT_EQ(object.bottom, 40.5f + last_line_bottom(label.text_layout) + 9);
  EXPECT_FLOAT_EQ(layout.height, object.bottom);
  EXPECT_EQ(layout.elements[0].height, 24);
}

TEST(OutlineLayout, AttachmentLabelsAreTheLastPathComponent) {
  const struct {
    const char* name;
    const char* label;
  } cases[] = {
      {"/tmp/report.pdf", "report.pdf"}, {"report.pdf", "report.pdf"},     {"C:\\Users\\a\\notes.txt", "notes.txt"},
      {".profile", ".profile"},          {"dir/", "dir/"},                  {"a/\xFF.bin", "a/\xFF.bin"},
      {"archive.tar.gz", "archive.tar.gz"},
  };
  for (const auto& c : cases) EXPECT_EQ(attachment_label(c.name), c.label) << c.name;
}

TEST(OutlineLayout, TagColumnsOfSiblingsAlign) {
  Ids ids;
  Definitions definitions;
  const ExGuid star = add_tag(ids, definitions, 13);
  const ExGuid list = add_list(ids, definitions, "\xE2\x80\xA2");
  PageParagraph tagged = text_paragraph(ids, "tagged", 2);
  tagged.tags = {tag_of(star), tag_of(star), tag_of(star)};
  OutlineLayout alone = laid_out(outline_of(one(tagged), {0, 18}), definitions);
  ASSERT_EQ(alone.paragraphs[0].tags.size(), 3u);
  const float s = alone.paragraphs[0].tags[0].size;
  const float bound = 45 - 8.25f;
  EXPECT_FLOAT_EQ(alone.paragraphs[0].tags[0].x, bound - s);
  EXPECT_FLOAT_EQ(alone.paragraphs[0].tags[1].x, bound);
  EXPECT_FLOAT_EQ(alone.paragraphs[0].tags[2].x, bound + s);

  PageParagraph listed = text_paragraph(ids, "listed", 2);
  listed.lists = {list};
  std::vector<PageParagraph> both;
  both.push_back(tagged);
  both.push_back(listed);
  OutlineLayout together = laid_out(outline_of(std::move(both), {0, 18}), definitions);
  const float m = together.paragraphs[1].markers.at(0).x;
  ASSERT_LT(m, 45 - 7.35f);
  EXPECT_FLOAT_EQ(together.paragraphs[0].tags[0].x, m - 0.9f - s);
  EXPECT_FLOAT_EQ(together.paragraphs[0].tags[2].x, m - 0.9f + s);
}

TEST(OutlineLayout, ObjectTagsAreCentredOnTheirObject) {
  Ids ids;
  Definitions definitions;
  const ExGuid star = add_tag(ids, definitions, 13);
  PageParagraph p = picture(ids, 40, 60);
  std::get<onestore::Image>(p.content).tags = {tag_of(star)};
  OutlineLayout layout = laid_out(outline_of(one(std::move(p)), {0, 0}), definitions);
  ASSERT_TRUE(layout.objects.at(0).tags);
  const TagIcon& icon = layout.objects[0].tags->icons.at(0);
  EXPECT_FLOAT_EQ(icon.y, (60 - icon.size) / 2);
  EXPECT_FLOAT_EQ(icon.x, -8.25f - icon.size);
}

}  // namespace outline_test
}  // namespace
