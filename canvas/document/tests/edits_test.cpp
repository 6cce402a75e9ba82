#include "canvas/document/edits.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "canvas/document/splice.hpp"
#include "canvas/document/tests/fixture.hpp"

namespace {
namespace edits_test {

using namespace canvas;
using namespace canvas::testing;

constexpr const char* kObject = "\xEF\xBF\xBC";  // U+FFFC

std::vector<PageParagraph> list_of(Ids& ids, std::initializer_list<const char*> texts) {
  std::vector<PageParagraph> list;
  for (const char* t : texts) list.push_back(text_paragraph(ids, t));
  return list;
}

std::vector<FormattedText> texts_of(std::initializer_list<const char*> texts) {
  std::vector<FormattedText> out;
  for (const char* t : texts) out.push_back(plain(t));
  return out;
}

// The splice applied to a copy; the copy, and the inverse checked to restore the document.
OutlineDocument applied(const OutlineDocument& document, DocumentSplice splice) {
  OutlineDocument changed = document;
  auto inverse = apply_document_ops(changed, std::move(splice));
  if (!inverse) {
    ADD_FAILURE() << "the splice is refused: " << onestore::message(inverse.error());
    return document;
  }
  expect_current_indexes(changed);
  OutlineDocument undone = changed;
  EXPECT_TRUE(apply_document_ops(undone, std::move(*inverse)).has_value());
  EXPECT_EQ(undone, document);
  return changed;
}

OutlineDocument replaced(const OutlineDocument& document, TextRange range, std::vector<FormattedText> texts) {
  auto splice = replace_in_document(document, range, std::move(texts), Format{});
  if (!splice) {
    ADD_FAILURE() << "the replacement is refused: " << onestore::message(splice.error());
    return document;
  }
  return applied(document, std::move(*splice));
}

TEST(ReplaceText, TypingIntoAnEmptyParagraph) {
  Ids ids;
  const OutlineDocument document = built(list_of(ids, {""}));
  auto splice = replace_in_document(document, {{0, 0}, {0, 0}}, texts_of({"x"}), Format{});
  ASSERT_TRUE(splice.has_value());
  EXPECT_EQ(splice->start, 0u);
  EXPECT_EQ(splice->end, 1u);
  ASSERT_EQ(splice->paragraphs.size(), 1u);
  EXPECT_EQ(splice->paragraphs[0].id, document.paragraphs[0].id);
  OutlineDocument changed = document;
  auto inverse = apply_document_ops(changed, std::move(*splice));
  ASSERT_TRUE(inverse.has_value());
  EXPECT_EQ(text_at(changed, 0), "x");
  EXPECT_EQ(leaf_text(inverse->paragraphs[0]).text, "");
}

TEST(ReplaceText, AcrossParagraphsTheChildrenOfTheLastMoveUnderTheFirst) {
  Ids ids;
  std::vector<PageParagraph> list = list_of(ids, {"p0", "abcd", "efgh", "ijkl"});
  list.push_back(text_paragraph(ids, "kid", 2, list[3].id));
  list.push_back(text_paragraph(ids, "p5"));
  const ExGuid second = list[1].id;
  const OutlineDocument document = built(std::move(list));
  const OutlineDocument changed = replaced(document, {{1, 2}, {3, 2}}, texts_of({"X"}));
  EXPECT_EQ(leaf_texts(changed), (std::vector<std::string>{"p0", "abXkl", "kid", "p5"}));
  EXPECT_EQ(changed.paragraphs[1].id, second);
  EXPECT_EQ(changed.paragraphs[2].parent, second);
  EXPECT_EQ(changed.paragraphs[2].level, 2u);
}

TEST(ReplaceText, ALineBreakMakesAParagraphLikeTheFirst) {
  Ids ids;
  std::vector<PageParagraph> list;
  list.push_back(text_paragraph(ids, "hello"));
  PageParagraph& s = list.back();
  s.collapsed = true;
  s.format.alignment = 1;
  s.style = ids.next();
  s.lists = {ids.next()};
  s.tags.push_back(onestore::Tag{});
  s.media.time_ms = 5;
  list.push_back(text_paragraph(ids, "kid", 2, s.id));
  const PageParagraph first = list[0];
  const OutlineDocument document = built(std::move(list));
  const OutlineDocument changed = replaced(document, {{0, 2}, {0, 2}}, texts_of({"", ""}));
  EXPECT_EQ(leaf_texts(changed), (std::vector<std::string>{"he", "llo", "kid"}));
  const PageParagraph& head = changed.paragraphs[0];
  const PageParagraph& fresh = changed.paragraphs[1];
  EXPECT_EQ(head.id, first.id);
  EXPECT_FALSE(head.collapsed);
  EXPECT_NE(fresh.id, first.id);
  EXPECT_TRUE(fresh.collapsed);
  EXPECT_EQ(fresh.format, first.format);
  EXPECT_EQ(fresh.style, first.style);
  EXPECT_EQ(fresh.lists, first.lists);
  EXPECT_EQ(fresh.level, 1u);
  EXPECT_FALSE(fresh.parent.has_value());
  EXPECT_TRUE(fresh.tags.empty());
  EXPECT_EQ(fresh.media, onestore::MediaIndex{});
  EXPECT_EQ(changed.paragraphs[2].parent, fresh.id);
}

TEST(ReplaceText, RangesOverMultiByteText) {
  Ids ids;
  const OutlineDocument document = built(list_of(ids, {"a\xF0\x9F\x98\x80" "b"}));
  EXPECT_EQ(leaf_texts(replaced(document, {{0, 1}, {0, 3}}, texts_of({"\xC3\xA9"}))),
            (std::vector<std::string>{"a\xC3\xA9" "b"}));
  EXPECT_EQ(replace_in_document(document, {{0, 2}, {0, 3}}, texts_of({"x"}), Format{}).error(), EditError::InvalidRange);
  EXPECT_EQ(replace_in_document(document, {{0, 3}, {0, 1}}, texts_of({"x"}), Format{}).error(), EditError::InvalidRange);
  EXPECT_EQ(replace_in_document(document, {{0, 1}, {0, 1}}, {}, Format{}).error(), EditError::InvalidRange);
}

struct BreakCase {
  const char* name;
  std::uint32_t offset;
  bool accepted;
};

// A line break is refused inside link text and beside or before an object placeholder.
TEST(ReplaceText, LineBreaksRespectLinksAndObjects) {
  Format field;
  field.hidden = true;
  field.hyperlink = true;
  Format label;
  label.hyperlink = true;
  // "go " (0..3), the field (3..18), "label" (18..23), " end" (23..27).
  const FormattedText linked =
      pieces({{"go ", Format{}}, {"\xEF\xB7\x9FHYPERLINK \"x\"", field}, {"label", label}, {" end", Format{}}});
  const std::vector<BreakCase> link_cases = {
      {"before the link", 3, true}, {"inside the field", 10, false}, {"inside the label", 20, false},
      {"after the link", 23, true}};
  for (const BreakCase& c : link_cases) {
    Ids ids;
    std::vector<PageParagraph> list;
    list.push_back(text_paragraph(ids, linked));
    const OutlineDocument document = built(std::move(list));
    auto splice = replace_in_document(document, {{0, c.offset}, {0, c.offset}}, texts_of({"", ""}), Format{});
    EXPECT_EQ(splice.has_value(), c.accepted) << c.name;
    if (!c.accepted) {
      EXPECT_EQ(splice.error(), EditError::UnsupportedContent) << c.name;
    }
  }
  // a b FFFC c d FFFC e f: the placeholders at 2 and 5.
  const std::string objects = std::string("ab") + kObject + "cd" + kObject + "ef";
  const std::vector<BreakCase> object_cases = {
      {"before both", 1, false}, {"right after the first", 3, false}, {"between them", 4, false},
      {"right after the last", 6, false}, {"after the last", 7, true}};
  for (const BreakCase& c : object_cases) {
    Ids ids;
    const OutlineDocument document = built(list_of(ids, {objects.c_str()}));
    auto splice = replace_in_document(document, {{0, c.offset}, {0, c.offset}}, texts_of({"", ""}), Format{});
    EXPECT_EQ(splice.has_value(), c.accepted) << c.name;
    // One text typed anywhere is fine: nothing is cut.
    EXPECT_TRUE(replace_in_document(document, {{0, c.offset}, {0, c.offset}}, texts_of({"t"}), Format{}).has_value()) << c.name;
  }
}

// Two links back to back: the field (0..14) and label "one" (14..17) of the first, then the second's field.
TEST(SplitsHyperlink, InsideALinkButNotBetweenTwo) {
  Format field;
  field.hidden = true;
  field.hyperlink = true;
  Format label;
  label.hyperlink = true;
  const FormattedText text = pieces({{"\xEF\xB7\x9FHYPERLINK \"x\"", field}, {"one", label},
                                     {"\xEF\xB7\x9FHYPERLINK \"y\"", field}, {"two", label}});
  const std::vector<std::pair<std::uint32_t, bool>> cases = {{0, false}, {5, true}, {15, true}, {17, false}, {33, true},
                                                             {34, false}};
  for (const auto& [offset, splits] : cases) EXPECT_EQ(splits_hyperlink(text, offset), splits) << offset;
  EXPECT_EQ(splits_hyperlink(text, 35), std::unexpected(EditError::InvalidRange));
}

struct CutCase {
  const char* name;
  std::uint32_t start, end;
  bool cuts;
};

// "p", then an equation in math runs: U+FDD0 (1), "a" (2), "b" (3), U+FDEF (4), then "q" (5..6).
TEST(RangeCutsObject, EquationsAreCutOnlyFromInside) {
  Format math;
  math.math = true;
  const FormattedText text = pieces({{"p", Format{}}, {"\xEF\xB7\x90" "ab" "\xEF\xB7\xAF", math}, {"q", Format{}}});
  const std::vector<CutCase> cases = {
      {"inside the equation", 2, 3, true},
      {"from inside to its close", 3, 4, true},
      {"the whole equation", 1, 5, false},
      {"from the text start", 0, 3, false},
      {"to the text end", 2, 6, false},
      {"plain text around it", 5, 5, false},
  };
  for (const CutCase& c : cases) EXPECT_EQ(range_cuts_object(text, c.start, text, c.end), c.cuts) << c.name;
  EXPECT_EQ(range_cuts_object(text, 7, text, 7), std::unexpected(EditError::InvalidRange));
}

TEST(ReplaceText, ARangeIntoTheNextParagraphMustNotLeaveAPlaceholderBehind) {
  Ids ids;
  const std::string second = std::string("d") + kObject + "e";
  const OutlineDocument document = built(list_of(ids, {"abc", second.c_str()}));
  EXPECT_EQ(replace_in_document(document, {{0, 1}, {1, 1}}, texts_of({""}), Format{}).error(), EditError::UnsupportedContent);
  EXPECT_EQ(leaf_texts(replaced(document, {{0, 1}, {1, 2}}, texts_of({""}))), (std::vector<std::string>{"ae"}));
}

std::vector<PageParagraph> around_table(Ids& ids, std::vector<PageParagraph> first_cell) {
  std::vector<std::vector<PageParagraph>> row;
  row.push_back(std::move(first_cell));
  row.push_back(list_of(ids, {"def"}));
  std::vector<std::vector<std::vector<PageParagraph>>> rows;
  rows.push_back(std::move(row));
  std::vector<PageParagraph> list = list_of(ids, {"before"});
  list.push_back(table_paragraph(ids, std::move(rows)));
  list.push_back(text_paragraph(ids, "after"));
  return list;
}

TEST(ReplaceText, ADeletionAcrossAWholeTableRemovesIt) {
  Ids ids;
  const OutlineDocument document = built(around_table(ids, list_of(ids, {"abc"})));
  const OutlineDocument changed = replaced(document, {{0, 3}, {3, 2}}, texts_of({""}));
  EXPECT_EQ(leaf_texts(changed), (std::vector<std::string>{"bef", "ter"}));
  EXPECT_TRUE(changed.table_positions.empty());

  // A cell whose only paragraph is a picture cannot be emptied.
  Ids more;
  std::vector<PageParagraph> picture;
  picture.push_back(picture_paragraph(more));
  const OutlineDocument with_picture = built(around_table(more, std::move(picture)));
  EXPECT_EQ(replace_in_document(with_picture, {{0, 3}, {2, 2}}, texts_of({""}), Format{}).error(), EditError::InvalidStructure);
}

TEST(ReplaceText, ARangeAcrossCellsKeepsTheTable) {
  Ids ids;
  const OutlineDocument document = built(around_table(ids, list_of(ids, {"abc"})));
  // From "a|bc" in the first cell to "de|f" in the second, typing X.
  const OutlineDocument changed = replaced(document, {{1, 1}, {2, 2}}, texts_of({"X"}));
  EXPECT_EQ(leaf_texts(changed), (std::vector<std::string>{"before", "aX", "f", "after"}));
  // From the paragraph before into the first cell: the cell keeps its tail, the table stays.
  const OutlineDocument into = replaced(document, {{0, 2}, {1, 1}}, texts_of({"Y"}));
  EXPECT_EQ(leaf_texts(into), (std::vector<std::string>{"beY", "bc", "def", "after"}));
  EXPECT_EQ(into.table_positions, (std::vector<std::uint64_t>{1}));
}

TEST(ReplaceText, AcrossStructureEndsMustNotLieInsideHiddenText) {
  Format hidden;
  hidden.hidden = true;
  Ids ids;
  std::vector<PageParagraph> list = around_table(ids, list_of(ids, {"abc"}));
  std::get<onestore::TextObject>(list[0].content).text = pieces({{"be", Format{}}, {"fo", hidden}, {"re", Format{}}});
  const OutlineDocument document = built(std::move(list));
  EXPECT_EQ(replace_in_document(document, {{0, 3}, {3, 1}}, texts_of({""}), Format{}).error(), EditError::InvalidRange);
  EXPECT_TRUE(replace_in_document(document, {{0, 2}, {3, 1}}, texts_of({""}), Format{}).has_value());
}

bool nothing_to_do(const EditResult<MaybeSplice>& joined) { return joined.has_value() && !joined->has_value(); }

TEST(JoinParagraphs, FirstEmptyTakesTheSecondsTextAndStyle) {
  Ids ids;
  std::vector<PageParagraph> list = list_of(ids, {"", "text"});
  list[0].style = ids.next();
  list[1].style = ids.next();
  list[1].media.time_ms = 7;
  const PageParagraph first = list[0];
  const PageParagraph second = list[1];
  const OutlineDocument document = built(std::move(list));
  auto joined = join_paragraphs(document, 0, 1, Format{});
  ASSERT_TRUE(joined.has_value() && joined->has_value());
  const OutlineDocument changed = applied(document, std::move(**joined));
  ASSERT_EQ(changed.paragraphs.size(), 1u);
  EXPECT_EQ(changed.paragraphs[0].id, first.id);
  EXPECT_EQ(changed.paragraphs[0].style, second.style);
  EXPECT_EQ(changed.paragraphs[0].media, second.media);
  EXPECT_EQ(text_at(changed, 0), "text");
}

TEST(JoinParagraphs, TheStylesFormatIsUndoneInTheAppendedRuns) {
  Ids ids;
  std::vector<PageParagraph> list = list_of(ids, {"ab", "cd"});
  list.push_back(text_paragraph(ids, "kid", 2, list[1].id));
  const ExGuid first = list[0].id;
  const OutlineDocument document = built(std::move(list));
  Format style = bold();
  style.italic = false;
  style.color = 0x0000FF;
  auto joined = join_paragraphs(document, 0, 1, style);
  ASSERT_TRUE(joined.has_value() && joined->has_value());
  const OutlineDocument changed = applied(document, std::move(**joined));
  Format undone;
  undone.bold = false;
  undone.color = 0xFF000000;
  undone.alignment = 0;
  EXPECT_EQ(leaf_text(changed.paragraphs[0]), (FormattedText{"abcd", {{2, Format{}}, {4, undone}}}));
  EXPECT_EQ(changed.paragraphs[1].parent, first);
  EXPECT_EQ(changed.paragraphs[1].level, 2u);
}

// A rest that continues another paragraph takes that paragraph's style rule whichever edit joins it:
// Backspace at its start, or a replacement over the paragraph break.
TEST(JoinParagraphs, AReplacementOverTheBreakJoinsTheRestAsTheJoinDoes) {
  Ids ids;
  const OutlineDocument document = built(list_of(ids, {"ab", "cd"}));
  Format style = bold();
  style.color = 0x0000FF;
  auto joined = join_paragraphs(document, 0, 1, style);
  ASSERT_TRUE(joined.has_value() && joined->has_value());
  const FormattedText by_join = leaf_text(applied(document, std::move(**joined)).paragraphs[0]);
  auto splice = replace_in_document(document, {{0, 2}, {1, 0}}, texts_of({""}), style);
  ASSERT_TRUE(splice.has_value());
  const FormattedText by_replacement = leaf_text(applied(document, std::move(*splice)).paragraphs[0]);
  EXPECT_EQ(by_replacement.text, "abcd");
  EXPECT_EQ(by_replacement.spans.back().format.bold, std::optional<bool>(false));
  EXPECT_EQ(by_replacement.spans.back().format.color, std::optional<std::uint32_t>(0xFF000000));
  EXPECT_EQ(by_replacement.spans.back().end, by_join.spans.back().end);
  EXPECT_EQ(onestore::copy_paragraph_attributes(by_join, by_join.spans.front().format), by_replacement);
  // Within one paragraph nothing is joined, and the style changes nothing.
  auto inside = replace_in_document(document, {{1, 0}, {1, 1}}, texts_of({"x"}), style);
  ASSERT_TRUE(inside.has_value());
  EXPECT_EQ(leaf_text(applied(document, std::move(*inside)).paragraphs[1]), plain("xd"));
}

TEST(JoinParagraphs, WhenThereIsNothingToDo) {
  Ids ids;
  const std::string ends_with_object = std::string("x") + kObject;
  std::vector<PageParagraph> list = list_of(ids, {"a", "b", ends_with_object.c_str(), "c"});
  list.push_back(text_paragraph(ids, "d"));
  list.back().collapsed = true;
  list.push_back(text_paragraph(ids, "hidden", 2, list.back().id));
  list.push_back(text_paragraph(ids, "e"));
  const OutlineDocument document = built(std::move(list));
  EXPECT_TRUE(nothing_to_do(join_paragraphs(document, 0, 2, Format{})));   // not next to each other
  EXPECT_TRUE(nothing_to_do(join_paragraphs(document, 1, 0, Format{})));   // the wrong way round
  EXPECT_TRUE(nothing_to_do(join_paragraphs(document, 2, 3, Format{})));   // a placeholder ends the first
  EXPECT_EQ(join_paragraphs(document, 0, 9, Format{}).error(), EditError::InvalidRange);
  // A collapsed first joins the paragraph after its hidden subtree, which is kept between them.
  auto over = join_paragraphs(document, 4, 6, Format{});
  ASSERT_TRUE(over.has_value() && over->has_value());
  const OutlineDocument changed = applied(document, std::move(**over));
  EXPECT_EQ(leaf_texts(changed), (std::vector<std::string>{"a", "b", ends_with_object, "c", "de", "hidden"}));
}

TEST(JoinParagraphs, NotAcrossContainers) {
  Ids ids;
  const OutlineDocument document = built(around_table(ids, list_of(ids, {"abc"})));
  EXPECT_TRUE(nothing_to_do(join_paragraphs(document, 0, 1, Format{})));
  EXPECT_TRUE(nothing_to_do(join_paragraphs(document, 1, 2, Format{})));
}

struct IndentCase {
  const char* name;
  std::uint64_t start, end;
  bool deeper;
  std::vector<std::uint32_t> levels;  // none: nothing to do
  std::vector<int> parents;           // positions, -1 for none
};

// 0 "a"; 1 "b"; 2 "c" under b; 3 "d" under b; 4 "e".
TEST(ChangeIndentation, MovesRootsWithTheirSubtrees) {
  const std::vector<IndentCase> cases = {
      {"the first paragraph deeper: no sibling, same parent", 0, 1, true, {2, 1, 2, 2, 1}, {-1, -1, 1, 1, -1}},
      {"b deeper under a, its children along", 1, 2, true, {1, 2, 3, 3, 1}, {-1, 0, 1, 1, -1}},
      {"d deeper under its sibling c", 3, 4, true, {1, 1, 2, 3, 1}, {-1, -1, 1, 2, -1}},
      {"c shallower: out from under b", 2, 3, false, {1, 1, 1, 2, 1}, {-1, -1, -1, 1, -1}},
      {"c and d shallower", 2, 4, false, {1, 1, 1, 1, 1}, {-1, -1, -1, -1, -1}},
      {"a at level 1 stays", 0, 1, false, {}, {}},
  };
  for (const IndentCase& c : cases) {
    Ids ids;
    std::vector<PageParagraph> list = list_of(ids, {"a", "b"});
    list.push_back(text_paragraph(ids, "c", 2, list[1].id));
    list.push_back(text_paragraph(ids, "d", 2, list[1].id));
    list.push_back(text_paragraph(ids, "e"));
    const OutlineDocument document = built(std::move(list));
    MaybeSplice splice = change_indentation(document.paragraphs, container::Top{}, c.start, c.end, c.deeper);
    if (c.levels.empty()) {
      EXPECT_FALSE(splice.has_value()) << c.name;
      continue;
    }
    ASSERT_TRUE(splice.has_value()) << c.name;
    const OutlineDocument changed = applied(document, std::move(*splice));
    std::vector<std::uint32_t> levels;
    std::vector<int> parents;
    for (const PageParagraph& p : changed.paragraphs) {
      levels.push_back(p.level);
      int parent = -1;
      for (std::size_t q = 0; q < changed.paragraphs.size(); ++q) {
        if (p.parent == changed.paragraphs[q].id) parent = static_cast<int>(q);
      }
      parents.push_back(parent);
    }
    EXPECT_EQ(levels, c.levels) << c.name;
    EXPECT_EQ(parents, c.parents) << c.name;
  }
}

TEST(ChangeIndentation, SubtreesAndSiblings) {
  Ids ids;
  // 0 a; 1 b under a; 2 c under b; 3 d under a; 4 e.
  std::vector<PageParagraph> list = list_of(ids, {"a"});
  list.push_back(text_paragraph(ids, "b", 2, list[0].id));
  list.push_back(text_paragraph(ids, "c", 3, list[1].id));
  list.push_back(text_paragraph(ids, "d", 2, list[0].id));
  list.push_back(text_paragraph(ids, "e"));
  EXPECT_EQ(subtree_end(list, 0), 4u);
  EXPECT_EQ(subtree_end(list, 1), 3u);
  EXPECT_EQ(subtree_end(list, 4), 5u);
  EXPECT_EQ(previous_sibling(list, 3, {}), std::optional<std::uint64_t>(1));
  EXPECT_EQ(previous_sibling(list, 4, {}), std::optional<std::uint64_t>(0));
  EXPECT_EQ(previous_sibling(list, 1, {}), std::nullopt);  // a shallower paragraph comes first
  EXPECT_EQ(previous_sibling(list, 0, {}), std::nullopt);
  EXPECT_EQ(previous_sibling(list, 3, {list[1].id}), std::nullopt);  // b excluded: a comes first
}

}  // namespace edits_test
}  // namespace
