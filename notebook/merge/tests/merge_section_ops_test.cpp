// Section operations during a merge: the local order each one leaves, anchors chosen again among pages the
// remote kept in place, page series kept together, and each kind merged onto writer-made sections whose
// pages or versions another writer deleted or moved.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "notebook/merge/merge.hpp"
#include "notebook/merge/section_ops.hpp"
#include "notebook/merge/tests/merge_support.hpp"
#include "onestore/page/open.hpp"
#include "onestore/section/pages.hpp"
#include "onestore/section/versions/versions.hpp"

namespace notebook {
namespace {
namespace merge_section_ops_test {

using onestore::ExGuid;
using onestore::Op;
using testing::changed_by_remote;
using testing::opened;
using testing::placed;
using testing::queued;
using testing::section_op;
namespace so = onestore::section_op;

ExGuid p(std::uint8_t n) { return ExGuid{onestore::testing::test_guid(0x40, n), 1}; }

PageOrder order_of(std::initializer_list<std::uint8_t> pages) {
  PageOrder order;
  for (std::uint8_t n : pages) order.push_back(PageLevel{p(n), 1});
  return order;
}

TEST(SurvivingAnchor, TheFirstPageFromTheAnchorOnThatStayed) {
  const PageOrder local = order_of({1, 2, 3, 4, 5});
  const PageOrder remote = order_of({1, 3, 4, 5});  // 2 deleted
  const std::set<ExGuid> moved{p(3)};
  struct Case {
    const char* name;
    ExGuid page;
    std::optional<ExGuid> anchor;
    std::optional<ExGuid> found;
  };
  const std::vector<Case> cases = {
      {"a kept anchor", p(9), p(1), p(1)},
      {"past a deleted and a moved page", p(9), p(2), p(4)},
      {"never the placed page itself", p(4), p(2), p(5)},
      {"no anchor", p(9), std::nullopt, std::nullopt},
      {"an anchor the local order lacks", p(9), p(8), std::nullopt},
      {"nothing left behind it", p(5), p(5), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(surviving_anchor(local, remote, moved, c.page, c.anchor), c.found) << c.name;
  EXPECT_EQ(surviving_anchor({}, remote, moved, p(9), p(1)), std::nullopt) << "an empty local order";
}

TEST(SkipGroupedPages, NothingLandsInsideAPageSeries) {
  const ExGuid s1 = onestore::testing::test_ex_guid(0x50, 1), s2 = onestore::testing::test_ex_guid(0x50, 2);
  const PageOrder remote = order_of({1, 2, 3, 4, 5, 6});
  // 1 2 3 one series, 4 another, 5 and 6 in none.
  const PageSeriesMap series{{p(1), s1}, {p(2), s1}, {p(3), s1}, {p(4), s2}};
  struct Case {
    const char* name;
    std::optional<ExGuid> anchor;
    std::optional<ExGuid> found;
  };
  const std::vector<Case> cases = {
      {"the first page", p(1), p(1)},
      {"the second page of a series", p(2), p(4)},
      {"the first page of the next series", p(4), p(4)},
      {"pages of no series count as one group", p(6), std::nullopt},
      {"the first page outside any series after a series", p(5), p(5)},
      {"no anchor", std::nullopt, std::nullopt},
      {"an anchor the remote lacks", p(9), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(skip_grouped_pages(remote, series, c.anchor), c.found) << c.name;
}

TEST(LocalOrder, EachKindReflected) {
  onestore::PageCreation creation;
  creation.guid = onestore::testing::test_guid(0x40, 9);
  struct Case {
    const char* name;
    onestore::SectionOp op;
    PageOrder after;
  };
  onestore::PageCreation before_two = creation;
  before_two.before = p(2);
  onestore::PageCreation before_gone = creation;
  before_gone.before = p(8);
  PageOrder relevelled = order_of({1, 3, 2});
  relevelled[2].level = 2;
  const std::vector<Case> cases = {
      {"a new page in front of its anchor", so::Create{before_two}, order_of({1, 9, 2, 3})},
      {"a new page without anchor", so::Import{creation, {}}, order_of({1, 2, 3, 9})},
      {"a new page whose anchor is gone", so::Create{before_gone}, order_of({1, 2, 3, 9})},
      {"a placement at the end with its level", so::Pages{{placed(p(2), std::nullopt, 2)}}, relevelled},
      {"a placement in front of an anchor", so::Pages{{placed(p(3), p(1))}}, order_of({3, 1, 2})},
      {"a placement of a page the order lacks", so::Pages{{placed(p(7), p(1))}}, order_of({1, 2, 3})},
      {"a level only",
       so::Pages{{onestore::PageEdit{creation.guid, p(3), 1, onestore::page_position::Keep{}}}}, order_of({1, 2, 3})},
      {"a deletion", so::Delete{{p(1), p(3), p(7)}}, order_of({2})},
      {"the colour", so::Color{1}, order_of({1, 2, 3})},
  };
  for (const Case& c : cases) {
    PageOrder order = order_of({1, 2, 3});
    reflect_in_local_order(order, c.op);
    EXPECT_EQ(order, c.after) << c.name;
  }
}

// Pages P1 .. P4 of one outline each; P2 has a subpage P2a after it when asked.
onestore::testing::SectionStore pages_section(bool subpage, std::uint32_t edits = 0, bool versions = false) {
  std::vector<testing::TestPage> pages;
  for (const char* title : {"P1", "P2", "P2a", "P3", "P4"}) {
    const bool sub = std::string(title) == "P2a";
    if (sub && !subpage) continue;
    pages.push_back(testing::TestPage{title, sub ? 2u : 1u, {title}});
  }
  return testing::section_of(pages, 45, edits, versions);
}

class SectionMerge : public ::testing::Test {
 protected:
  void use(onestore::testing::SectionStore store) { base_ = std::move(store); }
  const ExGuid& page(std::size_t i) const { return base_.pages[i].space; }

  onestore::PageCreation creation(std::uint8_t tag, std::optional<ExGuid> before) const {
    onestore::PageCreation c;
    c.guid = onestore::testing::test_guid(0x7C, tag);
    c.series_guid = onestore::testing::test_guid(0x7D, tag);
    c.before = before;
    c.title = "New";
    c.author = "Ann";
    c.created = 1307088000;
    return c;
  }

  // The queue merged onto what the remote's operations made of the base; the page list afterwards.
  MergeOutcome merged(std::vector<Op> remote_ops, const std::vector<QueuedEdit>& edits) {
    onestore::OpenSection base = opened(base_.image);
    onestore::OpenSection remote = opened(changed_by_remote(base_.image, std::move(remote_ops)));
    auto outcome = merge_page_edits(base, remote, edits, {});
    EXPECT_TRUE(outcome) << (outcome ? "" : to_string(outcome.error()));
    auto listed = page_order(remote);
    EXPECT_TRUE(listed);
    pages_after_.clear();
    if (listed) {
      for (const PageLevel& entry : *listed) pages_after_.push_back(entry.page);
    }
    return outcome ? std::move(*outcome) : MergeOutcome{};
  }

  onestore::testing::SectionStore base_ = pages_section(false);
  std::vector<ExGuid> pages_after_;
};

TEST_F(SectionMerge, ANewPageInFrontOfAPageTheRemoteDeleted) {
  const onestore::PageCreation queued_page = creation(1, page(1));
  const MergeOutcome outcome =
      merged({section_op(so::Delete{{page(1)}})}, {queued(1, {section_op(so::Create{queued_page})})});
  onestore::PageCreation expected = queued_page;
  expected.before = page(2);
  ASSERT_EQ(outcome.rebased.size(), 1u);
  EXPECT_EQ(outcome.rebased[0].ops, std::vector<Op>{section_op(so::Create{expected})});
  const ExGuid made{queued_page.guid, 1};
  EXPECT_EQ(pages_after_, (std::vector<ExGuid>{page(0), made, page(2), page(3)}));
}

TEST_F(SectionMerge, ANewPageInFrontOfAPageTheRemoteMovedTakesTheNextOne) {
  const onestore::PageCreation queued_page = creation(2, page(1));
  const MergeOutcome outcome = merged({section_op(so::Pages{{placed(page(1), std::nullopt)}})},
                                      {queued(1, {section_op(so::Create{queued_page})})});
  ASSERT_EQ(outcome.rebased.size(), 1u);
  onestore::PageCreation expected = queued_page;
  expected.before = page(2);
  EXPECT_EQ(outcome.rebased[0].ops, std::vector<Op>{section_op(so::Create{expected})});
  EXPECT_EQ(pages_after_, (std::vector<ExGuid>{page(0), ExGuid{queued_page.guid, 1}, page(2), page(3), page(1)}));
}

TEST_F(SectionMerge, ANewPageInFrontOfASubpageGoesBehindItsSeries) {
  use(pages_section(true));
  // P1 P2 P2a P3 P4; the remote changed only a page's text, so nothing moved.
  const onestore::PageCreation queued_page = creation(3, page(2));
  const MergeOutcome outcome =
      merged({testing::page_op(page(4), onestore::page_op::Text{*base_.pages[4].elements[0][0].text, {0, 0}, "x"})},
             {queued(1, {section_op(so::Create{queued_page})})});
  ASSERT_EQ(outcome.rebased.size(), 1u);
  onestore::PageCreation expected = queued_page;
  expected.before = page(3);
  EXPECT_EQ(outcome.rebased[0].ops, std::vector<Op>{section_op(so::Create{expected})});
  EXPECT_EQ(pages_after_, (std::vector<ExGuid>{page(0), page(1), page(2), ExGuid{queued_page.guid, 1}, page(3), page(4)}));
}

TEST_F(SectionMerge, ANewPageAtTheEndStaysThere) {
  const onestore::PageCreation queued_page = creation(4, std::nullopt);
  const MergeOutcome outcome =
      merged({section_op(so::Delete{{page(3)}})}, {queued(1, {section_op(so::Create{queued_page})})});
  EXPECT_TRUE(outcome.rebased.empty());
  EXPECT_EQ(pages_after_, (std::vector<ExGuid>{page(0), page(1), page(2), ExGuid{queued_page.guid, 1}}));
}

TEST_F(SectionMerge, MovesOfPagesTheRemoteMovedOrDeletedAreDropped) {
  const MergeOutcome outcome = merged(
      {section_op(so::Pages{{placed(page(1), std::nullopt)}}), section_op(so::Delete{{page(2)}})},
      {queued(1, {section_op(so::Pages{{placed(page(1), page(0))}})}),
       queued(2, {section_op(so::Pages{{placed(page(2), page(0)), placed(page(3), page(0))}})})});
  ASSERT_EQ(outcome.rebased.size(), 2u);
  EXPECT_TRUE(outcome.rebased[0].ops.empty());
  // The remote order wins for P2; P3 is gone; only P4's move is kept, its anchor still there.
  ASSERT_EQ(outcome.rebased[1].ops.size(), 1u);
  const auto& kept = std::get<so::Pages>(std::get<onestore::op::Section>(outcome.rebased[1].ops[0]).op);
  ASSERT_EQ(kept.edits.size(), 1u);
  EXPECT_EQ(kept.edits[0].space, page(3));
  EXPECT_EQ(pages_after_, (std::vector<ExGuid>{page(3), page(0), page(1)}));
  EXPECT_TRUE(outcome.conflicts.empty());
}

TEST_F(SectionMerge, AConflictCopyOfAPageTheRemoteDeletedBecomesAnImport) {
  onestore::OpenSection base = opened(base_.image);
  auto model = onestore::open_page_model(base, page(1));
  ASSERT_TRUE(model);
  const onestore::PageCreation copy_page = creation(5, std::nullopt);
  const so::Conflict conflict{page(1), copy_page, *model, {}};
  const MergeOutcome outcome =
      merged({section_op(so::Delete{{page(1)}})}, {queued(1, {section_op(conflict)})});
  ASSERT_EQ(outcome.rebased.size(), 1u);
  EXPECT_EQ(outcome.rebased[0].ops, std::vector<Op>{section_op(so::Import{copy_page, *model})});
  EXPECT_EQ(pages_after_, (std::vector<ExGuid>{page(0), page(2), page(3), ExGuid{copy_page.guid, 1}}));

  // While the page is there, the conflict copy is applied as queued.
  const MergeOutcome kept = merged({section_op(so::Delete{{page(3)}})}, {queued(1, {section_op(conflict)})});
  EXPECT_TRUE(kept.rebased.empty());
}

// A writer typing on into its conflict copy queues the copy's later version under the copy's own name.
// Where the remote still holds that copy, the version goes into it; where the other writer deleted it, a
// fresh copy holds the version instead of its being lost.
TEST_F(SectionMerge, AConflictCopyTypedIntoTakesItsVersionOrIsMadeAfresh) {
  const onestore::PageCreation copy_page = creation(7, std::nullopt);
  const ExGuid copy{copy_page.guid, 1};
  {
    onestore::OpenSection base = opened(base_.image);
    auto model = onestore::open_page_model(base, page(1));
    ASSERT_TRUE(model);
    base_.image = changed_by_remote(base_.image, {section_op(so::Conflict{page(1), copy_page, *model, {}})});
  }
  onestore::OpenSection base = opened(base_.image);
  auto typed = onestore::open_page_model(base, copy);
  ASSERT_TRUE(typed) << to_string(typed.error());
  std::optional<ExGuid> text;
  for (onestore::PageObject& object : typed->objects) {
    auto* outline = std::get_if<onestore::Outline>(&object);
    if (!outline || outline->paragraphs.empty()) continue;
    auto& held = std::get<onestore::TextObject>(outline->paragraphs.front().content);
    held.text.text += "x";
    held.text.spans.back().end = held.text.text.size();
    text = held.id;
  }
  ASSERT_TRUE(text);
  const so::Conflict later{page(1), copy_page, *typed, {*text}};

  struct Case {
    const char* name;
    std::vector<Op> remote;
    bool same_copy;
  };
  const std::vector<Case> cases = {
      {"the copy still there", {section_op(so::Delete{{page(3)}})}, true},
      {"the copy deleted", {section_op(so::Delete{{copy}})}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    onestore::OpenSection from = opened(base_.image);
    onestore::OpenSection remote = opened(changed_by_remote(base_.image, c.remote));
    const std::vector<QueuedEdit> edits = {queued(1, {section_op(later)})};
    auto outcome = merge_page_edits(from, remote, edits, {});
    ASSERT_TRUE(outcome) << to_string(outcome.error());
    EXPECT_TRUE(outcome->conflicts.empty());
    EXPECT_EQ(outcome->rebased.empty(), c.same_copy);
    auto listed = onestore::list_pages_with_metadata(remote);
    ASSERT_TRUE(listed) << to_string(listed.error());
    ASSERT_EQ(listed->size(), 1u);
    ASSERT_EQ(listed->front().conflicts.size(), 1u);
    const ExGuid held = listed->front().conflicts.front().space;
    EXPECT_EQ(held == copy, c.same_copy);
    auto model = onestore::open_page_model(remote, held);
    ASSERT_TRUE(model) << to_string(model.error());
    std::vector<std::string> texts;
    for (const onestore::PageObject& object : model->objects) {
      const auto* outline = std::get_if<onestore::Outline>(&object);
      if (!outline) continue;
      for (const onestore::PageParagraph& paragraph : outline->paragraphs) {
        if (const auto* held_text = std::get_if<onestore::TextObject>(&paragraph.content)) {
          texts.push_back(held_text->text.text);
        }
      }
    }
    EXPECT_EQ(texts, std::vector<std::string>{"P2x"});
  }
}

TEST_F(SectionMerge, ADeletionOfAPageTheQueueCreatedIsKept) {
  const onestore::PageCreation queued_page = creation(6, std::nullopt);
  const ExGuid made{queued_page.guid, 1};
  const MergeOutcome outcome = merged(
      {testing::page_op(page(0), onestore::page_op::Text{*base_.pages[0].elements[0][0].text, {0, 0}, "x"})},
      {queued(1, {section_op(so::Create{queued_page})}), queued(2, {section_op(so::Delete{{made, page(0), page(1)}})})});
  // P1 changed remotely: its deletion goes; P2 and the queue's own page are deleted.
  ASSERT_EQ(outcome.rebased.size(), 1u);
  EXPECT_EQ(outcome.rebased[0], (RebasedEdit{2, {section_op(so::Delete{{made, page(1)}})}, testing::kQueuedAt}));
  EXPECT_EQ(pages_after_, (std::vector<ExGuid>{page(0), page(2), page(3)}));
}

TEST_F(SectionMerge, VersionsTheRemoteNoLongerStoresAreDropped) {
  use(pages_section(false, 3, true));
  const std::vector<ExGuid>& versions = base_.pages[0].versions;
  ASSERT_EQ(versions.size(), 3u);
  const std::vector<Op> remote = {section_op(so::DeleteVersions{page(0), {versions[0], versions[2]}})};
  const MergeOutcome outcome =
      merged(remote, {queued(1, {section_op(so::RestoreVersion{page(0), versions[0], onestore::testing::test_guid(0x7E)})}),
                      queued(2, {section_op(so::DeleteVersions{page(0), versions})})});
  ASSERT_EQ(outcome.rebased.size(), 2u);
  EXPECT_TRUE(outcome.rebased[0].ops.empty());
  EXPECT_EQ(outcome.rebased[1].ops, std::vector<Op>{section_op(so::DeleteVersions{page(0), {versions[1]}})});

  // A version the remote still stores is restored as queued.
  const MergeOutcome restored = merged(
      remote, {queued(1, {section_op(so::RestoreVersion{page(0), versions[1], onestore::testing::test_guid(0x7E)})})});
  EXPECT_TRUE(restored.rebased.empty());
}

}  // namespace merge_section_ops_test
}  // namespace
}  // namespace notebook
