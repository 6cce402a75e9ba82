#include "canvas/document/queries.hpp"

#include <gtest/gtest.h>

#include "canvas/document/tests/fixture.hpp"

namespace {
namespace queries_test {

using namespace canvas;
using namespace canvas::testing;

TEST(DocumentQueries, CellsAndTablesInWalkOrder) {
  Ids ids;
  std::vector<PageParagraph> paragraphs;
  paragraphs.push_back(text_paragraph(ids, "top"));
  paragraphs.push_back(table_paragraph(ids, {{{text_paragraph(ids, "a"), text_paragraph(ids, "b"),
                                              text_paragraph(ids, "c")}}}));
  const ExGuid cell = cell_id(paragraphs[1], 0, 0);
  const ExGuid table = table_in(paragraphs[1]).id;
  const OutlineDocument document = built(paragraphs);
  {
    ElementWalk walk = outline_elements(document);
    EXPECT_EQ(cells_holding_elements(walk), (std::vector<ExGuid>{cell, cell, cell}));
  }
  {
    ElementWalk walk = outline_elements(document);
    EXPECT_EQ(table_ids(walk), std::vector<ExGuid>{table});
  }
  {
    ElementWalk walk = outline_elements(document);
    EXPECT_EQ(table_column_counts(walk), (std::vector<std::pair<ExGuid, std::uint64_t>>{{table, 1}}));
  }
  {
    ElementWalk walk = outline_elements(document);
    EXPECT_EQ(text_paragraph_count(walk, 10), 14u);
  }
  {
    const ExGuid b = table_in(document.paragraphs[1]).rows[0].cells[0].paragraphs[1].id;
    ElementWalk walk = outline_elements(document);
    EXPECT_EQ(element_ids_in_foreign_cells(walk, {document.paragraphs[0].id, b}, {}), std::vector<ExGuid>{b});
  }
  EXPECT_TRUE(same_cell(document, 0, std::nullopt));
  EXPECT_TRUE(same_cell(document, 2, cell));
  EXPECT_FALSE(same_cell(document, 2, std::nullopt));
  EXPECT_FALSE(same_cell(document, 9, std::nullopt));
  EXPECT_TRUE(table_touches_set(table_in(document.paragraphs[1]).rows, {cell}));
  EXPECT_FALSE(table_touches_set(table_in(document.paragraphs[1]).rows, {table}));
  ElementWalk none = paragraph_elements(std::span<const PageParagraph>(paragraphs).first(1));
  EXPECT_TRUE(cells_holding_elements(none).empty());
}

TEST(DocumentQueries, ChangedTextObjects) {
  Ids ids;
  PageParagraph same = text_paragraph(ids, "same");
  PageParagraph renewed = text_paragraph(ids, "renewed");
  PageParagraph picture = picture_paragraph(ids);
  const std::vector<PageParagraph> list = {same, renewed, picture};
  const std::map<ExGuid, std::optional<ExGuid>> before = {
      {same.id, text_object(same)->id}, {renewed.id, ids.next()}, {picture.id, ids.next()}};
  std::set<ExGuid> changed;
  ElementWalk walk = paragraph_elements(list);
  EXPECT_EQ(changed_text_objects(walk, before, changed), std::vector<ExGuid>{text_object(renewed)->id});
  EXPECT_EQ(changed, (std::set<ExGuid>{renewed.id, picture.id}));
}

TEST(DocumentQueries, CommonSuffix) {
  const struct {
    const char* a;
    const char* b;
    std::uint32_t prefix;
    CommonSuffix suffix;
  } cases[] = {
      {"abXdef", "abdef", 2, {3, false}},
      {"aa", "aaa", 2, {0, true}},
      {"", "", 0, {0, false}},
      {"x\xF0\x9F\x98\x80", "y\xF0\x9F\x98\x80", 0, {2, false}},
  };
  for (const auto& c : cases) EXPECT_EQ(common_suffix_utf16(c.a, c.b, c.prefix), c.suffix) << c.a;
}

TEST(DocumentQueries, RunsAndPieces) {
  Ids ids;
  const std::vector<PageParagraph> a = {text_paragraph(ids, "1"), text_paragraph(ids, "2")};
  const std::vector<PageParagraph> b = {text_paragraph(ids, "3")};
  const ParagraphRun run = {a, b, {}};
  EXPECT_EQ(paragraph_ids_in_run(run, 1, 2), (std::vector<ExGuid>{a[1].id, b[0].id}));
  EXPECT_EQ(paragraph_ids_of_two_runs(a, b), (std::vector<ExGuid>{a[0].id, a[1].id, b[0].id}));
  const auto pieces = split_formatted_text("one\ntwo\n", U'\n', bold());
  ASSERT_EQ(pieces.size(), 3u);
  EXPECT_EQ(pieces[1].text, "two");
  EXPECT_EQ(pieces[2].text, "");
  EXPECT_EQ(pieces[0].spans[0].format, bold());
  onestore::Outline outline;
  outline.paragraphs = a;
  const auto texts = document_text_pieces(std::vector<onestore::Outline>{outline});
  EXPECT_EQ(texts, (std::vector<OwnedTextPiece>{{text_object(a[0])->id, "1"}, {text_object(a[1])->id, "2"}}));
  EXPECT_EQ(present_identities(std::vector<std::optional<ExGuid>>{std::nullopt, a[0].id}), std::vector<ExGuid>{a[0].id});
}

}  // namespace queries_test
}  // namespace
