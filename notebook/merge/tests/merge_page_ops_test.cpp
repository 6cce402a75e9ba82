// Queued page operations against what the remote changed on their page: the hunks of texts, ranges mapped
// through them at every hunk boundary, hunks split off, and the rule of each operation kind over a
// writer-made page and the same page changed by the page-model resolver as another writer would change it.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "notebook/merge/page_ops.hpp"
#include "notebook/merge/tests/merge_support.hpp"
#include "onestore/page/op/resolve.hpp"
#include "onestore/page/open.hpp"

namespace notebook {
namespace {
namespace merge_page_ops_test {

using onestore::ExGuid;
using onestore::PageOp;
using onestore::Utf16Range;
namespace po = onestore::page_op;
namespace oe = onestore::outline_edit;
namespace te = onestore::table_edit;

onestore::Paragraph plain(std::string text) {
  const std::size_t end = text.size();
  return onestore::Paragraph{std::move(text), {onestore::Span{end, onestore::Format{}}}};
}

TEST(TextHunks, DiffsOfTwoTexts) {
  onestore::Format bold;
  bold.bold = true;
  const onestore::Paragraph word_bold{"a bold b", {onestore::Span{2, {}}, onestore::Span{6, bold}, onestore::Span{8, {}}}};
  const std::string astral = "\xF0\x9F\x99\x82";  // U+1F642, two UTF-16 units
  struct Case {
    const char* name;
    onestore::Paragraph base;
    onestore::Paragraph remote;
    std::vector<TextHunk> hunks;
  };
  const std::vector<Case> cases = {
      {"the same text", plain("same"), plain("same"), {}},
      {"two units inserted in front", plain("alpha"), plain("XYalpha"), {{2, 0, 0}}},
      {"three units deleted in front", plain("abcdef"), plain("def"), {{-3, 0, 3}}},
      {"two gaps around a common run", plain("abcdef"), plain("abXdeYf"), {{0, 2, 3}, {1, 5, 5}}},
      {"only the format of a word", plain("a bold b"), word_bold, {{0, 2, 6}}},
      {"a scalar above U+FFFF counts two", plain("a" + astral + "b"), plain("a" + astral + "cb"), {{1, 3, 3}}},
      {"a scalar above U+FFFF replaced", plain("a" + astral + "b"), plain("axb"), {{-1, 1, 3}}},
      {"everything replaced", plain("abc"), plain("xy"), {{-1, 0, 3}}},
  };
  for (const Case& c : cases) EXPECT_EQ(diff_text_hunks(c.base, c.remote), c.hunks) << c.name;
}

TEST(TextHunks, LongMiddlesAreOneRegionWithoutATable) {
  // 3,000 differing units in the middle of each: 9,000,000 cells, past the search's bound.
  const std::string base = "<" + std::string(3000, 'a') + ">";
  std::string remote = "<" + std::string(3000, 'b') + ">";
  remote[1500] = 'a';  // a common unit a search would have matched
  const std::vector<TextHunk> hunks = diff_text_hunks(plain(base), plain(remote));
  ASSERT_EQ(hunks, (std::vector<TextHunk>{{0, 1, 3001}}));
  EXPECT_FALSE(map_range_through_hunks(hunks, 1500, 1501));
  EXPECT_FALSE(map_range_through_hunks(hunks, 2000, 2000));
  EXPECT_EQ(map_range_through_hunks(hunks, 0, 1), (Utf16Range{0, 1}));
  EXPECT_EQ(map_range_through_hunks(hunks, 3001, 3002), (Utf16Range{3001, 3002}));
}

TEST(TextHunks, RangesMappedAtEveryHunkBoundary) {
  const std::vector<TextHunk> replaced{{2, 5, 8}};   // [5, 8) became five units
  const std::vector<TextHunk> inserted{{3, 5, 5}};   // three units inserted at 5
  const std::vector<TextHunk> two{{-1, 2, 3}, {4, 6, 6}};
  struct Case {
    const char* name;
    const std::vector<TextHunk>* hunks;
    std::uint32_t a, b;
    std::optional<Utf16Range> mapped;
  };
  const std::vector<Case> cases = {
      {"a caret before the change", &replaced, 4, 4, Utf16Range{4, 4}},
      {"a caret at its start", &replaced, 5, 5, std::nullopt},
      {"a caret inside it", &replaced, 6, 6, std::nullopt},
      {"a caret at its very end", &replaced, 8, 8, std::nullopt},
      {"a caret one unit further", &replaced, 9, 9, Utf16Range{11, 11}},
      {"a range ending where it starts", &replaced, 2, 5, Utf16Range{2, 5}},
      {"a range reaching into it", &replaced, 2, 6, std::nullopt},
      {"a range covering it", &replaced, 4, 9, std::nullopt},
      {"a range starting inside it", &replaced, 7, 10, std::nullopt},
      {"a range starting where it ends", &replaced, 8, 10, Utf16Range{10, 12}},
      {"a range behind an insertion at its start", &inserted, 5, 7, Utf16Range{8, 10}},
      {"a range ending at an insertion", &inserted, 3, 5, Utf16Range{3, 5}},
      {"a caret at an insertion, put in front of it", &inserted, 5, 5, Utf16Range{5, 5}},
      {"a range over an insertion", &inserted, 4, 6, std::nullopt},
      {"between two hunks", &two, 3, 6, Utf16Range{2, 5}},
      {"behind two hunks", &two, 7, 8, Utf16Range{10, 11}},
      {"a reversed range", &replaced, 3, 2, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(map_range_through_hunks(*c.hunks, c.a, c.b), c.mapped) << c.name;

  // A caret where its writer started typing goes behind what the remote inserted there; elsewhere the
  // tie changes nothing.
  const std::vector<Case> started = {
      {"a started caret at an insertion, put behind it", &inserted, 5, 5, Utf16Range{8, 8}},
      {"a started caret before an insertion", &inserted, 4, 4, Utf16Range{4, 4}},
      {"a started caret behind an insertion", &inserted, 6, 6, Utf16Range{9, 9}},
      {"a started caret at a replacement's start", &replaced, 5, 5, std::nullopt},
      {"a range ending at an insertion, started", &inserted, 3, 5, Utf16Range{3, 5}},
      {"a started caret between two hunks, at the second", &two, 6, 6, Utf16Range{9, 9}},
  };
  for (const Case& c : started) {
    EXPECT_EQ(map_range_through_hunks(*c.hunks, c.a, c.b, Tie::Behind), c.mapped) << c.name;
  }

  const std::vector<TextHunk> shrinking{{-10, 0, 10}};
  EXPECT_FALSE(map_range_through_hunks(std::vector<TextHunk>{{-20, 0, 0}}, 5, 6)) << "below zero";
  EXPECT_FALSE(map_range_through_hunks(std::vector<TextHunk>{{0xFFFFFFFFll, 0, 0}}, 1, 2)) << "past 32 bits";
  EXPECT_EQ(map_range_through_hunks(shrinking, 12, 12), (Utf16Range{2, 2}));
}

TEST(TextHunks, SplitHandsOnTheHunksBehindTheOffset) {
  std::vector<TextHunk> hunks{{1, 1, 2}, {0, 4, 4}, {2, 6, 9}};
  EXPECT_EQ(split_hunks_at(hunks, 4), (std::vector<TextHunk>{{2, 2, 5}}));
  EXPECT_EQ(hunks, (std::vector<TextHunk>{{1, 1, 2}, {0, 4, 4}}));
  EXPECT_TRUE(split_hunks_at(hunks, 9).empty());
}

// Two steps of changes as one: "abcd" changed into B by `first`, B into C by `then`.
TEST(TextHunks, TwoStepsComposeIntoTheChangeFromFirstToLast) {
  struct Case {
    const char* name;
    std::vector<TextHunk> first;
    std::vector<TextHunk> then;
    std::vector<TextHunk> composed;
  };
  const std::vector<Case> cases = {
      {"the second step alone", {}, {{2, 1, 1}}, {{2, 1, 1}}},
      {"the first step alone", {{2, 1, 1}}, {}, {{2, 1, 1}}},
      {"apart: the second's offsets come back behind the first's insertion", {{2, 1, 1}}, {{1, 4, 4}}, {{2, 1, 1}, {1, 2, 2}}},
      {"the second takes back part of the first's insertion", {{2, 1, 1}}, {{-1, 2, 3}}, {{1, 1, 1}}},
      {"an insertion right behind the first's stays its own", {{2, 1, 1}}, {{1, 3, 3}}, {{2, 1, 1}, {1, 1, 1}}},
      {"a removal right behind the first's replacement stays its own", {{1, 0, 1}}, {{-1, 2, 3}}, {{1, 0, 1}, {-1, 1, 2}}},
      {"a removal of the first inside a replacement of the second", {{-1, 2, 3}}, {{0, 1, 3}}, {{-1, 1, 4}}},
      {"the second inserts in front of the first's insertion: one region", {{1, 2, 2}}, {{3, 2, 2}}, {{4, 2, 2}}},
  };
  for (const Case& c : cases) EXPECT_EQ(compose_hunks(c.first, c.then), c.composed) << c.name;
}

// One page: an outline of three paragraphs, an outline of one, and an outline holding a 2 x 2 table.
const onestore::testing::SectionStore& rule_section() {
  static const onestore::testing::SectionStore store = [] {
    onestore::testing::SectionSpec spec;
    spec.seed = 43;
    onestore::testing::PageSpec& page = spec.pages.emplace_back();
    page.title = "Rules";
    for (const std::vector<std::string>& texts : {std::vector<std::string>{"alpha beta", "second", "third"},
                                                   std::vector<std::string>{"other"}}) {
      onestore::testing::OutlineSpec& outline = page.outlines.emplace_back();
      for (const std::string& text : texts) {
        onestore::testing::ParagraphSpec paragraph;
        paragraph.runs.push_back({text, {}, std::nullopt});
        outline.paragraphs.push_back(paragraph);
      }
    }
    onestore::testing::ParagraphSpec holder;
    holder.table = onestore::testing::TableSpec{{2.0f, 2.0f}, {{"a", "b"}, {"c", "d"}}, true, std::nullopt};
    page.outlines.emplace_back().paragraphs.push_back(holder);
    return onestore::testing::build_section(spec);
  }();
  return store;
}

class PageRules : public ::testing::Test {
 protected:
  void SetUp() override {
    onestore::OpenSection section = testing::opened(rule_section().image);
    auto model = onestore::open_page_model(section, ids().space);
    ASSERT_TRUE(model) << onestore::to_string(model.error());
    base_ = std::move(*model);
  }
  static const onestore::testing::PageIds& ids() { return rule_section().pages[0]; }
  static ExGuid paragraph(std::size_t outline, std::size_t i) { return ids().elements[outline][i].element; }
  static ExGuid text(std::size_t outline, std::size_t i) { return *ids().elements[outline][i].text; }
  static const onestore::testing::TableIds& table() { return *ids().elements[2][0].table; }
  static ExGuid outline(std::size_t i) { return ids().outlines[i]; }
  ExGuid style() const { return ids().paragraph_styles.at("p"); }

  // The page as the remote left it after `ops`, compared with the base.
  ChangedPage changed(const std::vector<PageOp>& ops) {
    onestore::Page remote = base_;
    for (const PageOp& op : ops) {
      auto resolved = onestore::resolve_page_op(remote, op);
      EXPECT_TRUE(resolved) << onestore::to_string(resolved.error());
    }
    return ChangedPage{index_page(base_), index_page(remote), {}, {}};
  }

  onestore::Page base_;
};

const char* verdict_name(Verdict verdict) {
  switch (verdict) {
    case Verdict::Apply: return "apply";
    case Verdict::Drop: return "drop";
    case Verdict::Conflict: return "conflict";
  }
  return "?";
}

TEST_F(PageRules, EachKindAgainstARemoteChange) {
  const PageOp typed_in_front = po::Text{text(0, 0), {0, 0}, "XY"};
  const PageOp second_typed = po::Text{text(0, 1), {0, 0}, "X"};
  onestore::Format bold_format;
  bold_format.bold = true;
  onestore::Tag tag;
  tag.status = 1;
  const onestore::Definition style_definition = base_.definitions.at(style());
  const ExGuid fresh = onestore::testing::test_ex_guid(0x70, 1);
  onestore::PageParagraph new_paragraph;
  new_paragraph.id = fresh;
  new_paragraph.level = 1;
  new_paragraph.content = onestore::TextObject{onestore::testing::test_ex_guid(0x70, 2), std::nullopt, plain("new"), {}};

  struct Case {
    const char* name;
    std::vector<PageOp> remote;
    PageOp queued;
    Verdict verdict;
    std::optional<PageOp> applied = std::nullopt;  // when the rule changes it
  };
  const std::vector<Case> cases = {
      // Text and Format move through the hunks.
      {"text behind two inserted units", {typed_in_front}, po::Text{text(0, 0), {6, 10}, "BETA"}, Verdict::Apply,
       po::Text{text(0, 0), {8, 12}, "BETA"}},
      {"text behind three deleted units", {po::Text{text(0, 0), {0, 3}, ""}}, po::Text{text(0, 0), {6, 10}, "B"},
       Verdict::Apply, po::Text{text(0, 0), {3, 7}, "B"}},
      {"text over a remote change", {po::Text{text(0, 0), {4, 7}, "Z"}}, po::Text{text(0, 0), {6, 10}, ""},
       Verdict::Conflict},
      {"text ending where a remote change starts", {po::Text{text(0, 0), {6, 10}, "B"}},
       po::Text{text(0, 0), {0, 6}, "A"}, Verdict::Apply},
      {"a caret where the remote inserted goes in front", {po::Text{text(0, 0), {2, 2}, "XYZ"}},
       po::Text{text(0, 0), {2, 2}, "!"}, Verdict::Apply},
      {"a caret at the end of a remote replacement", {po::Text{text(0, 0), {0, 2}, "XYZ"}},
       po::Text{text(0, 0), {2, 2}, "!"}, Verdict::Conflict},
      {"a caret one unit further", {po::Text{text(0, 0), {2, 2}, "XYZ"}}, po::Text{text(0, 0), {3, 3}, "!"},
       Verdict::Apply, po::Text{text(0, 0), {6, 6}, "!"}},
      {"text of an unchanged paragraph", {typed_in_front}, po::Text{text(0, 1), {0, 1}, "S"}, Verdict::Apply},
      {"text the remote deleted", {po::Delete{paragraph(0, 1)}}, po::Text{text(0, 1), {0, 1}, "S"}, Verdict::Conflict},
      {"format of a word made bold remotely", {po::Format{text(0, 0), {6, 10}, {onestore::format_value::Bold{true}}, {}}},
       po::Format{text(0, 0), {6, 10}, {onestore::format_value::Italic{true}}, {}}, Verdict::Conflict},
      {"text elsewhere than the word made bold",
       {po::Format{text(0, 0), {6, 10}, {onestore::format_value::Bold{true}}, {}}}, po::Text{text(0, 0), {0, 5}, "A"},
       Verdict::Apply},
      {"format behind two inserted units", {typed_in_front}, po::Format{text(0, 0), {6, 10}, {}, {}}, Verdict::Apply,
       po::Format{text(0, 0), {8, 12}, {}, {}}},
      // Link, Equation and Date need their texts unchanged.
      {"a link in a changed text", {typed_in_front}, po::Link{text(0, 0), {0, 5}, "https://example.org"},
       Verdict::Conflict},
      {"a link in an unchanged text", {typed_in_front}, po::Link{text(0, 1), {0, 5}, "https://example.org"},
       Verdict::Apply},
      {"an equation in a changed text", {typed_in_front}, po::Equation{text(0, 0), plain("x")}, Verdict::Conflict},
      {"a date over a changed text", {typed_in_front}, po::Date{7, {{text(0, 1), "x"}, {text(0, 0), "y"}}},
       Verdict::Conflict},
      {"a date over unchanged texts", {typed_in_front}, po::Date{7, {{text(0, 1), "x"}}}, Verdict::Apply},
      // Page-wide operations and additions always apply.
      {"the page colour", {typed_in_front}, po::Color{0x00FF00}, Verdict::Apply},
      {"rule lines", {typed_in_front}, po::RuleLines{std::nullopt}, Verdict::Apply},
      {"an insertion", {po::Delete{paragraph(0, 1)}}, po::Insert{outline(0), paragraph(0, 1), {new_paragraph}},
       Verdict::Apply},
      {"an addition", {typed_in_front}, po::Add{onestore::Outline{}, std::nullopt}, Verdict::Apply},
      // Split and Join.
      {"a split behind two inserted units", {typed_in_front}, po::Split{text(0, 0), 6, fresh, fresh, {}},
       Verdict::Apply, po::Split{text(0, 0), 8, fresh, fresh, {}}},
      {"a split inside a remote change", {po::Text{text(0, 0), {5, 7}, "--"}}, po::Split{text(0, 0), 6, fresh, fresh, {}},
       Verdict::Conflict},
      {"a split of a paragraph aligned remotely", {po::Paragraph{paragraph(0, 0), 2, {}, {}, {}, {}, {}}},
       po::Split{text(0, 0), 6, fresh, fresh, {}}, Verdict::Conflict},
      {"a join whose right text changed", {second_typed}, po::Join{text(0, 0), text(0, 1)}, Verdict::Conflict},
      {"a join whose left text changed", {typed_in_front}, po::Join{text(0, 0), text(0, 1)}, Verdict::Apply},
      {"a join whose left paragraph was deleted", {po::Delete{paragraph(0, 0)}}, po::Join{text(0, 0), text(0, 1)},
       Verdict::Conflict},
      // Move: siblings' order against the remote's.
      {"a move on a page changed elsewhere", {typed_in_front}, po::Move{paragraph(0, 0), outline(0), std::nullopt},
       Verdict::Apply},
      {"a move of a paragraph the remote reordered", {po::Move{paragraph(0, 2), outline(0), paragraph(0, 0)}},
       po::Move{paragraph(0, 1), outline(0), paragraph(0, 0)}, Verdict::Conflict},
      {"a move the remote already made", {po::Move{paragraph(0, 2), outline(0), paragraph(0, 0)}},
       po::Move{paragraph(0, 2), outline(0), paragraph(0, 0)}, Verdict::Apply},
      {"a move of a new paragraph", {typed_in_front}, po::Move{fresh, outline(0), std::nullopt}, Verdict::Apply},
      // Delete.
      {"a deletion the remote already made", {po::Delete{paragraph(0, 1)}}, po::Delete{paragraph(0, 1)}, Verdict::Drop},
      {"a deletion of a changed paragraph", {typed_in_front}, po::Delete{paragraph(0, 0)}, Verdict::Conflict},
      {"a deletion of an unchanged paragraph", {typed_in_front}, po::Delete{paragraph(0, 1)}, Verdict::Apply},
      // Level.
      {"a level the remote changed too", {po::Level{paragraph(0, 1), 2}}, po::Level{paragraph(0, 1), 3},
       Verdict::Conflict},
      {"a level of an unchanged paragraph", {typed_in_front}, po::Level{paragraph(0, 1), 2}, Verdict::Apply},
      {"a level of a new paragraph", {typed_in_front}, po::Level{fresh, 2}, Verdict::Apply},
      // Outline geometry.
      {"a position the remote nearly reached", {po::Outline{outline(0), oe::Position{10.0004f, 20}}},
       po::Outline{outline(0), oe::Position{10, 20}}, Verdict::Drop},
      {"a position the remote missed", {po::Outline{outline(0), oe::Position{10.01f, 20}}},
       po::Outline{outline(0), oe::Position{10, 20}}, Verdict::Conflict},
      {"a position on a page changed elsewhere", {typed_in_front}, po::Outline{outline(0), oe::Position{10, 20}},
       Verdict::Apply},
      {"a width the remote set", {po::Outline{outline(0), oe::Width{300, true}}}, po::Outline{outline(0), oe::Width{300, true}},
       Verdict::Drop},
      {"a width set apart from the remote's", {po::Outline{outline(0), oe::Width{300, true}}},
       po::Outline{outline(0), oe::Width{300, false}}, Verdict::Conflict},
      {"a collapse the remote made", {po::Outline{paragraph(0, 0), oe::Collapsed{true}}},
       po::Outline{paragraph(0, 0), oe::Collapsed{true}}, Verdict::Drop},
      {"an expansion against the remote's collapse", {po::Outline{paragraph(0, 0), oe::Collapsed{true}}},
       po::Outline{paragraph(0, 0), oe::Collapsed{false}}, Verdict::Conflict},
      {"geometry of an object the remote deleted", {po::Delete{outline(1)}}, po::Outline{outline(1), oe::Position{1, 2}},
       Verdict::Conflict},
      // Paragraph properties need the paragraph's shell as it was.
      {"paragraph format over a remote one", {po::Paragraph{paragraph(0, 0), 2, {}, {}, {}, {}, {}}},
       po::Paragraph{paragraph(0, 0), 1, {}, {}, {}, {}, {}}, Verdict::Conflict},
      {"paragraph format over a text change", {typed_in_front}, po::Paragraph{paragraph(0, 0), 1, {}, {}, {}, {}, {}},
       Verdict::Apply},
      {"a style over remote tags", {po::Tags{paragraph(0, 0), {tag}, {}}}, po::Unstyle{paragraph(0, 0)},
       Verdict::Conflict},
      {"a restyle of a style the remote replaced", {po::Restyle{style(), fresh, style_definition}},
       po::Restyle{style(), onestore::testing::test_ex_guid(0x70, 3), style_definition}, Verdict::Drop},
      {"a restyle of a style still there", {typed_in_front},
       po::Restyle{style(), onestore::testing::test_ex_guid(0x70, 3), style_definition}, Verdict::Apply},
      // Tags.
      {"tags over remote tags", {po::Tags{paragraph(0, 0), {tag}, {}}}, po::Tags{paragraph(0, 0), {}, {}},
       Verdict::Conflict},
      {"tags of a paragraph the remote left alone", {po::Tags{paragraph(0, 0), {tag}, {}}},
       po::Tags{paragraph(0, 1), {tag}, {}}, Verdict::Apply},
      {"tags of a paragraph the remote deleted", {po::Delete{paragraph(0, 1)}}, po::Tags{paragraph(0, 1), {tag}, {}},
       Verdict::Conflict},
      // Tables.
      {"a row deleted whose cell changed", {po::Text{table().cell_texts[0], {0, 0}, "!"}},
       po::Table{table().table, te::DeleteRow{table().rows[0]}}, Verdict::Conflict},
      {"a row deleted beside a changed one", {po::Text{table().cell_texts[0], {0, 0}, "!"}},
       po::Table{table().table, te::DeleteRow{table().rows[1]}}, Verdict::Apply},
      {"a column deleted in a changed table", {po::Text{table().cell_texts[0], {0, 0}, "!"}},
       po::Table{table().table, te::DeleteColumn{1}}, Verdict::Conflict},
      {"a cell shaded in a changed table", {po::Text{table().cell_texts[0], {0, 0}, "!"}},
       po::Table{table().table, te::Cell{table().cells[0], 0x00FF00u, {}}}, Verdict::Apply},
      {"rows added to a table the remote reframed", {po::Table{table().table, te::Borders{false}}},
       po::Table{table().table, te::Rows{std::nullopt, {}}}, Verdict::Conflict},
      {"rows added to a table changed inside", {po::Text{table().cell_texts[0], {0, 0}, "!"}},
       po::Table{table().table, te::Rows{std::nullopt, {}}}, Verdict::Apply},
      // Objects the base lacks are the queue's own.
      {"a picture of the queue's own", {typed_in_front}, po::Picture{fresh, {}, std::nullopt}, Verdict::Apply},
  };
  for (const Case& c : cases) {
    ChangedPage page = changed(c.remote);
    PageOp op = c.queued;
    EXPECT_STREQ(verdict_name(rebase_page_op(page, op)), verdict_name(c.verdict)) << c.name;
    EXPECT_EQ(op, c.applied.value_or(c.queued)) << c.name;
  }
}

TEST_F(PageRules, ATextReplacementMovesTheHunksBehindIt) {
  // The remote typed "!!" at 8 ("alpha be!!ta"); the queue types "ZZZ" in front first.
  ChangedPage page = changed({po::Text{text(0, 0), {8, 8}, "!!"}});
  PageOp first = po::Text{text(0, 0), {0, 0}, "ZZZ"};
  ASSERT_EQ(rebase_page_op(page, first), Verdict::Apply);
  EXPECT_EQ(page.hunks.at(text(0, 0)), (std::vector<TextHunk>{{2, 11, 11}}));
  PageOp before = po::Text{text(0, 0), {9, 10}, "x"};
  EXPECT_EQ(rebase_page_op(page, before), Verdict::Apply);
  EXPECT_EQ(before, (PageOp{po::Text{text(0, 0), {9, 10}, "x"}}));
  PageOp behind = po::Text{text(0, 0), {12, 13}, "y"};
  EXPECT_EQ(rebase_page_op(page, behind), Verdict::Apply);
  EXPECT_EQ(behind, (PageOp{po::Text{text(0, 0), {14, 15}, "y"}}));
  // Typed where the remote typed: in front of its "!!", which moves behind it.
  PageOp at = po::Text{text(0, 0), {11, 11}, "?"};
  EXPECT_EQ(rebase_page_op(page, at), Verdict::Apply);
  EXPECT_EQ(at, (PageOp{po::Text{text(0, 0), {11, 11}, "?"}}));
  EXPECT_EQ(page.hunks.at(text(0, 0)), (std::vector<TextHunk>{{2, 12, 12}}));
}

TEST_F(PageRules, AStartedCaretGoesBehindTheRemoteInsertionWhichStaysInFront) {
  // The remote went on typing "!!" at 8 ("alpha be!!ta"); the queue started typing at 8 too, then typed
  // on behind its own keystroke.
  ChangedPage page = changed({po::Text{text(0, 0), {8, 8}, "!!"}});
  PageOp started = po::Text{text(0, 0), {8, 8}, "?"};
  ASSERT_EQ(rebase_page_op(page, started, Tie::Behind), Verdict::Apply);
  EXPECT_EQ(started, (PageOp{po::Text{text(0, 0), {10, 10}, "?"}}));
  EXPECT_EQ(page.hunks.at(text(0, 0)), (std::vector<TextHunk>{{2, 8, 8}}));
  PageOp next = po::Text{text(0, 0), {9, 9}, "x"};
  ASSERT_EQ(rebase_page_op(page, next), Verdict::Apply);
  EXPECT_EQ(next, (PageOp{po::Text{text(0, 0), {11, 11}, "x"}}));
}

TEST_F(PageRules, ASplitHandsTheHunksBehindItToTheNewText) {
  // The remote appended "!" ("alpha beta!"); the queue splits before "beta" and edits the right half.
  ChangedPage page = changed({po::Text{text(0, 0), {10, 10}, "!"}});
  const ExGuid right = onestore::testing::test_ex_guid(0x71, 2);
  PageOp split = po::Split{text(0, 0), 6, onestore::testing::test_ex_guid(0x71, 1), right, {}};
  ASSERT_EQ(rebase_page_op(page, split), Verdict::Apply);
  EXPECT_EQ(page.hunks.at(text(0, 0)), std::vector<TextHunk>{});
  EXPECT_EQ(page.hunks.at(right), (std::vector<TextHunk>{{1, 4, 4}}));
  PageOp inside = po::Text{right, {0, 1}, "B"};
  EXPECT_EQ(rebase_page_op(page, inside), Verdict::Apply);
  PageOp at_end = po::Text{right, {4, 4}, "?"};
  EXPECT_EQ(rebase_page_op(page, at_end), Verdict::Apply) << "in front of the remote's \"!\"";
  EXPECT_EQ(page.hunks.at(right), (std::vector<TextHunk>{{1, 5, 5}}));
  // Joining the halves back is a conflict, though the base lacks the new text: its hunks would be lost.
  PageOp join = po::Join{text(0, 0), right};
  EXPECT_EQ(rebase_page_op(page, join), Verdict::Conflict);
}

TEST_F(PageRules, IndexHoldsEveryObjectWithItsParent) {
  const PageIndex index = index_page(base_);
  EXPECT_EQ(index.order, (std::vector<ExGuid>{outline(0), outline(1), outline(2), ids().title}));
  EXPECT_EQ(index.entries.at(outline(0)).children,
            (std::vector<ExGuid>{paragraph(0, 0), paragraph(0, 1), paragraph(0, 2)}));
  EXPECT_EQ(index.entries.at(paragraph(0, 1)).parent, outline(0));
  EXPECT_EQ(index.entries.at(text(0, 1)).parent, paragraph(0, 1));
  EXPECT_EQ(std::get<shell::Paragraph>(index.entries.at(paragraph(0, 1)).shell).content, text(0, 1));
  EXPECT_EQ(index.entries.at(table().table).children, table().rows);
  EXPECT_EQ(index.entries.at(table().rows[1]).children, (std::vector<ExGuid>{table().cells[2], table().cells[3]}));
  EXPECT_EQ(index.entries.at(table().cell_texts[3]).parent.is_zero(), false);
  EXPECT_TRUE(index.entries.at(outline(0)).parent.is_zero());
  EXPECT_TRUE(index.entries.contains(ids().title_outline));
  EXPECT_EQ(index.entries.at(ids().title_outline).parent, ids().title);
  EXPECT_TRUE(index.definitions.contains(style()));
}

}  // namespace merge_page_ops_test
}  // namespace
}  // namespace notebook
