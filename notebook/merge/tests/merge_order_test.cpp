// Page order during a merge: moved pages over page lists and over writer-made sections the remote
// reordered, re-levelled or lost its root in; and the rule that keeps or drops a queued page deletion.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "notebook/merge/order.hpp"
#include "notebook/merge/tests/merge_support.hpp"
#include "onestore/section/working.hpp"

namespace notebook {
namespace {
namespace merge_order_test {

using onestore::ExGuid;
using testing::changed_by_remote;
using testing::opened;
using testing::placed;
using testing::section_op;
namespace so = onestore::section_op;

ExGuid p(std::uint8_t n) { return onestore::testing::test_ex_guid(0x40, n); }
ExGuid series(std::uint8_t n) { return onestore::testing::test_ex_guid(0x50, n); }

PageOrder order_of(std::initializer_list<std::uint8_t> pages) {
  PageOrder order;
  for (std::uint8_t n : pages) order.push_back(PageLevel{p(n), 1});
  return order;
}

TEST(MovedPages, LongestStableRunOfPageLists) {
  struct Case {
    const char* name;
    PageOrder base;
    PageOrder remote;
    PageSeriesMap base_series;
    PageSeriesMap remote_series;
    std::set<ExGuid> moved;
  };
  PageOrder relevelled = order_of({1, 2, 3});
  relevelled[1].level = 2;
  const std::vector<Case> cases = {
      {"one page moved back", order_of({1, 2, 3, 4}), order_of({2, 3, 1, 4}), {}, {}, {p(1)}},
      {"a reversal keeps the last candidate", order_of({1, 2, 3}), order_of({3, 2, 1}), {}, {}, {p(2), p(3)}},
      {"the same order", order_of({1, 2, 3}), order_of({1, 2, 3}), {}, {}, {}},
      {"a changed level moves the page in place", order_of({1, 2, 3}), relevelled, {}, {}, {p(2)}},
      {"another page series moves the page in place", order_of({1, 2}), order_of({1, 2}),
       {{p(1), series(1)}, {p(2), series(2)}}, {{p(1), series(1)}, {p(2), series(1)}}, {p(2)}},
      {"a series only one side records", order_of({1, 2}), order_of({1, 2}), {{p(2), series(2)}}, {}, {p(2)}},
      {"pages new or gone remotely never move", order_of({1, 2, 3}), order_of({4, 3, 1, 5}), {}, {}, {p(3)}},
      {"an empty remote list", order_of({1, 2}), {}, {}, {}, {}},
      {"an empty base list", {}, order_of({1, 2}), {}, {}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(moved_in_order(c.base, c.remote, c.base_series, c.remote_series), c.moved) << c.name;
  }
}

class MovedSections : public ::testing::Test {
 protected:
  const onestore::testing::SectionStore base_ = testing::text_section({{"a"}, {"b"}, {"c"}, {"d"}});
  ExGuid page(std::size_t i) const { return base_.pages[i].space; }

  std::set<ExGuid> moved_after(std::vector<onestore::Op> remote_ops) {
    onestore::OpenSection base = opened(base_.image);
    onestore::OpenSection remote = opened(changed_by_remote(base_.image, std::move(remote_ops)));
    auto moved = moved_pages(base, remote);
    EXPECT_TRUE(moved) << (moved ? "" : onestore::to_string(moved.error()));
    return moved ? *moved : std::set<ExGuid>{};
  }
};

TEST_F(MovedSections, APageTheRemoteMovedAndTheReversal) {
  EXPECT_EQ(moved_after({section_op(so::Pages{{placed(page(0), page(3))}})}), std::set<ExGuid>{page(0)});
  // P1 P2 P3 P4 becomes P4 P3 P2 P1: only the last candidate, P1, stays.
  EXPECT_EQ(moved_after({section_op(so::Pages{{placed(page(3), page(0)), placed(page(2), page(0)),
                                                placed(page(1), page(0))}})}),
            (std::set<ExGuid>{page(1), page(2), page(3)}));
}

TEST_F(MovedSections, ASubpageTheRemoteIndentedCountsAsMoved) {
  EXPECT_EQ(moved_after({section_op(so::Pages{{onestore::PageEdit{onestore::testing::test_guid(0x91), page(1), 2,
                                                                    onestore::page_position::Keep{}}}})}),
            std::set<ExGuid>{page(1)});
}

TEST_F(MovedSections, DeletedAndNewPagesAreNotMoved) {
  onestore::PageCreation creation;
  creation.guid = onestore::testing::test_guid(0x92);
  creation.series_guid = onestore::testing::test_guid(0x92, 2);
  creation.title = "New";
  creation.author = "Bob";
  creation.created = 1307088000;
  creation.before = page(0);
  EXPECT_EQ(moved_after({section_op(so::Delete{{page(2)}}), section_op(so::Create{creation})}), std::set<ExGuid>{});
}

TEST_F(MovedSections, ASectionWithoutItsRootFailsBeforeAnyPageList) {
  for (const bool base_lacks_root : {true, false}) {
    onestore::OpenSection base = opened(base_.image);
    onestore::OpenSection remote = opened(base_.image);
    onestore::OpenSection& broken = base_lacks_root ? base : remote;
    auto working = onestore::working_revision(broken, broken.root);
    ASSERT_TRUE(working);
    (*working)->objects.revision.roots.erase(1);
    // A page list the other section could not read is never asked for.
    onestore::OpenSection& other = base_lacks_root ? remote : base;
    other.spaces.erase(page(1));
    auto moved = moved_pages(base, remote);
    ASSERT_FALSE(moved);
    EXPECT_EQ(moved.error().message, std::string("Section root is unavailable")) << base_lacks_root;
  }
}

TEST(KeepsPageDeletion, CreatedListedAndChangedPages) {
  const ExGuid r1 = onestore::testing::test_ex_guid(0x60, 1), r2 = onestore::testing::test_ex_guid(0x60, 2);
  const std::set<ExGuid> created{p(9)};
  const PageOrder remote_pages = order_of({1, 2, 3, 4});
  const SpaceRevisions base_revisions{{p(1), r1}, {p(2), r1}, {p(3), r1}, {p(5), r1}};
  const SpaceRevisions remote_revisions{{p(1), r1}, {p(2), r2}, {p(4), r1}};
  struct Case {
    const char* name;
    ExGuid page;
    std::set<ExGuid> listed_with_metadata;
    bool kept;
  };
  const std::vector<Case> cases = {
      {"created by an earlier queued operation", p(9), {}, true},
      {"listed remotely, same revision", p(1), {}, true},
      {"listed remotely, another revision", p(2), {}, false},
      {"listed remotely, another revision, with metadata", p(2), {p(2)}, true},
      {"listed remotely, revision only in the base", p(3), {}, false},
      {"listed remotely, revision only remotely", p(4), {}, false},
      {"gone remotely", p(5), {}, false},
      {"gone remotely, with metadata", p(5), {p(5)}, true},
  };
  for (const Case& c : cases) {
    const DeletionContext context{created, remote_pages, base_revisions, remote_revisions, c.listed_with_metadata};
    EXPECT_EQ(keeps_page_deletion(c.page, context), c.kept) << c.name;
  }
}

}  // namespace merge_order_test
}  // namespace
}  // namespace notebook
