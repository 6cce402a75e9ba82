// The units around an element, innermost first; the first candidate that really grows a selection; the
// equations a selection's ends touch; the next finding after the caret.
#include "canvas/editor/widening.hpp"

#include <gtest/gtest.h>

#include "canvas/editor/tests/editor_fixture.hpp"

namespace {
namespace widening_test {

using namespace canvas;
using namespace canvas::testing;

PageParagraph child_of(Ids& ids, const PageParagraph& parent, std::string text) {
  return text_paragraph(ids, std::move(text), parent.level + 1, parent.id);
}

// An outline of the paragraphs as the editor holds it: the document and its layout.
EditableOutline editable(std::vector<PageParagraph> paragraphs) {
  EditableOutline out;
  out.layout = laid_out(outline_of(paragraphs));
  out.document = built(std::move(paragraphs));
  return out;
}

// before; a 2 × 2 table of a, b / c, d; after: elements 0 to 5.
std::vector<PageParagraph> table_between(Ids& ids) {
  std::vector<PageParagraph> out;
  out.push_back(text_paragraph(ids, "before"));
  out.push_back(table_paragraph(ids, {{one(text_paragraph(ids, "a")), one(text_paragraph(ids, "b"))},
                                      {one(text_paragraph(ids, "c")), one(text_paragraph(ids, "d"))}}));
  out.push_back(text_paragraph(ids, "after"));
  return out;
}

// A 1 × 2 table whose first cell holds a 2 × 1 table of x / y and whose second holds z: elements 0 to 2.
std::vector<PageParagraph> nested_tables(Ids& ids) {
  PageParagraph inner = table_paragraph(ids, {{one(text_paragraph(ids, "x"))}, {one(text_paragraph(ids, "y"))}});
  return one(table_paragraph(ids, {{one(std::move(inner)), one(text_paragraph(ids, "z"))}}));
}

// A parent with a child, then a paragraph of its own; a cell holding a parent with a child.
std::vector<PageParagraph> families(Ids& ids) {
  std::vector<PageParagraph> out;
  out.push_back(text_paragraph(ids, "one"));
  out.push_back(text_paragraph(ids, "parent"));
  out.push_back(child_of(ids, out.back(), "child"));
  out.push_back(text_paragraph(ids, "after"));
  std::vector<PageParagraph> cell;
  cell.push_back(text_paragraph(ids, "cell parent"));
  cell.push_back(child_of(ids, cell.back(), "cell child"));
  out.push_back(table_paragraph(ids, {{std::move(cell)}}));
  return out;
}

TEST(EnclosingRanges, RunFromTheInnermostUnitOutward) {
  Ids ids;
  const std::vector<PageParagraph> tables = table_between(ids);
  const std::vector<PageParagraph> nested = nested_tables(ids);
  const std::vector<PageParagraph> family = families(ids);
  struct Case {
    const char* name;
    const std::vector<PageParagraph>* list;
    std::uint64_t first;
    std::uint64_t target;
    std::vector<ElementRange> ranges;
  };
  const Case cases[] = {
      {"a paragraph without children outside tables", &family, 0, 0, {}},
      {"a parent: its subtree", &family, 0, 1, {{1, 3}}},
      {"a child without children of its own", &family, 0, 2, {}},
      {"a cell of the second row", &tables, 0, 3, {{3, 4}, {3, 5}, {1, 5}}},
      {"a cell of the first row", &tables, 0, 2, {{2, 3}, {1, 3}, {1, 5}}},
      {"the paragraph after the table", &tables, 0, 5, {}},
      {"a cell of a table in a cell", &nested, 0, 1, {{1, 2}, {1, 2}, {0, 2}, {0, 2}, {0, 3}, {0, 3}}},
      {"the outer table's second cell", &nested, 0, 2, {{2, 3}, {0, 3}, {0, 3}}},
      {"a parent in a cell: subtree, cell, row, table", &family, 0, 4, {{4, 6}, {4, 6}, {4, 6}, {4, 6}}},
      {"counted from the list's first element", &tables, 10, 13, {{13, 14}, {13, 15}, {11, 15}}},
      {"a target before the list", &tables, 10, 2, {}},
  };
  for (const Case& c : cases) {
    std::vector<ElementRange> out;
    enclosing_ranges(*c.list, c.first, c.target, out);
    EXPECT_EQ(out, c.ranges) << c.name;
  }
  std::vector<ElementRange> out;
  enclosing_ranges({}, 0, 0, out);
  EXPECT_TRUE(out.empty());
}

TEST(LargerSelection, TakesTheFirstCandidateThatStrictlyContains) {
  Ids ids;
  const EditableOutline outline = editable(table_between(ids));
  std::vector<ElementRange> ranges;
  enclosing_ranges(outline.document.paragraphs, 0, 3, ranges);
  const TextRange caret{{3, 0}, {3, 0}};
  const TextRange cell{{3, 0}, {3, 1}};
  const TextRange row{{3, 0}, {4, 1}};
  const TextRange table{{1, 0}, {4, 1}};
  const TextRange everything{{0, 0}, {5, 5}};
  struct Case {
    const char* name;
    TextRange selection;
    std::optional<TextRange> first;
    std::optional<TextRange> last;
    std::optional<TextRange> expected;
  };
  const Case cases[] = {
      {"a caret: the first candidate", caret, TextRange{{3, 0}, {3, 1}}, everything, TextRange{{3, 0}, {3, 1}}},
      {"a whole cell: the row", cell, std::nullopt, everything, row},
      {"a whole cell, given as the first candidate too", cell, cell, everything, row},
      {"a whole row: the table", row, std::nullopt, everything, table},
      {"the whole table: the last candidate", table, std::nullopt, everything, everything},
      {"nothing larger", everything, std::nullopt, everything, std::nullopt},
      {"a last candidate that does not contain", table, std::nullopt, cell, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(larger_selection(c.selection, c.first, ranges, c.last, outline), c.expected) << c.name;
  }
}

TEST(FirstContainingRange, EndsAtTheLastLaidOutLeaf) {
  Ids ids;
  std::vector<PageParagraph> paragraphs;
  paragraphs.push_back(text_paragraph(ids, "alpha"));
  paragraphs.back().collapsed = true;
  paragraphs.push_back(child_of(ids, paragraphs.back(), "hidden"));
  paragraphs.push_back(text_paragraph(ids, "gamma"));
  const EditableOutline outline = editable(std::move(paragraphs));
  ASSERT_EQ(outline.layout.paragraphs.size(), 2u);
  const std::vector<ElementRange> ranges{{0, 2}};
  EXPECT_EQ(first_containing_range(ranges, {{0, 0}, {0, 0}}, outline), (TextRange{{0, 0}, {0, 5}}));
  // The same range cut back is the selection itself, so nothing is larger.
  EXPECT_EQ(first_containing_range(ranges, {{0, 0}, {0, 5}}, outline), std::nullopt);
  // A range of leaves none of which is laid out gives no candidate.
  const std::vector<ElementRange> hidden{{1, 2}, {0, 3}};
  EXPECT_EQ(first_containing_range(hidden, {{0, 1}, {0, 2}}, outline), (TextRange{{0, 0}, {2, 5}}));
}

TEST(EquationRanges, StretchOverEveryEquationAnEndTouches) {
  Ids ids;
  Format math;
  math.math = true;
  Format bold_math = math;
  bold_math.bold = true;
  // "a+" then the equation "x2" (UTF-16 2 to 4) then " end"; then "é" and an equation of two runs at 1 to 5.
  std::vector<PageParagraph> paragraphs;
  paragraphs.push_back(text_paragraph(ids, pieces({{"a+", Format{}}, {"x2", math}, {" end", Format{}}})));
  paragraphs.push_back(text_paragraph(ids, pieces({{"\xC3\xA9", Format{}}, {"yy", bold_math}, {"zz", math}})));
  const OutlineDocument document = built(std::move(paragraphs));
  struct Case {
    const char* name;
    TextRange range;
    TextRange widened;
  };
  const Case cases[] = {
      {"outside any equation", {{0, 0}, {0, 1}}, {{0, 0}, {0, 1}}},
      {"a caret inside", {{0, 3}, {0, 3}}, {{0, 2}, {0, 4}}},
      {"a caret at its start", {{0, 2}, {0, 2}}, {{0, 2}, {0, 4}}},
      {"a start at its end", {{0, 4}, {0, 6}}, {{0, 2}, {0, 6}}},
      {"an end inside", {{0, 1}, {0, 3}}, {{0, 1}, {0, 4}}},
      {"an equation of two runs, across paragraphs", {{0, 5}, {1, 3}}, {{0, 5}, {1, 5}}},
  };
  for (const Case& c : cases) EXPECT_EQ(equation_ranges(document, c.range), c.widened) << c.name;
  EXPECT_EQ(equation_ranges(document, {{0, 0}, {2, 0}}), std::unexpected(EditError::InvalidRange));
}

TEST(NextFindingAfter, KeepsWhatLiesAtOrAfterTheCaret) {
  Ids ids;
  // Element 1 is "üxyz abc": ü takes two bytes and one UTF-16 unit, so byte 5 is offset 4.
  const OutlineDocument document =
      built(text_paragraphs(ids, {"first paragraph", "\xC3\xBCxyz abc", "third paragraph"}));
  const auto finding = [&](std::uint64_t outline, std::uint64_t element, std::uint64_t start, std::uint64_t end) {
    return Finding{outline, &document, element, start, end, 0};
  };
  struct Case {
    const char* name;
    Finding finding;
    FindingCaret caret;
    bool kept;
  };
  const FindingCaret caret{1, 1, 3};
  const Case cases[] = {
      {"an earlier outline", finding(0, 2, 0, 5), caret, false},
      {"a later outline", finding(2, 0, 0, 5), caret, true},
      {"an earlier element", finding(1, 0, 0, 5), caret, false},
      {"a later element", finding(1, 2, 0, 5), caret, true},
      {"holding the caret", finding(1, 1, 0, 5), caret, true},
      {"ending exactly at the caret", finding(1, 1, 0, 4), caret, false},
      {"starting at the caret", finding(1, 1, 4, 5), caret, true},
      {"after the caret", finding(1, 1, 6, 9), caret, true},
      {"offsets that split a character", finding(1, 1, 1, 9), caret, false},
      {"a missing leaf after the caret's", finding(1, 9, 0, 1), caret, true},
      {"a leaf before the caret's missing one", finding(1, 0, 0, 1), FindingCaret{1, 9, 0}, false},
      {"the caret's missing leaf, caret at 0", finding(1, 9, 0, 1), FindingCaret{1, 9, 0}, true},
      {"the caret's missing leaf, caret past 0", finding(1, 9, 0, 1), FindingCaret{1, 9, 2}, false},
  };
  for (const Case& c : cases) {
    FindingSearch search{std::nullopt, c.caret};
    const auto next = next_finding_after(c.finding, search);
    EXPECT_EQ(next.has_value(), c.kept) << c.name;
    if (next) {
      EXPECT_EQ(*next, c.finding) << c.name;
    }
    EXPECT_EQ(search.first, c.finding) << c.name;
  }
}

TEST(NextFindingAfter, RemembersTheFirstFindingForTheWrapAround) {
  Ids ids;
  const OutlineDocument document = built(text_paragraphs(ids, {"one", "two"}));
  FindingSearch search;
  const Finding first{0, &document, 0, 0, 3, 1};
  const Finding second{0, &document, 1, 0, 3, 1};
  EXPECT_EQ(next_finding_after(first, search), first);  // without a caret every finding counts
  search.caret = FindingCaret{0, 1, 3};
  EXPECT_EQ(next_finding_after(second, search), std::nullopt);
  EXPECT_EQ(search.first, first);
}

}  // namespace widening_test
}  // namespace
