// The outline document: building and its refusals, text leaves numbered in document order through
// tables, walks (also through a pending splice), UTF-16 positions over UTF-8 text and the text
// paragraphs' shares of a range, the lookups.
#include "canvas/document/document.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "canvas/document/tests/fixture.hpp"
#include "canvas/document/walk.hpp"

namespace {
namespace document_test {

using namespace canvas;
using namespace canvas::testing;

// A table nested `depth` levels deep below a top-level table paragraph, one text leaf in the innermost cell.
PageParagraph nested_tables(Ids& ids, int depth) {
  PageParagraph inner = text_paragraph(ids, "deep");
  for (int d = 0; d < depth; ++d) {
    std::vector<PageParagraph> cell;
    cell.push_back(std::move(inner));
    std::vector<std::vector<PageParagraph>> row;
    row.push_back(std::move(cell));
    std::vector<std::vector<std::vector<PageParagraph>>> rows;
    rows.push_back(std::move(row));
    inner = table_paragraph(ids, std::move(rows));
  }
  return inner;
}

PageParagraph one_cell_table(Ids& ids, std::vector<PageParagraph> cell, float width = 72.0f) {
  std::vector<std::vector<PageParagraph>> row;
  row.push_back(std::move(cell));
  std::vector<std::vector<std::vector<PageParagraph>>> rows;
  rows.push_back(std::move(row));
  return table_paragraph(ids, std::move(rows), width);
}

struct BuildCase {
  const char* name;
  std::function<std::vector<PageParagraph>(Ids&)> paragraphs;
  std::optional<EditError> error;  // none: it builds
};

TEST(OutlineDocument, BuildChecksStructure) {
  const std::vector<BuildCase> cases = {
      {"empty list", [](Ids&) { return std::vector<PageParagraph>{}; }, EditError::InvalidRange},
      {"one text", [](Ids& ids) { return one(text_paragraph(ids, "a")); }, std::nullopt},
      {"level 0",
       [](Ids& ids) {
         auto list = one(text_paragraph(ids, "a"));
         list[0].level = 0;
         return list;
       },
       EditError::InvalidStructure},
      {"parent named later",
       [](Ids& ids) {
         std::vector<PageParagraph> list;
         list.push_back(text_paragraph(ids, "child", 2));
         list.push_back(text_paragraph(ids, "parent", 1));
         list[0].parent = list[1].id;
         return list;
       },
       EditError::InvalidStructure},
      {"parent at the same level",
       [](Ids& ids) {
         std::vector<PageParagraph> list;
         list.push_back(text_paragraph(ids, "parent", 2));
         list.push_back(text_paragraph(ids, "child", 2, list[0].id));
         return list;
       },
       EditError::InvalidStructure},
      {"parent one level up",
       [](Ids& ids) {
         std::vector<PageParagraph> list;
         list.push_back(text_paragraph(ids, "parent", 1));
         list.push_back(text_paragraph(ids, "child", 2, list[0].id));
         return list;
       },
       std::nullopt},
      {"two paragraphs share an identity",
       [](Ids& ids) {
         std::vector<PageParagraph> list;
         list.push_back(text_paragraph(ids, "a"));
         list.push_back(text_paragraph(ids, "b"));
         list[1].id = list[0].id;
         return list;
       },
       EditError::InvalidStructure},
      {"a cell shares a paragraph's identity",
       [](Ids& ids) {
         std::vector<PageParagraph> list;
         list.push_back(text_paragraph(ids, "a"));
         list.push_back(one_cell_table(ids, one(text_paragraph(ids, "cell"))));
         table_in(list[1]).rows[0].cells[0].id = list[0].id;
         return list;
       },
       EditError::InvalidStructure},
      {"a column 35.9 wide", [](Ids& ids) { return one(one_cell_table(ids, one(text_paragraph(ids, "x")), 35.9f)); },
       EditError::InvalidStructure},
      {"a column 36 wide", [](Ids& ids) { return one(one_cell_table(ids, one(text_paragraph(ids, "x")), 36.0f)); },
       std::nullopt},
      {"a column of infinite width",
       [](Ids& ids) { return one(one_cell_table(ids, one(text_paragraph(ids, "x")), INFINITY)); },
       EditError::InvalidStructure},
      {"255 columns",
       [](Ids& ids) {
         std::vector<std::vector<PageParagraph>> row;
         for (int c = 0; c < 255; ++c) row.push_back(one(text_paragraph(ids, "c")));
         std::vector<std::vector<std::vector<PageParagraph>>> rows;
         rows.push_back(std::move(row));
         return one(table_paragraph(ids, std::move(rows)));
       },
       std::nullopt},
      {"256 columns",
       [](Ids& ids) {
         std::vector<std::vector<PageParagraph>> row;
         for (int c = 0; c < 256; ++c) row.push_back(one(text_paragraph(ids, "c")));
         std::vector<std::vector<std::vector<PageParagraph>>> rows;
         rows.push_back(std::move(row));
         return one(table_paragraph(ids, std::move(rows)));
       },
       EditError::InvalidStructure},
      {"a table without rows",
       [](Ids& ids) {
         auto list = one(one_cell_table(ids, one(text_paragraph(ids, "x"))));
         table_in(list[0]).rows.clear();
         return list;
       },
       EditError::InvalidStructure},
      {"a row short of a cell",
       [](Ids& ids) {
         auto list = one(one_cell_table(ids, one(text_paragraph(ids, "x"))));
         table_in(list[0]).columns.push_back(onestore::TableColumn{72.0f, false});
         return list;
       },
       EditError::InvalidStructure},
      {"a cell without paragraphs", [](Ids& ids) { return one(one_cell_table(ids, {})); }, EditError::InvalidRange},
      {"a cell with unsupported objects",
       [](Ids& ids) {
         auto list = one(one_cell_table(ids, one(text_paragraph(ids, "x"))));
         table_in(list[0]).rows[0].cells[0].unsupported.push_back(onestore::Unsupported{ids.next(), 0, {}});
         return list;
       },
       EditError::UnsupportedContent},
      {"a picture with a maximum width only", [](Ids& ids) { return one(picture_paragraph(ids, 10.0f, std::nullopt, std::nullopt)); },
       EditError::UnsupportedContent},
      {"a picture sized by its natural size",
       [](Ids& ids) { return one(picture_paragraph(ids, std::nullopt, std::nullopt, onestore::Point{20.0f, 10.0f})); },
       std::nullopt},
      {"a picture of zero height",
       [](Ids& ids) { return one(picture_paragraph(ids, 10.0f, 0.0f, std::nullopt)); }, EditError::UnsupportedContent},
      {"a picture of NaN width",
       [](Ids& ids) { return one(picture_paragraph(ids, NAN, 5.0f, std::nullopt)); }, EditError::UnsupportedContent},
      {"tables 64 levels deep", [](Ids& ids) { return one(nested_tables(ids, 64)); }, std::nullopt},
      {"tables 65 levels deep", [](Ids& ids) { return one(nested_tables(ids, 65)); }, EditError::InvalidStructure},
  };
  for (const BuildCase& c : cases) {
    Ids ids;
    auto document = build_outline_document(c.paragraphs(ids));
    if (c.error) {
      ASSERT_FALSE(document.has_value()) << c.name;
      EXPECT_EQ(document.error(), *c.error) << c.name;
    } else {
      EXPECT_TRUE(document.has_value()) << c.name << ": " << onestore::message(document.error());
    }
  }
}

TEST(OutlineDocument, LeafStartsCountTextLeaves) {
  Ids ids;
  {
    const OutlineDocument document = built(one(picture_paragraph(ids)));
    EXPECT_EQ(document.leaf_starts, (std::vector<std::uint64_t>{0, 0}));
    EXPECT_FALSE(find_element(document, 0).has_value());
  }
  std::vector<PageParagraph> list;
  list.push_back(text_paragraph(ids, "first"));
  list.push_back(picture_paragraph(ids));
  list.push_back(text_paragraph(ids, "third"));
  const OutlineDocument document = built(std::move(list));
  EXPECT_EQ(document.leaf_starts, (std::vector<std::uint64_t>{0, 1, 1, 2}));
  auto element = find_element(document, 1);
  ASSERT_TRUE(element.has_value());
  EXPECT_EQ(element->position, 2u);
  EXPECT_EQ(text_at(document, 1), "third");
  EXPECT_EQ(text_at(document, 2), "<none>");
}

// A text paragraph "before", then a table of two rows of two cells, each cell holding one text paragraph
// named by its row and column ("r0c1").
std::vector<PageParagraph> text_then_table(Ids& ids) {
  std::vector<std::vector<std::vector<PageParagraph>>> rows(2);
  for (int r = 0; r < 2; ++r) {
    for (int c = 0; c < 2; ++c) rows[r].push_back(one(text_paragraph(ids, "r" + std::to_string(r) + "c" + std::to_string(c))));
  }
  std::vector<PageParagraph> list;
  list.push_back(text_paragraph(ids, "before"));
  list.push_back(table_paragraph(ids, std::move(rows)));
  return list;
}

TEST(OutlineDocument, TableCellsAreNumberedRowByRow) {
  Ids ids;
  std::vector<PageParagraph> list = text_then_table(ids);
  const PageParagraph table = list[1];
  const OutlineDocument document = built(std::move(list));
  EXPECT_EQ(document.table_positions, (std::vector<std::uint64_t>{1}));
  EXPECT_EQ(leaf_texts(document), (std::vector<std::string>{"before", "r0c0", "r0c1", "r1c0", "r1c1"}));
  for (std::uint64_t e = 1; e <= 4; ++e) {
    auto element = find_element(document, e);
    ASSERT_TRUE(element.has_value());
    const ExGuid cell = cell_id(table, (e - 1) / 2, (e - 1) % 2);
    EXPECT_EQ(element->container, Container(container::Cell{cell}));
    EXPECT_EQ(element->position, 0u);
  }
  EXPECT_EQ(table_holding_cell(document, cell_id(table, 1, 1)), std::uint64_t{1});
  EXPECT_EQ(table_holding_cell(document, ids.next()), std::unexpected(EditError::InvalidRange));
}

// An element found by identity carries the leaves before it: a leaf's own index, a table's first leaf's.
TEST(OutlineDocument, ElementOfIdentityCountsTheLeavesBeforeIt) {
  Ids ids;
  std::vector<PageParagraph> list = text_then_table(ids);
  list.push_back(picture_paragraph(ids));
  list.push_back(text_paragraph(ids, "after"));
  const ExGuid in_cell = table_in(list[1]).rows[1].cells[0].paragraphs[0].id;
  const struct {
    const char* name;
    ExGuid identity;
    std::optional<std::uint64_t> leaves_before;
  } cases[] = {
      {"the first leaf", list[0].id, 0},
      {"a table: its first cell's leaf", list[1].id, 1},
      {"a leaf in the second row", in_cell, 3},
      {"a picture after the table", list[2].id, 5},
      {"the leaf after the picture", list[3].id, 5},
      {"no such element", ids.next(), std::nullopt},
  };
  const OutlineDocument document = built(std::move(list));
  for (const auto& c : cases) {
    const auto found = element_of_identity(document, c.identity);
    ASSERT_EQ(found.has_value(), c.leaves_before.has_value()) << c.name;
    if (!found) continue;
    EXPECT_EQ(found->leaves_before, *c.leaves_before) << c.name;
    EXPECT_EQ(found->element.paragraph->id, c.identity) << c.name;
  }
}

// Document order: a table before its cells, cells before what follows the table, nested tables inside.
TEST(OutlineDocument, WalkVisitsTablesInDocumentOrder) {
  Ids ids;
  std::vector<PageParagraph> inner_cell;
  inner_cell.push_back(text_paragraph(ids, "inner"));
  std::vector<PageParagraph> outer_cell;
  outer_cell.push_back(text_paragraph(ids, "cell top"));
  outer_cell.push_back(one_cell_table(ids, std::move(inner_cell)));
  outer_cell.push_back(text_paragraph(ids, "cell bottom"));
  std::vector<std::vector<PageParagraph>> row;
  row.push_back(std::move(outer_cell));
  row.push_back(one(text_paragraph(ids, "second cell")));
  std::vector<std::vector<std::vector<PageParagraph>>> rows;
  rows.push_back(std::move(row));
  std::vector<PageParagraph> list;
  list.push_back(text_paragraph(ids, "head"));
  list.push_back(table_paragraph(ids, std::move(rows)));
  list.push_back(picture_paragraph(ids));
  list.push_back(text_paragraph(ids, "tail"));
  const OutlineDocument document = built(std::move(list));

  std::vector<std::string> order;
  std::vector<std::uint64_t> positions;
  ElementWalk walk = outline_elements(document);
  while (auto element = next_element(walk)) {
    const PageParagraph& p = *element->paragraph;
    order.push_back(text_object(p) ? text_object(p)->text.text : table_of(p) ? "<table>" : "<picture>");
    positions.push_back(element->position);
  }
  EXPECT_EQ(order, (std::vector<std::string>{"head", "<table>", "cell top", "<table>", "inner", "cell bottom",
                                             "second cell", "<picture>", "tail"}));
  EXPECT_EQ(positions, (std::vector<std::uint64_t>{0, 1, 0, 1, 0, 2, 0, 2, 3}));
  EXPECT_EQ(document.leaf_starts, (std::vector<std::uint64_t>{0, 1, 5, 5, 6}));
  EXPECT_EQ(leaf_texts(document), (std::vector<std::string>{"head", "cell top", "inner", "cell bottom", "second cell", "tail"}));

  auto cell = container_paragraphs(document, find_element(document, 2)->container);
  ASSERT_TRUE(cell.has_value());
  EXPECT_EQ(cell->depth, 2u);
  EXPECT_EQ(container_paragraphs(document, Container(container::Cell{ids.next()})).error(), EditError::InvalidRange);
}

// "a" (1 unit), "é" (2 bytes, 1 unit), "€" (3 bytes, 1 unit), "😀" (4 bytes, 2 units), "b".
TEST(OutlineDocument, PositionsAreUtf16OffsetsIntoUtf8Text) {
  Ids ids;
  std::vector<PageParagraph> list;
  list.push_back(text_paragraph(ids, pieces({{"a\xC3\xA9", bold()}, {"\xE2\x82\xAC\xF0\x9F\x98\x80" "b", Format{}}})));
  list.push_back(text_paragraph(ids, "xy"));
  const OutlineDocument document = built(std::move(list));
  struct Case {
    TextRange range;
    std::optional<std::vector<std::string>> texts;
  };
  const std::vector<Case> cases = {
      {{{0, 0}, {0, 6}}, std::vector<std::string>{"a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80" "b"}},
      {{{0, 1}, {0, 2}}, std::vector<std::string>{"\xC3\xA9"}},
      {{{0, 3}, {0, 5}}, std::vector<std::string>{"\xF0\x9F\x98\x80"}},
      {{{0, 5}, {1, 1}}, std::vector<std::string>{"b", "x"}},
      {{{0, 4}, {0, 5}}, std::nullopt},  // inside the surrogate pair
      {{{0, 0}, {0, 7}}, std::nullopt},  // past the end
      {{{1, 1}, {0, 1}}, std::nullopt},  // end before start
      {{{1, 0}, {2, 0}}, std::nullopt},  // no element 2
  };
  for (const Case& c : cases) {
    auto texts = selected_texts(document, c.range);
    if (!c.texts) {
      EXPECT_EQ(texts, std::unexpected(EditError::InvalidRange)) << c.range.start.offset << ".." << c.range.end.offset;
      continue;
    }
    ASSERT_TRUE(texts.has_value()) << c.range.start.offset << ".." << c.range.end.offset;
    std::vector<std::string> got;
    for (const FormattedText& t : *texts) got.push_back(t.text);
    EXPECT_EQ(got, *c.texts);
  }
  // The runs are cut with the text: "é" keeps its bold run, the emoji its plain one.
  auto cut = selected_texts(document, {{0, 1}, {0, 5}});
  ASSERT_TRUE(cut.has_value());
  ASSERT_EQ(cut->front().spans.size(), 2u);
  EXPECT_EQ(cut->front().spans[0].end, 2u);
  EXPECT_EQ(cut->front().spans[0].format, bold());
  EXPECT_EQ(cut->front().spans[1].end, 9u);
}

OutlineDocument ranged_document(Ids& ids) {
  std::vector<PageParagraph> paragraphs;
  paragraphs.push_back(text_paragraph(ids, "one"));
  paragraphs.push_back(picture_paragraph(ids));
  paragraphs.push_back(text_paragraph(ids, "two \xF0\x9F\x98\x80"));
  paragraphs.push_back(text_paragraph(ids, "three"));
  return built(std::move(paragraphs));
}

struct RangeCase {
  const char* name;
  std::uint64_t skip;
  std::uint64_t take;
  std::uint32_t start;
  std::uint32_t end;
  // element, bytes and text of each share; none when the walk fails
  std::optional<std::vector<std::tuple<std::uint64_t, std::uint64_t, std::uint64_t, std::string>>> expected;
};

TEST(ParagraphRanges, StartInTheFirstEndInTheLastPicturesPassedOver) {
  const std::vector<RangeCase> cases = {
      {"one paragraph takes both offsets", 0, 1, 1, 2, {{{0, 1, 2, "n"}}}},
      {"three across the picture", 0, 3, 1, 2, {{{0, 1, 3, "ne"}, {1, 0, 8, "two \xF0\x9F\x98\x80"}, {2, 0, 2, "th"}}}},
      {"skipped ones, end after the emoji", 1, 1, 4, 6, {{{1, 4, 8, "\xF0\x9F\x98\x80"}}}},
      {"more asked than there are", 2, 5, 0, 1, {{{2, 0, 5, "three"}}}},
      {"none taken", 0, 0, 0, 0, std::vector<std::tuple<std::uint64_t, std::uint64_t, std::uint64_t, std::string>>{}},
      {"an end inside the emoji fails", 1, 1, 0, 5, std::nullopt},
      {"a start past the text fails", 0, 2, 9, 1, std::nullopt},
  };
  Ids ids;
  const OutlineDocument document = ranged_document(ids);
  for (const RangeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = paragraph_ranges(document, c.skip, c.take, c.start, c.end);
    ASSERT_EQ(got.has_value(), c.expected.has_value());
    if (!got) continue;
    std::vector<std::tuple<std::uint64_t, std::uint64_t, std::uint64_t, std::string>> shares;
    for (const ParagraphRange& range : *got) {
      shares.emplace_back(range.element, range.start, range.end, range.text.text);
    }
    EXPECT_EQ(shares, *c.expected);
  }
}

TEST(OutlineDocument, RangeCrossesStructure) {
  Ids ids;
  std::vector<std::vector<PageParagraph>> row;
  std::vector<PageParagraph> cell;
  cell.push_back(text_paragraph(ids, "c1"));
  cell.push_back(text_paragraph(ids, "c2"));
  row.push_back(std::move(cell));
  row.push_back(one(text_paragraph(ids, "d")));
  std::vector<std::vector<std::vector<PageParagraph>>> rows;
  rows.push_back(std::move(row));
  std::vector<PageParagraph> list;
  list.push_back(text_paragraph(ids, "p0"));
  list.push_back(text_paragraph(ids, "p1"));
  list.push_back(table_paragraph(ids, std::move(rows)));
  list.push_back(text_paragraph(ids, "p5"));
  const OutlineDocument document = built(std::move(list));
  struct Case {
    std::uint64_t start, end;
    EditResult<bool> crosses;
  };
  const std::vector<Case> cases = {
      {0, 1, false},  // two top-level paragraphs
      {2, 3, false},  // inside one cell
      {3, 4, true},   // from one cell into the next
      {1, 2, true},   // from the top level into a cell
      {0, 5, true},   // across the whole table
      {0, 6, std::unexpected(EditError::InvalidRange)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(range_crosses_structure(document, {{c.start, 0}, {c.end, 0}}), c.crosses) << c.start << ".." << c.end;
  }
}

TEST(OutlineDocument, ElementAfterSplice) {
  Ids ids;
  std::vector<PageParagraph> list;
  list.push_back(text_paragraph(ids, "a"));
  list.push_back(text_paragraph(ids, "b"));
  list.push_back(one_cell_table(ids, one(text_paragraph(ids, "cell"))));
  list.push_back(text_paragraph(ids, "c"));
  const ExGuid cell = cell_id(list[2], 0, 0);
  const OutlineDocument document = built(std::move(list));

  // "b" replaced by two paragraphs.
  DocumentSplice top{{}, container::Top{}, 1, 2, {}};
  top.paragraphs.push_back(text_paragraph(ids, "b1"));
  top.paragraphs.push_back(text_paragraph(ids, "b2"));
  // One more paragraph in the cell, before its first.
  DocumentSplice inside{{}, container::Cell{cell}, 0, 0, {}};
  inside.paragraphs.push_back(text_paragraph(ids, "new"));

  const auto describe = [&](const DocumentSplice& splice, std::uint64_t element) -> std::string {
    auto found = element_after_splice(document, splice, element);
    if (!found) return "<none>";
    if (const auto* fresh = std::get_if<spliced_element::New>(&*found)) return "new " + leaf_text(*fresh->paragraph).text;
    const auto& existing = std::get<spliced_element::Existing>(*found);
    return leaf_text(*existing.element.paragraph).text + "@" + std::to_string(existing.index);
  };
  EXPECT_EQ(describe(top, 0), "a@0");
  EXPECT_EQ(describe(top, 1), "new b1");
  EXPECT_EQ(describe(top, 2), "new b2");
  EXPECT_EQ(describe(top, 3), "cell@2");
  EXPECT_EQ(describe(top, 4), "c@3");
  EXPECT_EQ(describe(top, 5), "<none>");
  EXPECT_EQ(describe(inside, 1), "b@1");
  EXPECT_EQ(describe(inside, 2), "new new");
  EXPECT_EQ(describe(inside, 3), "cell@2");
  EXPECT_EQ(describe(inside, 4), "c@3");
}

// A walk with a pending splice sees the document as if it were applied, positions counted through it.
TEST(OutlineDocument, WalkThroughAPendingSplice) {
  Ids ids;
  std::vector<PageParagraph> list;
  list.push_back(text_paragraph(ids, "a"));
  list.push_back(text_paragraph(ids, "b"));
  list.push_back(one_cell_table(ids, std::vector<PageParagraph>{text_paragraph(ids, "c1"), text_paragraph(ids, "c2")}));
  const ExGuid cell = cell_id(list[2], 0, 0);
  const OutlineDocument document = built(std::move(list));
  const auto walked = [&](const DocumentSplice& splice) {
    std::vector<std::string> out;
    ElementWalk walk = outline_elements(document, &splice);
    while (auto element = next_element(walk)) {
      const onestore::TextObject* text = text_object(*element->paragraph);
      out.push_back((text ? text->text.text : std::string("<table>")) + "@" + std::to_string(element->position));
    }
    return out;
  };
  DocumentSplice top{one(text_paragraph(ids, "new")), container::Top{}, 0, 1, {}};
  EXPECT_EQ(walked(top), (std::vector<std::string>{"new@0", "b@1", "<table>@2", "c1@0", "c2@1"}));
  DocumentSplice inside{{}, container::Cell{cell}, 1, 1, {}};
  inside.paragraphs.push_back(text_paragraph(ids, "x"));
  inside.paragraphs.push_back(text_paragraph(ids, "y"));
  EXPECT_EQ(walked(inside), (std::vector<std::string>{"a@0", "b@1", "<table>@2", "c1@0", "x@1", "y@2", "c2@3"}));
}

TEST(OutlineDocument, FromTexts) {
  std::vector<FormattedText> texts;
  texts.push_back(plain("one"));
  texts.push_back(pieces({{"two", bold()}}));
  auto document = document_from_texts(std::move(texts));
  ASSERT_TRUE(document.has_value());
  EXPECT_EQ(leaf_texts(*document), (std::vector<std::string>{"one", "two"}));
  const PageParagraph& p = document->paragraphs[1];
  EXPECT_EQ(p.level, 1u);
  EXPECT_FALSE(p.parent.has_value());
  EXPECT_EQ(p.format, Format{});
  EXPECT_NE(p.id, content_id(p));
  EXPECT_NE(p.id, document->paragraphs[0].id);
  EXPECT_EQ(leaf_text(p).spans.front().format, bold());
  EXPECT_EQ(document_from_texts({}).error(), EditError::InvalidRange) << "a document holds a paragraph";
  auto none = paragraphs_from_texts({});
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty()) << "no texts are no paragraphs";
}

}  // namespace document_test
}  // namespace
