// The rebase on the road of an edit: a sealed batch whose write never began and an open batch, a section
// file another program committed to meanwhile, and the synchronization pass that hands the file to the
// owner, has the queue rebased onto it and publishes it, so that the file holds both sides' changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "notebook/cache/tests/cache_support.hpp"
#include "notebook/cache/tests/sync_support.hpp"
#include "notebook/owner/tests/rebase_support.hpp"
#include "notebook/sync/pass.hpp"
#include "onestore/page/open.hpp"
#include "onestore/section/open.hpp"
#include "onestore/section/pages.hpp"

namespace notebook::testing {
namespace {

using onestore::ExGuid;
using Texts = std::vector<std::string>;

TEST(SyncRebase, ThePassRebasesTheQueueOntoTheChangedFileAndPublishesIt) {
  TempFolder folder;
  const std::string section = folder.file("Section.one");
  const std::string cache_path = folder.file("Section.sqlite");
  write_file(section, rebase_section().image);
  create_or_fail(cache_path, rebase_section().image);
  auto cache = open_cache(cache_path, std::nullopt);
  ASSERT_TRUE(cache) << to_string(cache.error());
  StepStorage storage(section);

  // The first two edits are sealed by a pass whose write fails before it began: the batch stays sealed,
  // its attempt cleared.
  for (const onestore::Edit& edit : sealed_edits()) ASSERT_TRUE(submit_section_edit(*cache, "Ann", edit));
  storage.on_file_step = [](const std::string&) -> std::optional<IoError> {
    return IoError(IoErrorKind::StorageFull, "no room");
  };
  auto failed = run_sync_batches(*cache, storage);
  ASSERT_FALSE(failed);
  storage.on_file_step = nullptr;
  for (const onestore::Edit& edit : open_edits()) ASSERT_TRUE(submit_section_edit(*cache, "Ann", edit));
  auto count = [&](const char* query) {
    auto value = with_cache_connection(*cache, [&](Connection& db) -> NotebookResult<std::int64_t> {
      auto got = query_int64(db, query);
      if (!got) return notebook_fail(got.error());
      return *got;
    });
    return value ? *value : -1;
  };
  ASSERT_EQ(count("SELECT count(*) FROM batches WHERE sealed IS NOT NULL AND attempted=0"), 1);
  ASSERT_EQ(count("SELECT count(*) FROM batches WHERE sealed IS NULL"), 1);

  // Bob's program commits his change to the file.
  const Prepared theirs = prepared(rebase_section().image, {onestore::Edit{kRemoteAt, remote_ops()}});
  ASSERT_TRUE(commit_local_file(section, theirs.transaction));

  auto outcome = run_sync_batches(*cache, storage);
  ASSERT_TRUE(outcome) << to_string(outcome.error());
  std::vector<ExGuid> changed{rebase_section().space, rebase_page(0), rebase_page(1), rebase_page(2)};
  std::sort(changed.begin(), changed.end());
  EXPECT_EQ(outcome->changed, changed);
  ASSERT_TRUE(outcome->state);
  EXPECT_TRUE(std::holds_alternative<edit_outcome_kind::Published>(*outcome->state));
  EXPECT_EQ(outcome->edit, 6u) << "the last conflict copy";
  EXPECT_EQ(count("SELECT count(*) FROM batches"), 0);
  EXPECT_EQ(count("SELECT count(*) FROM receipts"), 6);
  EXPECT_TRUE(sync_is_idle(*cache, storage).value_or(false));

  // The file: Bob's words and Ann's, her version of P1 as its conflict page, and P2a back at its place.
  auto file = onestore::open_section_image(std::make_shared<onestore::ClearArena>(), read_file(section));
  ASSERT_TRUE(file) << onestore::to_string(file.error());
  const auto texts = [&](const ExGuid& page) {
    auto model = onestore::open_page_model(*file, page);
    EXPECT_TRUE(model) << onestore::to_string(model.error());
    return model ? paragraph_texts(*model) : Texts{};
  };
  EXPECT_EQ(texts(rebase_page(0)), (Texts{"al--a beta", "second"}));
  EXPECT_EQ(texts(rebase_page(1)), (Texts{"Remote alpha new beta", "second"}));
  EXPECT_EQ(texts(rebase_page(3)), (Texts{"new alpha beta", "second"}));
  auto pages = onestore::list_pages(*file);
  ASSERT_TRUE(pages);
  ASSERT_EQ(pages->size(), 4u);
  EXPECT_EQ((*pages)[2].title, "P2a");
  EXPECT_EQ((*pages)[2].level, 2u);
  EXPECT_NE((*pages)[2].page, rebase_page(2));
  EXPECT_EQ(texts((*pages)[2].page), (Texts{"local beta", "second"}));
  auto conflicts = onestore::list_pages_with_metadata(*file);
  ASSERT_TRUE(conflicts);
  ASSERT_EQ(conflicts->size(), 1u);
  ASSERT_EQ((*conflicts)[0].conflicts.size(), 1u);
  EXPECT_EQ((*conflicts)[0].page, rebase_page(0));
  EXPECT_EQ(texts((*conflicts)[0].conflicts[0].space), (Texts{"omega beta", "second"}));

  // The owner serves the section as the file now holds it.
  auto served = query_section_object(*cache, rebase_page(1));
  ASSERT_TRUE(served) << to_string(served.error());
  EXPECT_EQ(paragraph_texts(*served), (Texts{"Remote alpha new beta", "second"}));
  stop_section_owner(*cache->shared);
}

}  // namespace
}  // namespace notebook::testing
