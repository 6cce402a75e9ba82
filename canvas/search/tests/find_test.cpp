#include "canvas/search/find.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "canvas/editor/tests/editor_fixture.hpp"
#include "canvas/search/matching.hpp"
#include "canvas/search/tests/search_fixture.hpp"

namespace {
namespace find_test {

using canvas::FoundRange;
using canvas::SearchTextError;
using canvas::SkippedParagraph;
using canvas::testing::hidden;
using canvas::testing::plain_text;

canvas::PageFindings find(const canvas::PageEditor& editor, const std::string& query) {
  return canvas::find_in_page(editor, canvas::search_terms(query));
}

// A paragraph of several runs is searched as its whole visible text, so a match may run over run
// boundaries (and hidden runs, which it then covers), and its ends are UTF-16 offsets of the stored text.
TEST(FindInPage, RangesOfOneParagraphAcrossItsRuns) {
  const onestore::Format bold = canvas::testing::bold();
  struct Case {
    std::string name;
    canvas::FormattedText text;
    std::string query;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;
  };
  const Case cases[] = {
      {"across runs",
       canvas::testing::pieces({{"Le Caf", {}}, {"\u00E9 Noi", bold}, {"r ouvre \u00E0 l\u2019aube", {}}}),
       "\"cafe noir\" l'aube",
       {{3, 12}, {21, 27}}},
      {"over a hidden run", canvas::testing::pieces({{"a", {}}, {"zz", hidden()}, {"b", {}}}), "ab", {{0, 4}}},
      {"inside a hidden run", canvas::testing::pieces({{"a", {}}, {"zz", hidden()}, {"b", {}}}), "zz", {}},
      {"part of a folded character", plain_text("Stra\u00DFe"), "stras", {{0, 5}}},
      {"both letters of its fold", plain_text("Stra\u00DFe"), "ss", {{4, 5}}},
      {"after a surrogate pair", plain_text("\U0001F600 word Word"), "word", {{3, 7}, {8, 12}}},
      {"merged", plain_text("abcabc"), "abc bca", {{0, 6}}},
      {"none", plain_text("nothing here"), "absent", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    canvas::testing::Ids ids;
    onestore::Outline outline =
        canvas::testing::body_outline(ids, canvas::testing::one(canvas::testing::text_paragraph(ids, c.text)));
    const canvas::PageEditor editor = canvas::testing::opened(canvas::testing::page_of({outline}));
    std::vector<FoundRange> expected;
    for (const auto& [start, end] : c.ranges) expected.push_back({outline.id, 0, start, 0, end, 0});
    const canvas::PageFindings found = find(editor, c.query);
    EXPECT_EQ(found.ranges, expected);
    EXPECT_TRUE(found.skipped.empty());
  }
}

TEST(FindInPage, OutlinesInReadingOrderParagraphsInDocumentOrder) {
  canvas::testing::Ids ids;
  auto cell = [&](std::string text) { return canvas::testing::one(canvas::testing::text_paragraph(ids, text)); };
  std::vector<canvas::PageParagraph> with_table = canvas::testing::text_paragraphs(ids, {"cat one", "no"});
  with_table.push_back(
      canvas::testing::table_paragraph(ids, {{cell("cat cell"), cell("x")}, {cell("y"), cell("cat")}}));
  with_table.push_back(canvas::testing::text_paragraph(ids, "last cat"));
  const onestore::Outline lower = canvas::testing::body_outline(ids, std::move(with_table), 36.0f, 400.0f);
  const onestore::Outline upper = canvas::testing::text_outline(ids, {"upper cat"}, 300.0f, 100.0f);
  const onestore::Outline left = canvas::testing::text_outline(ids, {"left cat"}, 20.0f, 100.0f);
  onestore::Outline unplaced = canvas::testing::text_outline(ids, {"cat unplaced"});
  unplaced.layout.x.reset();
  unplaced.layout.y.reset();
  const canvas::PageEditor editor = canvas::testing::opened(canvas::testing::page_of({lower, upper, left, unplaced}));
  const canvas::PageFindings found = find(editor, "CAT");
  EXPECT_EQ(found.ranges, (std::vector<FoundRange>{
                              {unplaced.id, 0, 0, 0, 3, 0},
                              {left.id, 0, 5, 0, 8, 0},
                              {upper.id, 0, 6, 0, 9, 0},
                              {lower.id, 0, 0, 0, 3, 0},
                              {lower.id, 2, 0, 2, 3, 0},
                              {lower.id, 5, 0, 5, 3, 0},
                              {lower.id, 6, 5, 6, 8, 0},
                          }));
}

// Outlines compare in IEEE total order, -0 before +0; at one place they keep the editor's order.
TEST(FindInPage, EqualPlacesKeepTheEditorsOrder) {
  canvas::testing::Ids ids;
  const onestore::Outline plus = canvas::testing::text_outline(ids, {"word"}, 10.0f, 0.0f);
  const onestore::Outline minus = canvas::testing::text_outline(ids, {"word"}, 10.0f, -0.0f);
  const onestore::Outline again = canvas::testing::text_outline(ids, {"word"}, 10.0f, 0.0f);
  const canvas::PageEditor editor = canvas::testing::opened(canvas::testing::page_of({plus, minus, again}));
  std::vector<canvas::ExGuid> order;
  for (const FoundRange& range : find(editor, "word").ranges) order.push_back(range.outline);
  EXPECT_EQ(order, (std::vector<canvas::ExGuid>{minus.id, plus.id, again.id}));
}

TEST(FindInPage, NothingForNoTerms) {
  canvas::testing::Ids ids;
  const canvas::PageEditor editor =
      canvas::testing::opened(canvas::testing::page_of({canvas::testing::text_outline(ids, {"a b c", "words"})}));
  EXPECT_TRUE(find(editor, "").ranges.empty());
  EXPECT_TRUE(find(editor, " \" \" ").ranges.empty());
  EXPECT_TRUE(find(canvas::PageEditor{}, "words").ranges.empty());
}

// Paragraphs hidden under a collapsed one have no layout: they are not searched, and still counted.
TEST(FindInPage, ParagraphsWithoutLayoutCountedNotSearched) {
  canvas::testing::Ids ids;
  canvas::PageParagraph top = canvas::testing::text_paragraph(ids, "word top");
  top.collapsed = true;
  canvas::PageParagraph child = canvas::testing::text_paragraph(ids, "word child", 2, top.id);
  std::vector<canvas::PageParagraph> paragraphs;
  paragraphs.push_back(std::move(top));
  paragraphs.push_back(std::move(child));
  paragraphs.push_back(canvas::testing::text_paragraph(ids, "after word"));
  const onestore::Outline outline = canvas::testing::body_outline(ids, std::move(paragraphs));
  const canvas::PageEditor editor = canvas::testing::opened(canvas::testing::page_of({outline}));
  ASSERT_EQ(editor.outlines.size(), 1u);
  ASSERT_EQ(editor.outlines[0].layout.paragraphs.size(), 2u);
  EXPECT_EQ(find(editor, "word").ranges,
            (std::vector<FoundRange>{{outline.id, 0, 0, 0, 4, 0}, {outline.id, 2, 6, 2, 10, 0}}));
}

// A page model from another program's file may break the editor's own rules: a paragraph whose runs run
// backwards, or an outline whose index names another paragraph than its walk, is left out and named,
// and the search goes on through the rest of the page.
TEST(FindInPage, BrokenParagraphsSkippedTheSearchGoesOn) {
  canvas::testing::Ids ids;
  const onestore::Outline first =
      canvas::testing::text_outline(ids, {"word one", "word two", "word three"}, 36.0f, 10.0f);
  const onestore::Outline second = canvas::testing::text_outline(ids, {"a word", "word b"}, 36.0f, 200.0f);
  const onestore::Outline third = canvas::testing::text_outline(ids, {"word again"}, 36.0f, 300.0f);
  canvas::PageEditor editor = canvas::testing::opened(canvas::testing::page_of({first, second, third}));
  ASSERT_EQ(editor.outlines.size(), 3u);
  // The first outline's index says its second paragraph holds no text: index 1 names the third.
  editor.outlines[0].document.leaf_starts = {0, 1, 1, 2};
  // The second outline's first paragraph has its runs out of order.
  std::get<onestore::TextObject>(editor.outlines[1].document.paragraphs[0].content).text.spans = {
      {4, {}},
      {2, {}},
      {6, {}}};

  const canvas::PageFindings found = find(editor, "word");
  EXPECT_EQ(found.ranges, (std::vector<FoundRange>{
                              {first.id, 0, 0, 0, 4, 0},
                              {second.id, 1, 0, 1, 4, 0},
                              {third.id, 0, 0, 0, 4, 0},
                          }));
  EXPECT_EQ(found.skipped, (std::vector<SkippedParagraph>{
                               {first.paragraphs[1].id, SearchTextError::NotAParagraph},
                               {first.paragraphs[2].id, SearchTextError::NotAParagraph},
                               {second.paragraphs[0].id, SearchTextError::RunsOutOfOrder},
                           }));
}

TEST(ParagraphSelection, WholeTextOfTheParagraph) {
  canvas::testing::Ids ids;
  auto cell = [&](std::string text) { return canvas::testing::one(canvas::testing::text_paragraph(ids, text)); };
  std::vector<canvas::PageParagraph> first = canvas::testing::text_paragraphs(ids, {"one", "two"});
  first.push_back(canvas::testing::table_paragraph(ids, {{cell("cell"), cell("caf\u00E9 \U0001F600")}}));
  const canvas::ExGuid emoji_cell = std::get<onestore::Table>(first.back().content).rows[0].cells[1].paragraphs[0].id;
  onestore::Outline one = canvas::testing::body_outline(ids, std::move(first));
  onestore::Outline two = canvas::testing::text_outline(ids, {"alpha", "beta"}, 36.0f, 300.0f);
  const canvas::ExGuid beta = two.paragraphs[1].id;
  const canvas::PageEditor editor = canvas::testing::opened(canvas::testing::page_of({one, two}));

  const auto in_table = canvas::paragraph_selection(editor, emoji_cell);
  ASSERT_TRUE(in_table);
  EXPECT_EQ(in_table->outline, one.id);
  EXPECT_EQ(in_table->selection, (canvas::OutlineSelection{3, 0, 3, 7}));

  const auto second = canvas::paragraph_selection(editor, beta);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->outline, two.id);
  EXPECT_EQ(second->selection, (canvas::OutlineSelection{1, 0, 1, 4}));

  EXPECT_FALSE(canvas::paragraph_selection(editor, ids.next()));
  EXPECT_FALSE(canvas::paragraph_selection(editor, one.id));
}

}  // namespace find_test
}  // namespace
