#include "onestore/op/lower/lower.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "onestore/op/tests/lower_fixture.hpp"

namespace onestore {
namespace {
namespace lower_test {

using namespace testing;

TEST(Lowering, IdenticalPagesGiveNoOperations) {
  const Page page = page_of({outline_of(1, {text_para(2, "one"), text_para(3, "two", 2)})});
  expect_lowering(page, page, {});
}

TEST(Lowering, BadIndexesAreRefusedFirst) {
  const Page before = page_of({outline_of(1, {text_para(2, "one")})});
  Page repeated = before;
  first_paragraphs(repeated).push_back(text_para(2, "again"));
  expect_refused(before, repeated, "The page model repeats a paragraph identity");
  Page late_parent = page_of({outline_of(1, {text_para(3, "child", 2), text_para(2, "parent")})});
  expect_refused(before, late_parent, "A paragraph's parent must precede it in its container");
}

TEST(Lowering, OutlineChangeAcceptsAParentOutsideTheList) {
  const std::vector<PageParagraph> paragraphs = {text_para(3, "child", 2)};
  auto ops = lower_outline_change(lid(1), paragraphs, paragraphs, nullptr, {});
  ASSERT_TRUE(ops) << ops.error().message;
  EXPECT_TRUE(ops->empty());
}

// The working page would take these; a stored page never does, so a recorded edit would fail on every
// publish.
TEST(Lowering, PushRefusesWhatNoStoredPageTakes) {
  const Page page = page_of({outline_of(1, {text_para(2, "one")})});
  struct Case {
    PageOp op;
    std::string_view message;
  };
  const std::vector<Case> cases = {
      {page_op::Text{lid(1002), {0, 0}, std::string("a\0b", 3)}, "Use ordinary paragraph text"},
      {page_op::Text{lid(1002), {0, 0}, "two\nlines"}, "Use ordinary paragraph text"},
      {page_op::Text{lid(1002), {0, 0}, "\xEF\xBF\xBC"}, "Use ordinary paragraph text"},
      {page_op::Date{0, {{lid(1002), "12\r"}}}, "Use a date as one line of text"},
  };
  for (const auto& c : cases) {
    LoweringContext context;
    context.page = page;
    auto pushed = push_page_op(context, c.op);
    ASSERT_FALSE(pushed);
    EXPECT_EQ(std::string_view(pushed.error().message), c.message);
    EXPECT_TRUE(context.ops.empty());
    EXPECT_EQ(context.page, page);
  }
}

// An outline equal on both pages, whose definitions are too, is one the phases leave alone; the lowering
// beside it must be the one the page without it gives, and must still carry the page before to the page
// after. One whose list definition changed is walked again.
TEST(Lowering, OutlinesLeftAloneLowerAsWithoutThem) {
  const ExGuid kList = lid(50);
  PageParagraph listed = text_para(71, "listed");
  listed.lists = {kList};
  const Outline alone = outline_of(70, {listed, text_para(72, "nested", 71), table_para(73, {text_para(74, "cell")})});
  const Page before = page_of({outline_of(1, {text_para(2, "one"), text_para(3, "two", 2),
                                              table_para(4, {text_para(5, "in cell")})}),
                               outline_of(60, {text_para(61, "moves"), text_para(62, "stays")})});
  struct Case {
    const char* name;
    std::function<void(Page&)> edit;
    bool left_alone = true;
  };
  const std::vector<Case> cases{
      {"texts edited", [](Page& p) {
         std::get<TextObject>(first_paragraphs(p)[0].content).text = rich_text_with_format("one!", Format{});
         auto& cell = std::get<Table>(first_paragraphs(p)[2].content).rows[0].cells[0];
         std::get<TextObject>(cell.paragraphs[0].content).text = rich_text_with_format("in a cell", Format{});
       }},
      {"a paragraph added and one removed", [](Page& p) {
         auto& list = first_paragraphs(p);
         list.erase(list.begin() + 1);
         PageParagraph added = text_para(6, "new");
         std::get<TextObject>(added.content).text.spans[0].format.language = 0x0409;  // what the store gives it
         list.insert(list.begin(), added);
       }},
      {"a paragraph moved between outlines", [](Page& p) {
         auto& from = std::get<Outline>(p.objects[1]).paragraphs;
         first_paragraphs(p).push_back(from.front());
         from.erase(from.begin());
       }},
      // The outline left alone is among those moved around it, so the moves differ.
      {"outlines reordered", [](Page& p) { std::swap(p.objects[0], p.objects[1]); }, false},
      {"the list definition changed", [&](Page& p) { p.definitions.at(kList).format.bold = true; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Page plain_before = before;
    plain_before.definitions = {{kList, Definition{kind::List{}, {}}}};
    refresh_page_title(plain_before, std::nullopt);
    Page plain_after = plain_before;
    c.edit(plain_after);
    Page with_before = plain_before;
    with_before.objects.insert(with_before.objects.begin() + 1, alone);
    Page with_after = plain_after;
    with_after.objects.insert(with_after.objects.begin() + 1, alone);
    refresh_page_title(plain_after, std::nullopt);
    refresh_page_title(with_after, std::nullopt);
    auto expected = c.left_alone ? lower_page_change(plain_before, plain_after) : lower_page_change(with_before, with_after);
    ASSERT_TRUE(expected) << expected.error().message;
    expect_lowering(with_before, with_after, *expected);
  }
}

// The working page holds an outline left alone without its texts, but with what decides for the
// operations beside it: a list node one of its paragraphs holds is in use, so a paragraph elsewhere that
// takes the same list gets a copy of it.
TEST(Lowering, ListsOfOutlinesLeftAloneStayInUse) {
  const ExGuid kList = lid(50);
  PageParagraph listed = text_para(71, "listed");
  listed.lists = {kList};
  Page before = page_of({outline_of(1, {text_para(2, "one")}), outline_of(70, {listed})});
  before.definitions = {{kList, Definition{kind::List{}, {}}}};
  refresh_page_title(before, std::nullopt);
  Page after = before;
  first_paragraphs(after)[0].lists = {kList};
  auto ops = lower_page_change(before, after);
  ASSERT_TRUE(ops) << ops.error().message;
  ASSERT_EQ(ops->size(), 1u) << ops_text(*ops);
  const auto* list = std::get_if<page_op::List>(&ops->front());
  ASSERT_NE(list, nullptr) << ops_text(*ops);
  EXPECT_EQ(list->paragraph, lid(2));
  ASSERT_EQ(list->lists.size(), 1u);
  EXPECT_NE(list->lists[0].first, kList);
}

TEST(Lowering, DeepCollectionPutsCellsRightAfterTheirTable) {
  PageParagraph table_paragraph;
  table_paragraph.id = lid(10);
  Table table;
  table.id = lid(11);
  TableRow row;
  row.id = lid(12);
  TableCell cell;
  cell.id = lid(13);
  cell.paragraphs = {text_para(14, "in cell")};
  row.cells = {cell};
  table.rows = {row};
  table.columns = {TableColumn{100, false}};
  table_paragraph.content = table;
  const std::vector<PageParagraph> paragraphs = {text_para(2, "before"), table_paragraph, text_para(3, "after")};
  std::vector<const PageParagraph*> collected;
  collect_paragraphs_deep(paragraphs, collected);
  std::vector<ExGuid> ids;
  for (const auto* p : collected) ids.push_back(p->id);
  EXPECT_EQ(ids, (std::vector<ExGuid>{lid(2), lid(10), lid(14), lid(3)}));
}

TEST(Lowering, BareCopyKeepsTextButDropsWhatOtherOperationsSet) {
  PageParagraph p = text_para(2, "words");
  p.lists = {lid(50)};
  p.tags = {Tag{}};
  p.style = lid(51);
  p.collapsed = true;
  p.media.time_ms = 5;
  std::get<TextObject>(p.content).tags = {Tag{}};
  const PageParagraph bare = bare_paragraph(p);
  EXPECT_EQ(bare, text_para(2, "words"));
}

TEST(Lowering, FingerprintsTellFrozenObjectsApart) {
  Title title;
  title.id = lid(1);
  Title moved = title;
  moved.layout.x = 3.0f;
  Unsupported unsupported{lid(1), 0x60001, {}};
  EXPECT_EQ(frozen_object_fingerprint(PageObject{title}), frozen_object_fingerprint(PageObject{title}));
  EXPECT_NE(frozen_object_fingerprint(PageObject{title}), frozen_object_fingerprint(PageObject{moved}));
  EXPECT_NE(frozen_object_fingerprint(PageObject{title}), frozen_object_fingerprint(PageObject{unsupported}));
  EXPECT_FALSE(frozen_object_fingerprint(PageObject{Image{}}));
}

}  // namespace lower_test
}  // namespace
}  // namespace onestore
