#include "onestore/op/lower/split_join.hpp"

#include <gtest/gtest.h>

#include "onestore/op/tests/lower_fixture.hpp"
#include "onestore/op/tests/lower_phase_fixture.hpp"

namespace onestore {
namespace {
namespace lower_split_join_test {

using namespace testing;

const ExGuid kStyle = lid(900);

Format linked(bool bold = false) {
  Format format;
  format.hyperlink = true;
  if (bold) format.bold = true;
  return format;
}

PageParagraph styled(PageParagraph p) {
  p.style = kStyle;
  return p;
}

Page styled_page(std::vector<PageParagraph> paragraphs) {
  Page page = page_of({outline_of(1, std::move(paragraphs))});
  page.definitions = {{kStyle, Definition{kind::Style{}, {}}}};
  return page;
}

// The whole lowering, where only these steps and the structural phase have work: exact operations, and
// the page after once they are applied.
TEST(LoweringSplitJoin, SplitsAndJoinsOfWholeLowerings) {
  expect_lowerings({
      {"a cut after the sixth of eleven characters",
       page_of({outline_of(1, {text_para(2, "Hello world")})}),
       page_of({outline_of(1, {text_para(2, "Hello "), text_para(3, "world")})}),
       {page_op::Split{lid(1002), 6, lid(3), lid(1003), {}}}},
      {"enter at the start",
       page_of({outline_of(1, {text_para(2, "abc")})}),
       page_of({outline_of(1, {text_para(2, ""), text_para(3, "abc")})}),
       {page_op::Split{lid(1002), 0, lid(3), lid(1003), {}}}},
      {"enter at the end of a styled paragraph",
       styled_page({styled(text_para(2, "abc"))}),
       styled_page({styled(text_para(2, "abc")), styled(text_para(3, ""))}),
       {page_op::Split{lid(1002), 3, lid(3), lid(1003), {}}}},
      {"enter at the end without a style inserts",
       page_of({outline_of(1, {text_para(2, "abc")})}),
       page_of({outline_of(1, {text_para(2, "abc"), typed_para(3, "")})}),
       {page_op::Insert{lid(1), std::nullopt, {typed_para(3, "")}}}},
      {"three new paragraphs: the first is split off, the others inserted",
       page_of({outline_of(1, {text_para(2, "abcdef")})}),
       page_of({outline_of(1, {text_para(2, "ab"), text_para(3, "cdef"), typed_para(4, "x"), typed_para(5, "y")})}),
       {page_op::Split{lid(1002), 2, lid(3), lid(1003), {}},
        page_op::Insert{lid(1), std::nullopt, {typed_para(4, "x"), typed_para(5, "y")}}}},
      {"the split-off paragraph takes the children along",
       page_of({outline_of(1, {text_para(2, "abcd"), nested_para(5, "child", 2, 2)})}),
       page_of({outline_of(1, {text_para(2, "ab"), text_para(3, "cd"), nested_para(5, "child", 3, 2)})}),
       {page_op::Split{lid(1002), 2, lid(3), lid(1003), {}}}},
      {"a cut between two link runs right before an object placeholder",
       page_of({outline_of(1, {runs_para(2, {{"ab", linked()}, {"\xEF\xB7\x9F" "cd", linked(true)}})})}),
       page_of({outline_of(1, {runs_para(2, {{"ab", linked()}}),
                               runs_para(3, {{"\xEF\xB7\x9F" "cd", linked(true)}})})}),
       {page_op::Split{lid(1002), 2, lid(3), lid(1003), {}}}},
      {"a cut in a cell",
       page_of({outline_of(1, {cell_table_para(20, {text_para(2, "abcd")})})}),
       page_of({outline_of(1, {cell_table_para(20, {text_para(2, "ab"), text_para(3, "cd")})})}),
       {page_op::Split{lid(1002), 2, lid(3), lid(1003), {}}}},
      {"a deleted break between siblings",
       page_of({outline_of(1, {text_para(2, "ab"), text_para(3, "cd"), text_para(4, "ef")})}),
       page_of({outline_of(1, {text_para(2, "abcd"), text_para(4, "ef")})}),
       {page_op::Join{lid(1002), lid(1003)}}},
      {"an empty left paragraph takes the right text object",
       page_of({outline_of(1, {text_para(2, ""), text_para(3, "cd")})}),
       [] {
         PageParagraph joined = text_para(2, "cd");
         std::get<TextObject>(joined.content).id = lid(1003);
         return page_of({outline_of(1, {joined})});
       }(),
       {page_op::Join{lid(1002), lid(1003)}}},
  });
}

std::vector<PageOp> detected(PhaseRun& run) {
  std::set<ExGuid> joined;
  auto splits = detect_splits(run.context, run.before_index, run.after_index, run.children);
  EXPECT_TRUE(splits) << splits.error().message;
  auto joins = detect_joins(run.context, run.before_index, run.after_index, run.children, joined);
  EXPECT_TRUE(joins) << joins.error().message;
  return run.context.ops;
}

PageParagraph with_text(PageParagraph p, auto change) {
  change(std::get<TextObject>(p.content));
  return p;
}

PageParagraph with_format(std::uint32_t id, std::string words, Format format) {
  return runs_para(id, {{std::move(words), std::move(format)}});
}

// Pairs that look like a split or a join but must not become one; the other phases lower them as text
// changes, inserts and deletions.
TEST(LoweringSplitJoin, LookalikesAreLeftToTheOtherPhases) {
  Format math;
  math.math = true;
  Format embedded;
  embedded.embedded_object = true;
  const auto dated = [](PageParagraph p) {
    return with_text(std::move(p), [](TextObject& t) { t.date_field = DateField::Date; });
  };
  struct Case {
    const char* name;
    std::vector<PageParagraph> before;
    std::vector<PageParagraph> after;
  };
  const std::vector<Case> cases = {
      {"a cut inside a link run", {with_format(2, "abcd", linked())},
       {with_format(2, "ab", linked()), with_format(3, "cd", linked())}},
      {"a cut between two link runs", {runs_para(2, {{"ab", linked()}, {"cd", linked(true)}})},
       {with_format(2, "ab", linked()), with_format(3, "cd", linked(true))}},
      {"a date field", {dated(text_para(2, "abcd"))}, {dated(text_para(2, "ab")), text_para(3, "cd")}},
      {"an equation run", {with_format(2, "abcd", math)}, {with_format(2, "ab", math), with_format(3, "cd", math)}},
      {"an embedded object run", {with_format(2, "abcd", embedded)},
       {with_format(2, "ab", embedded), with_format(3, "cd", embedded)}},
      {"an object replacement character", {text_para(2, "ab\xEF\xBF\xBC" "d")},
       {text_para(2, "ab"), text_para(3, "\xEF\xBF\xBC" "d")}},
      {"a new style on the new paragraph", {text_para(2, "abcd")}, {text_para(2, "ab"), styled(text_para(3, "cd"))}},
      {"a right part that is not the rest", {text_para(2, "abcd")}, {text_para(2, "ab"), text_para(3, "cx")}},
      {"a left part that changed", {text_para(2, "abcd")}, {text_para(2, "ax"), text_para(3, "cd")}},
      {"a new text object on the left", {text_para(2, "abcd")},
       {with_text(text_para(2, "ab"), [](TextObject& t) { t.id = lid(77); }), text_para(3, "cd")}},
      {"a right part formatted otherwise", {text_para(2, "abcd")},
       {text_para(2, "ab"), with_format(3, "cd", linked())}},
      {"a new paragraph after a non-text one", {text_para(2, "abcd")},
       {text_para(2, "abcd"), [] {
          PageParagraph p = text_para(9, "");
          Image image;
          image.id = lid(1009);
          p.content = image;
          return p;
        }(),
        text_para(3, "cd")}},
      {"a join whose first paragraph has children",
       {text_para(2, "ab"), nested_para(4, "kid", 2, 2), text_para(3, "cd")},
       {text_para(2, "abcd"), nested_para(4, "kid", 2, 2)}},
      {"a join of an empty right paragraph", {text_para(2, "ab"), text_para(3, "")}, {text_para(2, "ab")}},
      {"a join keeping the left text object of an empty paragraph", {text_para(2, ""), text_para(3, "cd")},
       {text_para(2, "cd")}},
      {"a join with text that is not both", {text_para(2, "ab"), text_para(3, "cd")}, {text_para(2, "abce")}},
      {"a join of a date field", {text_para(2, "ab"), dated(text_para(3, "cd"))}, {text_para(2, "abcd")}},
      {"a join of non-adjacent paragraphs", {text_para(2, "ab"), text_para(4, "x"), text_para(3, "cd")},
       {text_para(2, "abcd"), text_para(4, "x")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PhaseRun run(page_of({outline_of(1, c.before)}), page_of({outline_of(1, c.after)}));
    EXPECT_EQ(detected(run), std::vector<PageOp>{});
    EXPECT_EQ(run.children, run.before_index.children);
  }
}

Page title_page(std::vector<PageParagraph> paragraphs) {
  Title title;
  title.id = lid(50);
  title.outlines = {outline_of(51, std::move(paragraphs))};
  return page_of({title, outline_of(1, {text_para(60, "body")})});
}

TEST(LoweringSplitJoin, NeverInTheTitle) {
  PhaseRun split(title_page({text_para(2, "abcd")}), title_page({text_para(2, "ab"), text_para(3, "cd")}));
  EXPECT_EQ(detected(split), std::vector<PageOp>{});
  PhaseRun join(title_page({text_para(2, "ab"), text_para(3, "cd")}), title_page({text_para(2, "abcd")}));
  EXPECT_EQ(detected(join), std::vector<PageOp>{});
}

// What the two steps hand on: where the split-off paragraph stands, which paragraphs were joined away and
// what the lowering created.
TEST(LoweringSplitJoin, WorkingChildrenFollowSplitsAndJoins) {
  PhaseRun run(page_of({outline_of(1, {text_para(2, "abcd"), nested_para(5, "child", 2, 2), text_para(6, "ef"),
                                       text_para(7, "gh")})}),
               page_of({outline_of(1, {text_para(2, "ab"), text_para(3, "cd"), nested_para(5, "child", 3, 2),
                                       text_para(6, "efgh")})}));
  std::set<ExGuid> joined;
  ASSERT_TRUE(detect_splits(run.context, run.before_index, run.after_index, run.children));
  ASSERT_TRUE(detect_joins(run.context, run.before_index, run.after_index, run.children, joined));
  EXPECT_EQ(run.context.ops, (std::vector<PageOp>{page_op::Split{lid(1002), 2, lid(3), lid(1003), {}},
                                                  page_op::Join{lid(1006), lid(1007)}}));
  EXPECT_EQ(run.children.at(lid(1)), (std::vector<ExGuid>{lid(2), lid(3), lid(6)}));
  EXPECT_EQ(run.children.at(lid(2)), std::vector<ExGuid>{});
  EXPECT_EQ(run.children.at(lid(3)), std::vector<ExGuid>{lid(5)});
  EXPECT_FALSE(run.children.contains(lid(7)));
  EXPECT_EQ(joined, std::set<ExGuid>{lid(7)});
  EXPECT_EQ(run.context.created, (std::set<ExGuid>{lid(3), lid(1003)}));
}

// A nested paragraph split after its parent was: the list that now holds it is the parent's new half's.
TEST(LoweringSplitJoin, AChildSplitAfterItsParent) {
  PhaseRun run(page_of({outline_of(1, {text_para(2, "abcd"), nested_para(5, "efgh", 2, 2)})}),
               page_of({outline_of(1, {text_para(2, "ab"), text_para(3, "cd"), nested_para(5, "ef", 3, 2),
                                       nested_para(6, "gh", 3, 2)})}));
  const auto ops = detected(run);
  EXPECT_EQ(ops, (std::vector<PageOp>{page_op::Split{lid(1002), 2, lid(3), lid(1003), {}},
                                      page_op::Split{lid(1005), 2, lid(6), lid(1006), {}}}));
  EXPECT_EQ(run.children.at(lid(3)), (std::vector<ExGuid>{lid(5), lid(6)}));
  EXPECT_EQ(run.context.page, entitled(run.after()));
}

TEST(LoweringSplitJoin, ListsOfTheNewParagraph) {
  const auto listed = [](PageParagraph p, std::vector<ExGuid> lists) {
    p.lists = std::move(lists);
    return p;
  };
  const auto page = [](std::vector<PageParagraph> paragraphs) {
    Page p = page_of({outline_of(1, std::move(paragraphs))});
    for (std::uint32_t n = 800; n < 806; ++n) p.definitions.emplace(lid(n), Definition{kind::List{}, {}});
    return p;
  };
  {
    SCOPED_TRACE("as many lists: the new paragraph's own");
    PhaseRun run(page({listed(text_para(2, "abcd"), {lid(800), lid(801)})}),
                 page({listed(text_para(2, "ab"), {lid(800), lid(801)}), listed(text_para(3, "cd"), {lid(802), lid(803)})}));
    EXPECT_EQ(detected(run), (std::vector<PageOp>{page_op::Split{lid(1002), 2, lid(3), lid(1003), {lid(802), lid(803)}}}));
  }
  {
    SCOPED_TRACE("lists the page already uses, or another count: fresh ones");
    for (const std::vector<ExGuid>& lists : {std::vector<ExGuid>{lid(800), lid(801)}, std::vector<ExGuid>{lid(802)}}) {
      PhaseRun run(page({listed(text_para(2, "abcd"), {lid(800), lid(801)})}),
                   page({listed(text_para(2, "ab"), {lid(800), lid(801)}), listed(text_para(3, "cd"), lists)}));
      const auto ops = detected(run);
      ASSERT_EQ(ops.size(), 1u);
      const auto& split = std::get<page_op::Split>(ops[0]);
      ASSERT_EQ(split.lists.size(), 2u);
      for (const ExGuid& id : split.lists) EXPECT_FALSE(outline_holds_object(run.before(), id));
      EXPECT_NE(split.lists[0], split.lists[1]);
    }
  }
}

TEST(LoweringSplitJoin, ARightTextObjectThePageHoldsIsNotReused) {
  // The new paragraph names the text object of a paragraph that goes away.
  PhaseRun run(page_of({outline_of(1, {text_para(2, "abcd"), text_para(4, "gone")})}),
               page_of({outline_of(1, {text_para(2, "ab"),
                                       with_text(text_para(3, "cd"), [](TextObject& t) { t.id = lid(1004); })})}));
  const auto ops = detected(run);
  ASSERT_EQ(ops.size(), 1u);
  const auto& split = std::get<page_op::Split>(ops[0]);
  EXPECT_EQ(split.paragraph, lid(3));
  EXPECT_NE(split.right, lid(1004));
  EXPECT_TRUE(run.context.created.contains(split.right));
}

TEST(LoweringSplitJoin, AtMostTwoHundredFiftyOneListsSplit) {
  for (const std::size_t count : {std::size_t{251}, std::size_t{252}}) {
    SCOPED_TRACE(count);
    PageParagraph left = text_para(2, "abcd");
    Page before = page_of({outline_of(1, {left})});
    for (std::size_t k = 0; k < count; ++k) {
      const ExGuid list = lid(static_cast<std::uint32_t>(5000 + k));
      std::get<Outline>(before.objects[0]).paragraphs[0].lists.push_back(list);
      before.definitions.emplace(list, Definition{kind::List{}, {}});
    }
    Page after = before;
    auto& paragraphs = std::get<Outline>(after.objects[0]).paragraphs;
    std::get<TextObject>(paragraphs[0].content).text = rich_text_with_format("ab", Format{});
    paragraphs.push_back(text_para(3, "cd"));
    PhaseRun run(before, after);
    EXPECT_EQ(detected(run).size(), count == 251 ? 1u : 0u);
  }
}

TEST(LoweringSplitJoin, PositionsInLinks) {
  const auto text = [](std::vector<std::pair<std::string, Format>> runs) {
    return std::get<TextObject>(runs_para(2, std::move(runs)).content).text;
  };
  const Paragraph one_link = text({{"ab", Format{}}, {"cd", linked()}, {"ef", Format{}}});
  const Paragraph two_links = text({{"ab", linked()}, {"cd", linked(true)}});
  const Paragraph before_object = text({{"ab", linked()}, {"\xEF\xB7\x9F", linked(true)}});
  const Paragraph wide = text({{"\xF0\x9F\x98\x80" "a", linked()}});
  struct Case {
    const Paragraph* text;
    std::uint32_t offset;
    bool inside;
  };
  const std::vector<Case> cases = {
      {&one_link, 0, false}, {&one_link, 1, false}, {&one_link, 2, false}, {&one_link, 3, true},
      {&one_link, 4, false}, {&one_link, 6, false}, {&two_links, 2, true}, {&two_links, 0, false},
      {&two_links, 4, false}, {&before_object, 2, false}, {&wide, 2, true}, {&wide, 3, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offset);
    auto inside = position_in_hyperlink(*c.text, c.offset);
    ASSERT_TRUE(inside) << inside.error().message;
    EXPECT_EQ(*inside, c.inside);
  }
  for (const std::uint32_t bad : {1u, 4u}) {
    auto refused = position_in_hyperlink(wide, bad);
    ASSERT_FALSE(refused);
    EXPECT_EQ(std::string_view(refused.error().message), "Text range is outside the paragraph or splits a surrogate pair");
  }
}

}  // namespace lower_split_join_test
}  // namespace
}  // namespace onestore
