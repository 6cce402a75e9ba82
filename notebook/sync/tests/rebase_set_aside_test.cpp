// The rebase where a conflicting page can have no conflict page: its conflicting edits go into a recovery
// archive written beside the cache before the queue changes, those left without an operation leave the
// queue with the status as their archived outcome, and the rest of the queue is rebased as ever.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "notebook/cache/tests/sync_support.hpp"
#include "notebook/merge/tests/merge_support.hpp"
#include "notebook/owner/rebase.hpp"
#include "notebook/owner/tests/owner_fixture.hpp"
#include "notebook/sync/publication.hpp"

namespace notebook::testing {
namespace {
namespace rebase_set_aside_test {

using onestore::ExGuid;
using Texts = std::vector<std::string>;

// "One" holds a paragraph two levels below its parent, which no copy of the page can carry.
const onestore::testing::SectionStore& deep_section() {
  static const onestore::testing::SectionStore store = unleveled_section("deep", 2, 67);
  return store;
}
const ExGuid& page(std::size_t i) { return deep_section().pages.at(i).space; }
onestore::Op typed(std::size_t page_index, std::uint32_t start, std::uint32_t end, std::string text) {
  return page_op(page(page_index), onestore::page_op::Text{*deep_section().pages.at(page_index).elements.at(0).at(0).text,
                                                           {start, end}, std::move(text)});
}
// Bob's words at the start of "One".
const Bytes& bobs_change() {
  static const Bytes image = changed_by_remote(deep_section().image, {typed(0, 0, 3, "Bob's")});
  return image;
}

class SetAsideRebase : public OwnerTest {
 protected:
  SetAsideRebase() { image_ = &deep_section().image; }

  // Ann's queue: an edit of both pages, whose "One" part conflicts, then one of "One" alone.
  void queue_conflicts(const SectionCache& cache) {
    ASSERT_TRUE(submit_section_edit(cache, "Ann", onestore::Edit{kQueuedAt, {typed(0, 0, 3, "Ann's"), typed(1, 0, 0, "Ann: ")}}));
    ASSERT_TRUE(submit_section_edit(cache, "Ann", onestore::Edit{kQueuedAt, {typed(0, 8, 8, "!")}}));
  }
  std::int64_t sql(const std::string& query) { return owner_int(*cache_, query); }
  std::vector<std::string> archives() const {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(path()).parent_path())) {
      if (entry.path().filename().string().find(".conflict-recovery-") != std::string::npos) {
        found.push_back(entry.path().string());
      }
    }
    return found;
  }
};

TEST_F(SetAsideRebase, TheConflictingEditsAreArchivedAndTheRestIsRebased) {
  const SectionCache& cache = open();
  queue_conflicts(cache);

  auto reply = post_to_section_thread(cache, bobs_change());
  ASSERT_TRUE(reply) << to_string(reply.error());
  ASSERT_TRUE(reply->set_aside);
  const SetAside& set_aside = *reply->set_aside;
  ASSERT_EQ(set_aside.pages.size(), 1u);
  EXPECT_EQ(set_aside.pages[0].page, page(0));
  EXPECT_EQ(set_aside.pages[0].title, "One");
  EXPECT_EQ(set_aside.pages[0].reason, "Outline groups cannot be copied at byte 0");
  EXPECT_EQ(set_aside.edits, (std::vector<std::int64_t>{1, 2}));
  EXPECT_EQ(archives(), std::vector<std::string>{set_aside.archive});
  EXPECT_TRUE(set_aside.archive.starts_with(path() + ".conflict-recovery-")) << set_aside.archive;

  // The first edit keeps its other page; the second, left with nothing, is archived with the status.
  auto edits = read_section_queue(cache);
  ASSERT_TRUE(edits) << to_string(edits.error());
  ASSERT_EQ(edits->size(), 1u);
  EXPECT_EQ((*edits)[0].id, 1);
  EXPECT_EQ((*edits)[0].edit, (onestore::Edit{kQueuedAt, {typed(1, 0, 0, "Ann: ")}}));
  auto outcome = with_cache_connection(cache, [](Connection& db) { return edit_outcome(db, 2, std::nullopt); });
  ASSERT_TRUE(outcome && *outcome);
  EXPECT_EQ(**outcome, EditOutcome(edit_outcome_kind::Archived{set_aside_text(set_aside)}));
  EXPECT_EQ(sql("SELECT count(*) FROM archived"), 1);

  // The archive holds the queue as it was queued; the owner serves the file's "One" and Ann's "Two".
  auto archive = Connection::open(set_aside.archive, SQLITE_OPEN_READONLY);
  ASSERT_TRUE(archive);
  auto kept = read_queued_edits(*archive, std::nullopt, std::nullopt);
  ASSERT_TRUE(kept) << to_string(kept.error());
  ASSERT_EQ(kept->size(), 2u);
  EXPECT_EQ((*kept)[1].edit, (onestore::Edit{kQueuedAt, {typed(0, 8, 8, "!")}}));
  auto one = query_section_object(cache, page(0));
  ASSERT_TRUE(one);
  EXPECT_EQ(paragraph_texts(*one), (Texts{"Bob's body", "deep"}));
  auto two = query_section_object(cache, page(1));
  ASSERT_TRUE(two);
  EXPECT_EQ(paragraph_texts(*two), (Texts{"Ann: Two body"}));
}

TEST_F(SetAsideRebase, AFailedRewriteLeavesNoArchive) {
  const SectionCache& cache = open();
  queue_conflicts(cache);
  owner_exec(cache, "CREATE TEMP TRIGGER refuse BEFORE INSERT ON archived BEGIN SELECT RAISE(ABORT, 'refused here'); END");

  auto refused = post_to_section_thread(cache, bobs_change());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), NotebookErrorKind::Database) << to_string(refused.error());
  EXPECT_TRUE(archives().empty());
  EXPECT_EQ(sql("SELECT count(*) FROM edits"), 2);
  EXPECT_EQ(sql("SELECT count(*) FROM archived"), 0);
}

// A protected section's queue rows are sealed; what its archived outcome keeps in the clear names no page.
TEST(ProtectedSetAside, TheArchivedOutcomeNamesNoPage) {
  const onestore::SectionProtection protection = onestore::testing::cheap_protection();
  const ProtectedChange change = protected_change(deep_section().image, protection, {typed(0, 0, 3, "Bob's")});

  TempFolder folder;
  const std::string path = folder.file("section.cache");
  ASSERT_TRUE(create_cache(path, change.image, protection));
  auto cache = open_cache(path, protection);
  ASSERT_TRUE(cache) << to_string(cache.error());
  ASSERT_TRUE(submit_section_edit(*cache, "Ann", onestore::Edit{kQueuedAt, {typed(0, 0, 3, "Ann's")}}));
  auto reply = post_to_section_thread(*cache, change.changed);
  ASSERT_TRUE(reply) << to_string(reply.error());
  ASSERT_TRUE(reply->set_aside);
  EXPECT_EQ(reply->set_aside->pages.at(0).title, "One") << "the section is told by title";
  {
    auto lock = lock_cache_connection(*cache);
    ASSERT_TRUE(lock);
    EXPECT_EQ(text_or_fail(lock->db(), "SELECT archive FROM archived WHERE edit_id=1"),
              "Your changes to a page of this protected section could not be merged with the changes made to it "
              "elsewhere, and no copy of the page could hold them. They are kept in the recovery archive \"" +
                  reply->set_aside->archive + "\".");
  }
  stop_section_owner(*cache->shared);
}

}  // namespace rebase_set_aside_test
}  // namespace
}  // namespace notebook::testing
