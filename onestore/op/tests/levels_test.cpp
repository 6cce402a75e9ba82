// Outline levels on writer-made pages: levels read through child levels and outline groups, regrouping a
// container's children (the worked example of four paragraphs at levels 2, 3, 4 and 2), the limits, table
// cells, the Level operation, and a regrouped page committed and opened again without its old groups.
#include "onestore/op/levels.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "onestore/op/tests/page_ops_fixture.hpp"
#include "onestore/op/structure.hpp"
#include "onestore/read/revisions.hpp"
#include "onestore/read/schema.hpp"
#include "onestore/section/commit.hpp"
#include "onestore/section/tests/section_support.hpp"
#include "onestore/section/working.hpp"
#include "onestore/write/edit_time.hpp"

namespace onestore {
namespace {
namespace levels_test {

using testing::EditSection;
using testing::message_of;
using testing::OpenedPage;
using testing::kEditFiletime;
using testing::kEditTime32;
using testing::TextPage;

using Levels = std::vector<std::pair<ExGuid, std::uint32_t>>;

// The shared page with paragraphs A, B, C, D under its paragraph P, which sits at level 1 in its outline
// (outline child level 1) and holds them at relative level 1.
struct FourPage {
  TextPage page;
  ExGuid a, b, c, d;
  FourPage() {
    const auto paragraph = [&](const char* text) { return testing::lay_out_paragraph(page, text); };
    a = paragraph("A");
    b = paragraph("B");
    c = paragraph("C");
    d = paragraph("D");
    page.layout.set(page.outline, PropertyUpdate{kLevelPid, {1}});
    page.layout.set(page.paragraph, testing::refs(kChildrenPid, {a, b, c, d}));
    page.layout.set(page.paragraph, PropertyUpdate{kLevelPid, {1}});
  }
};

TEST(OutlineLevels, TheWorkedExampleRegroupsFourParagraphs) {
  const FourPage four;
  OpenedPage o{four.page.open()};
  ASSERT_TRUE(o.s);
  ScopedEditTimeOverride time(kEditFiletime);
  EXPECT_EQ(o.level(four.page.paragraph), 1u);
  EXPECT_EQ(o.level(four.a), 2u);

  const Levels wanted{{four.a, 1}, {four.b, 2}, {four.c, 3}, {four.d, 1}};
  auto set = set_child_levels(o.context(), four.page.paragraph, wanted);
  ASSERT_TRUE(set) << message_of(set.error());

  const DocumentObject& p = o.object(four.page.paragraph);
  EXPECT_EQ(p.level, 1);
  ASSERT_EQ(p.children.size(), 4u);
  EXPECT_EQ(p.children[0], four.a);
  EXPECT_EQ(p.children[3], four.d);
  const ExGuid g1 = p.children[1], g2 = p.children[2];
  for (const auto& [group, child, level] : {std::tuple{g1, four.b, 1}, std::tuple{g2, four.c, 2}}) {
    const DocumentObject& g = o.object(group);
    EXPECT_TRUE(kind_of<kind::OutlineGroup>(g));
    EXPECT_EQ(g.jcid, kOutlineGroupJcid);
    EXPECT_EQ(g.level, level);
    EXPECT_EQ(g.children, std::vector<ExGuid>{child});
    EXPECT_EQ(g.modified, kEditTime32);
    EXPECT_EQ(group.n, 1u);
    // The group's properties in their order: the time, the level, the children.
    const auto& stored = std::get<object_data::Plain>(o.working().objects.revision.objects.at(group).data);
    auto parsed = parse_property_set(stored.bytes);
    ASSERT_TRUE(parsed);
    std::vector<std::uint32_t> order;
    for (const PropertyEntry& entry : parsed->sets.front()) order.push_back(property_key(entry.id));
    EXPECT_EQ(order, (std::vector<std::uint32_t>{property_key(kModifiedPid), property_key(kLevelPid),
                                                 property_key(kChildrenPid)}));
  }
  EXPECT_EQ(o.level(four.a), 2u);
  EXPECT_EQ(o.level(four.b), 3u);
  EXPECT_EQ(o.level(four.c), 4u);
  EXPECT_EQ(o.level(four.d), 2u);
  // The container and everything above it carry the edit time; the children are not rewritten.
  for (const ExGuid& id : {four.page.paragraph, four.page.outline, four.page.page}) {
    EXPECT_EQ(o.object(id).modified, kEditTime32) << ex_guid_text(id);
  }
  EXPECT_FALSE(o.object(four.a).modified);
}

TEST(OutlineLevels, GroupsFollowTheRunsOfLevels) {
  struct Case {
    std::string name;
    std::vector<std::uint32_t> levels;  // for A, B, C, D
    std::uint32_t lowest;
    std::vector<std::vector<int>> list;  // the container's list: a child index alone, or a group's children
  };
  const std::vector<Case> cases = {
      {"one level, no group", {2, 2, 2, 2}, 2, {{0}, {1}, {2}, {3}}},
      {"two in a row share a group", {1, 2, 2, 1}, 1, {{0}, {1, 2}, {3}}},
      {"separated by a shallower one", {1, 2, 1, 2}, 1, {{0}, {1}, {2}, {3}}},
      {"a group first", {3, 3, 1, 1}, 1, {{0, 1}, {2}, {3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FourPage four;
    OpenedPage o{four.page.open()};
    ASSERT_TRUE(o.s);
    ScopedEditTimeOverride time(kEditFiletime);
    const std::vector<ExGuid> ids{four.a, four.b, four.c, four.d};
    Levels wanted;
    for (std::size_t i = 0; i < ids.size(); ++i) wanted.emplace_back(ids[i], c.levels[i]);
    auto set = set_child_levels(o.context(), four.page.paragraph, wanted);
    ASSERT_TRUE(set) << message_of(set.error());
    const DocumentObject& p = o.object(four.page.paragraph);
    EXPECT_EQ(p.level, c.lowest);
    ASSERT_EQ(p.children.size(), c.list.size());
    for (std::size_t i = 0; i < c.list.size(); ++i) {
      const ExGuid& entry = p.children[i];
      const bool grouped = c.list[i].size() > 1 || c.levels[c.list[i][0]] != c.lowest;
      if (!grouped) {
        EXPECT_EQ(entry, ids[c.list[i][0]]);
        continue;
      }
      std::vector<ExGuid> held;
      for (int k : c.list[i]) held.push_back(ids[k]);
      EXPECT_EQ(o.object(entry).children, held);
    }
    for (std::size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(o.level(ids[i]), 1 + c.levels[i]);
  }
}

TEST(OutlineLevels, LevelsThatStayWriteNothing) {
  const FourPage four;
  OpenedPage o{four.page.open()};
  ASSERT_TRUE(o.s);
  const auto before = o.s->stored_bytes();
  const Levels same{{four.b, 1}, {four.page.text, 5}};  // the text is no child of P: ignored
  ASSERT_TRUE(set_child_levels(o.context(), four.page.paragraph, same));
  EXPECT_TRUE(o.working().changed.empty());
  EXPECT_EQ(o.s->stored_bytes(), before);
}

TEST(OutlineLevels, GroupingLimits) {
  const std::vector<ExGuid> ids{ExGuid{testing::fixture_guid(1), 90}, ExGuid{testing::fixture_guid(1), 91}};
  struct Case {
    std::string name;
    std::vector<std::uint32_t> levels;
    bool cell;
    std::string failure;  // empty: accepted
  };
  const std::vector<Case> cases = {
      {"lowest 0", {0, 1}, false, "Outline levels lie 1 to 31 deeper than their parent"},
      {"lowest 32", {32, 32}, false, "Outline levels lie 1 to 31 deeper than their parent"},
      {"1 and 32", {1, 32}, false, ""},
      {"1 and 33", {1, 33}, false, "Outline levels lie 1 to 31 deeper than their parent"},
      {"31 alone", {31, 31}, false, ""},
      {"a cell at two levels", {1, 2}, true, "Table cells hold no outline groups"},
      {"a cell at one level", {2, 2}, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto grouped = group_by_levels(ids, c.levels, c.cell);
    if (c.failure.empty()) {
      EXPECT_TRUE(grouped) << grouped.error().message;
    } else {
      ASSERT_FALSE(grouped);
      EXPECT_EQ(grouped.error().message, c.failure);
    }
  }
  auto runs = group_by_levels(ids, std::vector<std::uint32_t>{1, 32}, false);
  ASSERT_TRUE(runs);
  EXPECT_EQ(*runs, (LevelGroups{1, {LevelRun{1, {ids[0]}}, LevelRun{32, {ids[1]}}}}));
}

TEST(OutlineLevels, ContentLevelOfWhatIsNoParagraphIsZero) {
  const FourPage four;
  OpenedPage o{four.page.open()};
  ASSERT_TRUE(o.s);
  for (const ExGuid& id : {four.page.outline, four.page.title_node, four.page.title_outline, four.page.page}) {
    EXPECT_EQ(o.level(id), 0u) << ex_guid_text(id);
  }
}

TEST(OutlineLevels, TheLevelOperation) {
  struct Case {
    std::string name;
    std::function<std::pair<ExGuid, std::uint32_t>(const FourPage&)> op;
    std::string failure;
  };
  const std::vector<Case> cases = {
      {"at the parent's level", [](const FourPage& f) { return std::pair{f.b, 1u}; },
       "A paragraph lies deeper than its parent"},
      {"level 0", [](const FourPage& f) { return std::pair{f.b, 0u}; },
       "A paragraph lies deeper than its parent"},
      {"too deep", [](const FourPage& f) { return std::pair{f.b, 40u}; },
       "Outline levels lie 1 to 31 deeper than their parent"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FourPage four;
    OpenedPage o{four.page.open()};
    ASSERT_TRUE(o.s);
    const auto before = o.s->stored_bytes();
    const auto [paragraph, level] = c.op(four);
    auto applied = apply_level(o.context(), page_op::Level{paragraph, level});
    ASSERT_FALSE(applied);
    EXPECT_EQ(message_of(applied.error()), c.failure);
    EXPECT_TRUE(o.working().changed.empty());
  }
  const FourPage four;
  OpenedPage o{four.page.open()};
  ASSERT_TRUE(o.s);
  ScopedEditTimeOverride time(kEditFiletime);
  auto applied = apply_page_op(o.context(), page_op::Level{four.c, 4});
  ASSERT_TRUE(applied) << message_of(applied.error());
  EXPECT_EQ(o.level(four.b), 2u);
  EXPECT_EQ(o.level(four.c), 4u);
  EXPECT_EQ(o.level(four.d), 2u);
}

TEST(OutlineLevels, TableCellsKeepOneLevel) {
  {
    const testing::CellPage cells;
    OpenedPage o{cells.page.open()};
    ASSERT_TRUE(o.s);
    ScopedEditTimeOverride time(kEditFiletime);
    EXPECT_EQ(o.level(cells.cell), 0u);
    EXPECT_EQ(o.level(cells.first), 1u);
    auto refused = apply_page_op(o.context(), page_op::Level{cells.second, 2});
    ASSERT_FALSE(refused);
    EXPECT_EQ(message_of(refused.error()), "Table cells hold no outline groups");
  }
  const testing::CellPage lone(true);
  OpenedPage o{lone.page.open()};
  ASSERT_TRUE(o.s);
  ScopedEditTimeOverride time(kEditFiletime);
  auto applied = apply_page_op(o.context(), page_op::Level{lone.first, 3});
  ASSERT_TRUE(applied) << message_of(applied.error());
  EXPECT_EQ(o.object(lone.cell).level, 3);
  EXPECT_EQ(o.object(lone.cell).children, std::vector<ExGuid>{lone.first});
}

// Regrouping leaves the old groups without a reference: once committed, the written revision no longer
// holds them, while what they held is still there under the new groups.
TEST(OutlineLevels, OldGroupsAreGoneFromTheWrittenRevision) {
  const FourPage four;
  OpenedPage o{four.page.open()};
  ASSERT_TRUE(o.s);
  ScopedEditTimeOverride time(kEditFiletime);
  const ExGuid space = testing::PageLayout::space();
  ASSERT_TRUE(set_child_levels(o.context(), four.page.paragraph, Levels{{four.a, 1}, {four.b, 2}, {four.c, 3}, {four.d, 1}}));
  const std::vector<ExGuid> first = o.object(four.page.paragraph).children;
  const std::vector<ExGuid> old_groups{first[1], first[2]};

  OpenedPage reopened{std::make_unique<EditSection>()};
  reopened.s->section = testing::committed_and_reopened(o.s->section);
  EXPECT_EQ(reopened.level(four.c), 4u);
  for (const ExGuid& g : old_groups) EXPECT_TRUE(reopened.working().objects.revision.objects.contains(g));

  ASSERT_TRUE(set_child_levels(reopened.context(), four.page.paragraph, Levels{{four.b, 3}, {four.c, 3}}));
  const std::vector<ExGuid> second = reopened.object(four.page.paragraph).children;
  ASSERT_EQ(second.size(), 3u);
  // Already before the commit nothing on the page reaches them.
  for (const ExGuid& g : old_groups) EXPECT_FALSE(require_on_page(reopened.context(), g)) << ex_guid_text(g);
  EXPECT_EQ(reopened.object(second[1]).children, (std::vector<ExGuid>{four.b, four.c}));

  OpenSection again = testing::committed_and_reopened(reopened.s->section);
  auto working = working_revision(again, space);
  ASSERT_TRUE(working) << to_string(working.error());
  for (const ExGuid& g : old_groups) {
    EXPECT_FALSE((*working)->objects.revision.objects.contains(g)) << ex_guid_text(g);
    EXPECT_FALSE((*working)->view.decoded.objects.contains(g)) << ex_guid_text(g);
  }
  auto read = testing::read_back(current_image(again));
  ASSERT_TRUE(read);
  auto stored = load_active_default_revision(read->revisions, space);
  ASSERT_TRUE(stored) << to_string(stored.error());
  auto reached = reachable_object_ids(*stored);
  ASSERT_TRUE(reached) << to_string(reached.error());
  for (const ExGuid& g : old_groups) {
    EXPECT_EQ(std::ranges::find(*reached, g), reached->end()) << ex_guid_text(g);
    const auto declared = stored->objects.find(g);
    if (declared != stored->objects.end()) {
      EXPECT_EQ(declared->second.ref_count, 0u) << ex_guid_text(g);
    }
  }
  for (const ExGuid& kept : {four.a, four.b, four.c, four.d, second[1]}) {
    EXPECT_NE(std::ranges::find(*reached, kept), reached->end()) << ex_guid_text(kept);
  }
  OpenedPage last{std::make_unique<EditSection>()};
  last.s->section = std::move(again);
  EXPECT_EQ(last.level(four.b), 4u);
  EXPECT_EQ(last.level(four.c), 4u);
  EXPECT_EQ(last.level(four.d), 2u);
}

}  // namespace levels_test
}  // namespace
}  // namespace onestore
