// Paragraph insertion and moves on writer-made pages: where new paragraphs go (before an anchor in an
// outline group, nested under earlier ones, into table cells) and at which levels, every refusal with
// the page left as it was, moves among the page's objects and into containers with their levels, and the
// structural queries.
#include "onestore/op/structure.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "onestore/op/tests/page_ops_fixture.hpp"
#include "onestore/op/levels.hpp"
#include "onestore/read/schema.hpp"
#include "onestore/section/working.hpp"
#include "onestore/write/edit_time.hpp"

namespace onestore {
namespace {
namespace structure_test {

using testing::EditSection;
using testing::message_of;
using testing::OpenedPage;
using testing::new_text_paragraph;

ExGuid fresh(std::uint32_t n) { return testing::new_identity(n); }
PageParagraph text_paragraph(std::uint32_t n, std::uint32_t level, std::optional<ExGuid> parent = std::nullopt) {
  return new_text_paragraph(n, level, parent);
}
using testing::kEditFiletime;
using testing::TextPage;

// The shared page, its outline at child level 1, with a second paragraph Q after P and an outline group
// (child level 1) after Q holding A; a second outline on the page; P holds the text of the shared page.
struct GroupPage {
  TextPage page;
  ExGuid q, group, a, inner_group, b, second_outline, second_paragraph;
  GroupPage() {
    const auto paragraph = [&](const char* text) { return testing::lay_out_paragraph(page, text); };
    q = paragraph("Q");
    a = paragraph("A");
    b = paragraph("B");
    inner_group = page.layout.add(kOutlineGroupJcid, {testing::refs(kChildrenPid, {b}), PropertyUpdate{kLevelPid, {1}}});
    group = page.layout.add(kOutlineGroupJcid, {testing::refs(kChildrenPid, {a, inner_group}), PropertyUpdate{kLevelPid, {1}}});
    page.layout.set(page.outline, testing::refs(kChildrenPid, {page.paragraph, q, group}));
    page.layout.set(page.outline, PropertyUpdate{kLevelPid, {1}});
    second_paragraph = paragraph("S");
    second_outline = page.layout.add(kOutlineJcid, {testing::refs(kChildrenPid, {second_paragraph}),
                                                    testing::f32_of(kLayoutXPid, 1.0f), testing::f32_of(kLayoutYPid, 6.0f),
                                                    PropertyUpdate{kLevelPid, {1}}});
    page.layout.set(page.page, testing::refs(kChildrenPid, {page.outline, second_outline}));
  }
};

TEST(Structure, TheQueries) {
  const GroupPage g;
  OpenedPage o{g.page.open()};
  ASSERT_TRUE(o.s);
  EXPECT_TRUE(require_on_page(o.context(), g.a));
  auto missing = require_on_page(o.context(), fresh(1));
  ASSERT_FALSE(missing);
  EXPECT_EQ(message_of(missing.error()), ex_guid_text(fresh(1)) + " is not on the page");
  // Through two nested groups to the outline.
  EXPECT_EQ(content_parent(o.context(), g.b), g.page.outline);
  EXPECT_EQ(single_parent(o.context(), g.b), g.inner_group);
  EXPECT_EQ(content_parent(o.context(), g.q), g.page.outline);
  auto page_has_none = single_parent(o.context(), g.page.page);
  ASSERT_FALSE(page_has_none);
  EXPECT_EQ(message_of(page_has_none.error()), "Page content must have one parent");
  EXPECT_EQ(o.level(g.q), 1u);
  EXPECT_EQ(o.level(g.a), 2u);
  EXPECT_EQ(o.level(g.b), 3u);
}

TEST(Structure, InsertBeforeAnAnchorInAnOutlineGroup) {
  const GroupPage g;
  OpenedPage o{g.page.open()};
  ASSERT_TRUE(o.s);
  const std::vector<PageParagraph> paragraphs{text_paragraph(1, 2), text_paragraph(2, 2)};
  auto inserted = o.apply(page_op::Insert{g.page.outline, g.a, paragraphs});
  ASSERT_TRUE(inserted) << message_of(inserted.error());
  EXPECT_EQ(o.object(g.group).children, (std::vector<ExGuid>{fresh(1), fresh(2), g.a, g.inner_group}));
  EXPECT_EQ(o.level(fresh(1)), 2u);
  EXPECT_EQ(o.level(g.b), 3u);
}

TEST(Structure, InsertAtAnotherLevelBeforeAGroupedAnchorKeepsTheLevel) {
  const GroupPage g;
  OpenedPage o{g.page.open()};
  ASSERT_TRUE(o.s);
  auto inserted = o.apply(page_op::Insert{g.page.outline, g.a, {text_paragraph(1, 1)}});
  ASSERT_TRUE(inserted) << message_of(inserted.error());
  EXPECT_EQ(o.level(fresh(1)), 1u);
  EXPECT_EQ(o.level(g.a), 2u);
  EXPECT_EQ(o.level(g.b), 3u);
  const std::vector<ExGuid>& list = o.object(g.page.outline).children;
  ASSERT_EQ(list.size(), 5u);
  EXPECT_EQ(list[1], g.q);
  EXPECT_EQ(list[2], fresh(1));
}

TEST(Structure, InsertNestedParagraphs) {
  const GroupPage g;
  OpenedPage o{g.page.open()};
  ASSERT_TRUE(o.s);
  const std::vector<PageParagraph> paragraphs{text_paragraph(1, 1), text_paragraph(2, 2, fresh(1)),
                                              text_paragraph(3, 4, fresh(2))};
  auto inserted = o.apply(page_op::Insert{g.page.outline, g.q, paragraphs});
  ASSERT_TRUE(inserted) << message_of(inserted.error());
  const std::vector<ExGuid>& list = o.object(g.page.outline).children;
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[1], fresh(1));
  EXPECT_EQ(list[2], g.q);
  EXPECT_EQ(o.object(fresh(1)).children, std::vector<ExGuid>{fresh(2)});
  EXPECT_EQ(o.object(fresh(2)).children, std::vector<ExGuid>{fresh(3)});
  EXPECT_EQ(o.level(fresh(1)), 1u);
  EXPECT_EQ(o.level(fresh(2)), 2u);
  EXPECT_EQ(o.level(fresh(3)), 4u);
  EXPECT_EQ(o.object(fresh(2)).level, 2);  // two levels below its parent
}

TEST(Structure, InsertUnderAParagraphAndIntoACell) {
  {
    const GroupPage g;
    OpenedPage o{g.page.open()};
    ASSERT_TRUE(o.s);
    auto inserted = o.apply(page_op::Insert{g.a, std::nullopt, {text_paragraph(1, 4)}});
    ASSERT_TRUE(inserted) << message_of(inserted.error());
    EXPECT_EQ(o.object(g.a).children, std::vector<ExGuid>{fresh(1)});
    EXPECT_EQ(o.level(fresh(1)), 4u);
  }
  const testing::CellPage cells(true);
  const ExGuid cell = cells.cell, in_cell = cells.first;
  const TextPage& page = cells.page;
  OpenedPage o{page.open()};
  ASSERT_TRUE(o.s);
  auto inserted = o.apply(page_op::Insert{cell, std::nullopt, {text_paragraph(1, 1)}});
  ASSERT_TRUE(inserted) << message_of(inserted.error());
  EXPECT_EQ(o.object(cell).children, (std::vector<ExGuid>{in_cell, fresh(1)}));
  EXPECT_EQ(o.object(cell).level, 1);
  EXPECT_EQ(o.level(fresh(1)), 1u);
  // A paragraph moved into the cell takes the cell's level; the cell's stays.
  ASSERT_TRUE(o.apply(page_op::Insert{page.outline, std::nullopt, {text_paragraph(2, 3)}}));
  auto moved = o.apply(page_op::Move{fresh(2), cell, in_cell});
  ASSERT_TRUE(moved) << message_of(moved.error());
  EXPECT_EQ(o.object(cell).children, (std::vector<ExGuid>{fresh(2), in_cell, fresh(1)}));
  EXPECT_EQ(o.object(cell).level, 1);
  EXPECT_EQ(o.level(fresh(2)), 1u);
}

TEST(Structure, RefusalsLeaveThePageAsItWas) {
  struct Case {
    std::string name;
    std::function<PageOp(const GroupPage&)> op;
    std::string failure;  // empty: A already exists
  };
  const auto one = [](PageParagraph p) { return std::vector<PageParagraph>{std::move(p)}; };
  const std::vector<Case> cases = {
      {"no paragraphs", [](const GroupPage& g) { return page_op::Insert{g.page.outline, std::nullopt, {}}; },
       "Insert at least one paragraph"},
      {"an anchor not on the page",
       [&](const GroupPage& g) { return page_op::Insert{g.page.outline, fresh(50), one(text_paragraph(1, 1))}; },
       ex_guid_text(fresh(50)) + " is not on the page"},
      {"an anchor of another container",
       [&](const GroupPage& g) { return page_op::Insert{g.page.outline, g.second_paragraph, one(text_paragraph(1, 1))}; },
       "The anchor is no child of the container"},
      {"a parent named after its child",
       [](const GroupPage& g) {
         return page_op::Insert{g.page.outline, std::nullopt,
                                {text_paragraph(1, 1), text_paragraph(2, 3, fresh(3)), text_paragraph(3, 2, fresh(1))}};
       },
       "An inserted paragraph's parent precedes it among them"},
      {"a paragraph its own parent",
       [&](const GroupPage& g) { return page_op::Insert{g.page.outline, std::nullopt, one(text_paragraph(1, 1, fresh(1)))}; },
       "An inserted paragraph's parent precedes it among them"},
      {"an identity on the page",
       [&](const GroupPage& g) {
         PageParagraph p = text_paragraph(1, 1);
         p.id = g.a;
         return page_op::Insert{g.page.outline, std::nullopt, one(p)};
       },
       ""},
      {"a zero GUID whatever its n",
       [&](const GroupPage& g) {
         PageParagraph p = text_paragraph(1, 1);
         p.id = ExGuid{Guid{}, 9};
         return page_op::Insert{g.page.outline, std::nullopt, one(p)};
       },
       ex_guid_text(ExGuid{Guid{}, 9}) + " already exists"},
      {"one identity twice",
       [](const GroupPage& g) {
         PageParagraph second = text_paragraph(2, 1);
         std::get<TextObject>(second.content).id = fresh(1);
         return page_op::Insert{g.page.outline, std::nullopt, {text_paragraph(1, 1), second}};
       },
       ex_guid_text(fresh(1)) + " already exists"},
      {"a nested cell reusing the paragraph's identity",
       [&](const GroupPage& g) {
         PageParagraph p = text_paragraph(1, 1);
         TableCell cell{fresh(1), {}, {}, std::nullopt, {text_paragraph(20, 1)}, {}};
         p.content = Table{fresh(30), {TableColumn{72, false}}, {TableRow{fresh(31), {cell}}}, std::nullopt, {}, {}};
         return page_op::Insert{g.page.outline, std::nullopt, one(p)};
       },
       ex_guid_text(fresh(1)) + " already exists"},
      {"a style", [&](const GroupPage& g) {
         PageParagraph p = text_paragraph(1, 1);
         p.style = g.page.style_a;
         return page_op::Insert{g.page.outline, std::nullopt, one(p)};
       },
       "Set styles, lists, tags and collapse state with their own ops"},
      {"not below the container",
       [&](const GroupPage& g) { return page_op::Insert{g.a, std::nullopt, one(text_paragraph(1, 2))}; },
       "A paragraph lies deeper than its parent"},
      {"a child not below its new parent",
       [&](const GroupPage& g) {
         return page_op::Insert{g.page.outline, std::nullopt, {text_paragraph(1, 2), text_paragraph(2, 2, fresh(1))}};
       },
       "A paragraph lies deeper than its parent"},
      {"into itself", [](const GroupPage& g) { return page_op::Move{g.page.paragraph, g.page.paragraph, std::nullopt}; },
       "A subtree cannot move inside itself"},
      {"into its own subtree", [](const GroupPage& g) { return page_op::Move{g.page.outline, g.b, std::nullopt}; },
       "A subtree cannot move inside itself"},
      {"to a parent not on the page", [](const GroupPage& g) { return page_op::Move{g.q, fresh(60), std::nullopt}; },
       ex_guid_text(fresh(60)) + " is not on the page"},
      {"before an anchor not on the page", [](const GroupPage& g) { return page_op::Move{g.q, g.a, fresh(61)}; },
       ex_guid_text(fresh(61)) + " is not on the page"},
      {"before an anchor of another container",
       [](const GroupPage& g) { return page_op::Move{g.q, g.second_outline, g.a}; }, "The anchor is no child of the container"},
      {"to the page before a paragraph", [](const GroupPage& g) { return page_op::Move{g.second_outline, std::nullopt, g.q}; },
       "The anchor is not on the page"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const GroupPage g;
    OpenedPage o{g.page.open()};
    ASSERT_TRUE(o.s);
    const auto before = o.s->stored_bytes();
    auto applied = o.apply_edit(c.op(g));
    ASSERT_FALSE(applied);
    const std::string failure = c.failure.empty() ? ex_guid_text(g.a) + " already exists" : c.failure;
    EXPECT_EQ(to_string(applied.error()), failure);
    EXPECT_EQ(o.stored_bytes(), before);
  }
}

TEST(Structure, MovesIntoContainersKeepTheLevel) {
  const GroupPage g;
  OpenedPage o{g.page.open()};
  ASSERT_TRUE(o.s);
  // B (level 3) under Q (level 1): two levels below it.
  auto moved = o.apply(page_op::Move{g.b, g.q, std::nullopt});
  ASSERT_TRUE(moved) << message_of(moved.error());
  EXPECT_EQ(o.object(g.q).children, std::vector<ExGuid>{g.b});
  EXPECT_EQ(o.level(g.b), 3u);
  // A (level 2) before P, straight in the outline: it goes into a group of its own to stay at level 2.
  auto back = o.apply(page_op::Move{g.a, g.page.outline, g.page.paragraph});
  ASSERT_TRUE(back) << message_of(back.error());
  EXPECT_EQ(o.level(g.a), 2u);
  EXPECT_EQ(o.level(g.page.paragraph), 1u);
  const std::vector<ExGuid>& list = o.object(g.page.outline).children;
  EXPECT_EQ(std::ranges::find(list, g.page.paragraph) - list.begin(), 1);
  // A paragraph that lay shallower than its new parent lies one level below it.
  auto under = o.apply(page_op::Move{g.q, g.a, std::nullopt});
  ASSERT_TRUE(under) << message_of(under.error());
  EXPECT_EQ(o.level(g.q), 3u);
  EXPECT_EQ(o.level(g.b), 5u);
}

TEST(Structure, MovesAmongThePageObjects) {
  const GroupPage g;
  OpenedPage o{g.page.open()};
  ASSERT_TRUE(o.s);
  auto moved = o.apply(page_op::Move{g.second_outline, std::nullopt, g.page.outline});
  ASSERT_TRUE(moved) << message_of(moved.error());
  EXPECT_EQ(o.object(g.page.page).children, (std::vector<ExGuid>{g.second_outline, g.page.outline}));
  auto last = o.apply(page_op::Move{g.second_outline, std::nullopt, std::nullopt});
  ASSERT_TRUE(last) << message_of(last.error());
  EXPECT_EQ(o.object(g.page.page).children, (std::vector<ExGuid>{g.page.outline, g.second_outline}));
}

TEST(Structure, AMoveNeedsAPageSpaceOfOnePage) {
  GroupPage two;
  const ExGuid other = two.page.layout.add(kPageJcid, {});
  two.page.layout.set(two.page.manifest, testing::refs(kContentsPid, {two.page.page, other}));
  OpenedPage o{two.page.open()};
  ASSERT_TRUE(o.s);
  auto refused = o.apply(page_op::Move{two.second_outline, std::nullopt, std::nullopt});
  ASSERT_FALSE(refused);
  EXPECT_EQ(message_of(refused.error()), "Choose a page space holding one page");
}

}  // namespace structure_test
}  // namespace
}  // namespace onestore
