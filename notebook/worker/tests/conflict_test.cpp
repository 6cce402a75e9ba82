// Two writers on one page of a section another program wrote without the optional child levels and
// positions: Bob publishes first, and Ann's worker meets his change while its queue holds a conflicting
// edit of that page and an edit of another page. The other page's edit reaches the file either way; the
// conflicting one is kept as a conflict page where the page can be copied, and otherwise set aside in a
// recovery archive with a status the section is told, and the worker goes on publishing.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "notebook/merge/tests/merge_support.hpp"
#include "notebook/sync/pass.hpp"
#include "notebook/worker/tests/worker_support.hpp"
#include "onestore/page/open.hpp"
#include "onestore/section/open.hpp"
#include "onestore/section/pages.hpp"

namespace notebook {
namespace {

using onestore::ExGuid;
using testing::kHour;
using Texts = std::vector<std::string>;
namespace po = onestore::page_op;

// The section of both writers: "One" without child levels or positions, its second paragraph one level
// below the first ("nested") or, with `copyable` false, two ("deep"); and "Two".
const onestore::testing::SectionStore& shared_section(bool copyable) {
  static const onestore::testing::SectionStore nested = testing::unleveled_section("nested", 1, 61);
  static const onestore::testing::SectionStore deep = testing::unleveled_section("deep", 2, 61);
  return copyable ? nested : deep;
}

class TwoWriters : public ::testing::Test, protected testing::SectionSide {
 protected:
  void TearDown() override { stop_all(); }

  // The section file, Ann's cache (this side's) and Bob's, each made from the file as written.
  void begin(bool copyable) {
    store_ = &shared_section(copyable);
    testing::write_file(section_, store_->image);
    for (const std::string& path : {ann_path_, bob_path_}) testing::create_or_fail(path, store_->image);
    auto ann = open_cache(ann_path_, std::nullopt);
    ASSERT_TRUE(ann) << to_string(ann.error());
    cache_ = std::move(*ann);
  }
  const ExGuid& page(std::size_t i) const { return store_->pages.at(i).space; }
  onestore::Op typed(std::size_t page_index, std::uint32_t start, std::uint32_t end, std::string text) const {
    return onestore::op::Page{page(page_index),
                              po::Text{*store_->pages.at(page_index).elements.at(0).at(0).text, {start, end}, std::move(text)}};
  }
  // Bob's program: his own cache, one edit, one pass that publishes it.
  void bob_publishes(onestore::Op op) {
    auto bob = open_cache(bob_path_, std::nullopt);
    ASSERT_TRUE(bob) << to_string(bob.error());
    ASSERT_TRUE(submit_section_edit(*bob, "Bob", testing::edit_of({std::move(op)})));
    LocalSectionStorage storage(section_);
    auto published = run_sync_batches(*bob, storage);
    stop_section_owner(*bob->shared);
    ASSERT_TRUE(published) << to_string(published.error());
    ASSERT_TRUE(published->state && std::holds_alternative<edit_outcome_kind::Published>(*published->state));
  }
  std::int64_t ann_submits(onestore::Op op) {
    auto id = submit_section_edit(cache_, "Ann", testing::edit_of({std::move(op)}));
    EXPECT_TRUE(id) << (id ? "" : to_string(id.error()));
    return id.value_or(0);
  }
  void start_ann() {
    auto handle = registered_over(local_storage_source(section_), kHour);
    ASSERT_TRUE(handle) << to_string(handle.error());
    worker_.emplace(std::move(*handle));
  }
  onestore::OpenSection file() {
    auto opened = onestore::open_section_image(std::make_shared<onestore::ClearArena>(), testing::read_file(section_));
    EXPECT_TRUE(opened) << onestore::to_string(opened.error());
    return opened ? std::move(*opened) : onestore::OpenSection{};
  }
  static Texts texts(const onestore::OpenSection& section, const ExGuid& space) {
    auto model = onestore::open_page_model(section, space);
    EXPECT_TRUE(model) << onestore::to_string(model.error());
    return model ? testing::paragraph_texts(*model) : Texts{};
  }
  std::optional<SectionEvent> next_raw_event() {
    std::optional<SectionEvent> event;
    if (!testing::eventually([&] { return (event = events_->try_receive()).has_value(); })) return std::nullopt;
    return event;
  }

  testing::TempFolder folder_;
  std::string section_ = folder_.file("Shared.one");
  std::string ann_path_ = folder_.file("ann.sqlite");
  std::string bob_path_ = folder_.file("bob.sqlite");
  const onestore::testing::SectionStore* store_ = nullptr;
};

// Before, the copy of such a page was refused (its paragraphs read at level 0) and the worker left
// without publishing anything.
TEST_F(TwoWriters, AConflictOnAPageWithoutLevelsOrPositionsBecomesAConflictPage) {
  begin(true);
  bob_publishes(typed(0, 0, 3, "Bob's"));
  ann_submits(typed(0, 0, 3, "Ann's"));
  const std::int64_t other = ann_submits(typed(1, 8, 8, ", Ann"));
  start_ann();
  const std::vector<std::string> seen = events_until("published " + std::to_string(other + 1));
  EXPECT_EQ(seen.back(), "published " + std::to_string(other + 1)) << "the conflict copy comes last";

  onestore::OpenSection written = file();
  EXPECT_EQ(texts(written, page(0)), (Texts{"Bob's body", "nested"}));
  EXPECT_EQ(texts(written, page(1)), (Texts{"Two body, Ann"}));
  auto listed = onestore::list_pages_with_metadata(written);
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 1u);
  ASSERT_EQ((*listed)[0].conflicts.size(), 1u);
  auto copy = onestore::open_page_model(written, (*listed)[0].conflicts[0].space);
  ASSERT_TRUE(copy) << onestore::to_string(copy.error());
  EXPECT_EQ(testing::paragraph_texts(*copy), (Texts{"Ann's body", "nested"}));
  ASSERT_TRUE(worker_);
  EXPECT_EQ(observation(), SyncObservation{});
}

// A page no copy can carry (a paragraph two levels below its parent) is set aside: the other page's edit
// is published, the conflicting edit is in the recovery archive written beside the cache, the section is
// told in words, and later edits keep going out.
TEST_F(TwoWriters, APageNoCopyCanHoldIsSetAsideAndTheOtherPagesArePublished) {
  begin(false);
  bob_publishes(typed(0, 0, 3, "Bob's"));
  const std::int64_t conflicting = ann_submits(typed(0, 0, 3, "Ann's"));
  const std::int64_t other = ann_submits(typed(1, 8, 8, ", Ann"));
  start_ann();

  // The pass that rebased tells what it set aside, then where the queue's last edit stands.
  std::optional<section_event::ChangesSetAside> told;
  std::vector<std::string> seen;
  const std::string published = "published " + std::to_string(other);
  while (seen.size() < 4 && (seen.empty() || seen.back() != published)) {
    auto event = next_raw_event();
    if (!event) break;
    if (auto* set_aside = std::get_if<section_event::ChangesSetAside>(&*event)) told = *set_aside;
    seen.push_back(testing::event_text(*event));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"changed 1", "set aside 1", published}));
  ASSERT_TRUE(told);
  EXPECT_EQ(told->set_aside.pages.size(), 1u);
  EXPECT_EQ(told->set_aside.pages.at(0).page, page(0));
  EXPECT_EQ(told->set_aside.pages.at(0).title, "One");
  EXPECT_EQ(told->set_aside.edits, std::vector<std::int64_t>{conflicting});
  EXPECT_EQ(told->text, "Your changes to the page \"One\" could not be merged with the changes made to it elsewhere, "
                        "and no copy of the page could hold them. They are kept in the recovery archive \"" +
                            told->set_aside.archive + "\".");
  EXPECT_EQ(std::filesystem::path(told->set_aside.archive).parent_path(), std::filesystem::path(ann_path_).parent_path());

  // The file: Bob's words on the page, Ann's on the other, and no conflict page.
  onestore::OpenSection written = file();
  EXPECT_EQ(texts(written, page(0)), (Texts{"Bob's body", "deep"}));
  EXPECT_EQ(texts(written, page(1)), (Texts{"Two body, Ann"}));
  auto listed = onestore::list_pages_with_metadata(written);
  ASSERT_TRUE(listed);
  EXPECT_TRUE(listed->empty());

  // The conflicting edit left the queue with the status as its outcome; the archive holds it as queued.
  EXPECT_EQ(receipt(static_cast<std::uint64_t>(conflicting)), "archived " + std::to_string(conflicting));
  auto outcome = with_cache_connection(cache_, [&](Connection& db) {
    return edit_outcome(db, static_cast<std::uint64_t>(conflicting), std::nullopt);
  });
  ASSERT_TRUE(outcome && *outcome);
  EXPECT_EQ(**outcome, EditOutcome(edit_outcome_kind::Archived{told->text}));
  {
    auto archive = Connection::open(told->set_aside.archive, SQLITE_OPEN_READONLY);
    ASSERT_TRUE(archive);
    auto kept = read_queued_edits(*archive, std::nullopt, std::nullopt);
    ASSERT_TRUE(kept) << to_string(kept.error());
    ASSERT_EQ(kept->size(), 2u);
    EXPECT_EQ((*kept)[0].id, conflicting);
    EXPECT_EQ((*kept)[0].edit, testing::edit_of({typed(0, 0, 3, "Ann's")}));
  }

  // The worker goes on: a later edit of the page is published too.
  const std::int64_t later = ann_submits(typed(0, 0, 0, "Later: "));
  EXPECT_EQ(events_until("published " + std::to_string(later)).back(), "published " + std::to_string(later));
  EXPECT_EQ(texts(file(), page(0)), (Texts{"Later: Bob's body", "deep"}));
}

}  // namespace
}  // namespace notebook
