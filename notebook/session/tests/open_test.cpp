// Opening a section with its cache by each route: the notebook's own, a share's, a standalone file's.
#include <gtest/gtest.h>

#include <chrono>

#include <filesystem>
#include <thread>

#include "notebook/session/tests/session_support.hpp"
#include "notebook/smb/compound.hpp"
#include "notebook/smb/snapshot.hpp"
#include "notebook/smb/tests/fixture.hpp"
#include "notebook/worker/tests/test_share.hpp"

namespace notebook {
namespace {

using testing::Bytes;
using testing::SessionTest;
using testing::two_pages;

// The reopen reads no file: with the cache there, a file that no longer parses still opens. Without the
// cache the file is read again, and a damaged one is refused with no cache left behind.
TEST_F(SessionTest, AReopenTakesTheCacheAndAMissingCacheReadsTheFile) {
  Notebook notebook = open_folder();
  auto first = open_notebook_section(notebook, "Plans.one", std::nullopt, notifier_);
  ASSERT_TRUE(first) << to_string(first.error());
  EXPECT_EQ(first->location, std::filesystem::canonical(section_path()).string());
  EXPECT_TRUE(testing::cache_exists(notebook_cache_path()));
  testing::close_section(*first);

  testing::write_file(section_path(), Bytes{'n', 'o', 't', ' ', 'a', ' ', 's', 'e', 'c', 't', 'i', 'o', 'n'});
  auto again = open_notebook_section(notebook, "Plans.one", std::nullopt, notifier_);
  ASSERT_TRUE(again) << to_string(again.error());
  auto pages = list_section_pages(*again);
  ASSERT_TRUE(pages) << to_string(pages.error());
  EXPECT_EQ(pages->size(), 2u);
  testing::close_section(*again);

  ASSERT_TRUE(remove_cache_files(notebook_cache_path()));
  auto damaged = open_notebook_section(notebook, "Plans.one", std::nullopt, notifier_);
  ASSERT_FALSE(damaged);
  EXPECT_EQ(damaged.error().kind(), NotebookErrorKind::Document) << to_string(damaged.error());
  EXPECT_FALSE(testing::cache_exists(notebook_cache_path()));
}

// Sections that must not open, each before anything is read or made.
TEST_F(SessionTest, RefusedSections) {
  const testing::TempFolder outside;
  testing::write_file(outside.file("Out.one"), two_pages().image);
  struct Case {
    const char* name;
    std::function<void(Notebook&)> arrange;
    std::string opened;  // the name opened
    IoErrorKind kind;
    const char* text = nullptr;  // the failure's whole text, when it is given
  };
  const std::vector<Case> cases{
      {"a name the notebook lacks", [](Notebook&) {}, "Other.one", IoErrorKind::NotFound},
      {"an entry leading out through \"..\"",
       [&](Notebook& notebook) {
         notebook.tree.sections.at(0).path = "../" + outside.path().filename().string() + "/Out.one";
       },
       "../" + outside.path().filename().string() + "/Out.one", IoErrorKind::PermissionDenied},
      {"a file replaced by a link out of the folder",
       [&](Notebook&) {
         std::filesystem::remove(section_path());
         std::filesystem::create_symlink(outside.file("Out.one"), section_path());
       },
       "Plans.one", IoErrorKind::PermissionDenied},
      {"a notebook on a share", [](Notebook& notebook) { notebook.local_folder.reset(); }, "Plans.one",
       IoErrorKind::Unsupported, kShareSectionRoute},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::write_file(section_path(), two_pages().image);
    Notebook notebook = open_folder();
    c.arrange(notebook);
    auto opened = open_notebook_section(notebook, c.opened, std::nullopt, notifier_);
    ASSERT_FALSE(opened);
    ASSERT_NE(opened.error().io(), nullptr) << to_string(opened.error());
    EXPECT_EQ(opened.error().io()->kind, c.kind) << to_string(opened.error());
    if (c.text) {
      EXPECT_EQ(to_string(opened.error()), c.text);
    }
    EXPECT_FALSE(testing::cache_exists(notebook_cache_path()));
    std::filesystem::remove(section_path());
  }
}

// Two openers of one new section at once: one cache file; while one holds it the other finds the cache
// busy, and the caller's retry opens it once the first is closed.
TEST_F(SessionTest, TwoOpenersShareOneCache) {
  Notebook notebook = open_folder();
  std::optional<NotebookResult<Section>> results[2];
  std::thread other([&] { results[1].emplace(open_notebook_section(notebook, "Plans.one", std::nullopt, notifier_)); });
  results[0].emplace(open_notebook_section(notebook, "Plans.one", std::nullopt, notifier_));
  other.join();
  std::vector<Section*> opened;
  std::vector<std::string> refused;
  for (auto& result : results) {
    if (*result) {
      opened.push_back(&keep(std::move(**result)));
    } else {
      EXPECT_EQ(result->error().kind(), NotebookErrorKind::Database);
      refused.push_back(to_string(result->error()));
    }
  }
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(refused, (std::vector<std::string>{"database is locked"}));
  std::vector<std::string> caches;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(notebook_cache_path()).parent_path())) {
    if (entry.path().extension() == ".sqlite") caches.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(caches.size(), 1u);

  // The caller's retry gets the cache once the first opener closes it.
  std::thread closer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    testing::close_section(*opened.front());
  });
  auto retried =
      retry_opening([&] { return open_notebook_section(notebook, "Plans.one", std::nullopt, notifier_); });
  closer.join();
  ASSERT_TRUE(retried) << to_string(retried.error());
  keep(std::move(*retried));
}

// A standalone file's cache left in a legacy place (the cache root, its "smb" folder) moves into the
// file's replica folder with its log, queued edits included; the legacy place is left empty.
TEST_F(SessionTest, AStandaloneSectionTakesItsLegacyCacheAlongWithItsLog) {
  const onestore::Guid identity = testing::document_of(two_pages().image);
  for (const std::string& legacy : {cache_.path().string(), cache_.file("smb")}) {
    SCOPED_TRACE(legacy);
    std::filesystem::create_directories(legacy);
    const std::string legacy_cache = cache_file_path(legacy, identity);
    {
      // A cache with an edit still in its log, copied with "-wal" and "-shm" while its owner holds it.
      const testing::TempFolder work;
      const std::string original = work.file("original.sqlite");
      testing::create_or_fail(original, two_pages().image);
      auto cache = open_cache(original, std::nullopt);
      ASSERT_TRUE(cache) << to_string(cache.error());
      auto edit = submit_section_edit(*cache, "Ann", testing::edit_of({testing::paragraph_op(0, 100, "kept")}));
      ASSERT_TRUE(edit) << to_string(edit.error());
      ASSERT_TRUE(query_section_flush(*cache));
      ASSERT_TRUE(std::filesystem::exists(original + "-wal"));
      for (const char* suffix : {"", "-wal", "-shm"}) {
        if (std::filesystem::exists(original + suffix)) std::filesystem::copy_file(original + suffix, legacy_cache + suffix);
      }
      stop_section_owner(*cache->shared);
    }
    auto section = open_standalone_section(section_path(), cache_.path().string(), std::nullopt, notifier_);
    ASSERT_TRUE(section) << to_string(section.error());
    const std::string replica = section_replica_path(cache_.path().string(), section->location);
    EXPECT_TRUE(testing::cache_exists(cache_file_path(replica, identity)));
    for (const char* suffix : {"", "-wal", "-shm"}) EXPECT_FALSE(std::filesystem::exists(legacy_cache + suffix)) << suffix;
    auto queued = queued_edits(*section);
    ASSERT_TRUE(queued) << to_string(queued.error());
    EXPECT_EQ(queued->size(), 1u);
    testing::close_section(*section);
    ASSERT_TRUE(remove_cache_files(cache_file_path(replica, identity)));
  }
}

// A standalone file moved to another folder finds its cache in the replica folder of its old place,
// takes it along and removes the emptied old folder; a queued edit comes with it.
TEST_F(SessionTest, AMovedStandaloneSectionTakesItsCacheFromTheOldReplicaFolder) {
  const onestore::Guid identity = testing::document_of(two_pages().image);
  auto first = open_standalone_section(section_path(), cache_.path().string(), std::nullopt, notifier_);
  ASSERT_TRUE(first) << to_string(first.error());
  const std::string old_replica = section_replica_path(cache_.path().string(), first->location);
  set_section_flag(*first, true);  // the edit stays queued
  auto edit = submit_edit(*first, "Ann", testing::edit_of({testing::paragraph_op(0, 100, "queued")}));
  ASSERT_TRUE(edit) << to_string(edit.error());
  testing::close_section(*first);

  std::filesystem::create_directories(notebook_.file("moved"));
  const std::string moved = notebook_.file("moved/Plans.one");
  std::filesystem::rename(section_path(), moved);
  auto second = open_standalone_section(moved, cache_.path().string(), std::nullopt, notifier_);
  ASSERT_TRUE(second) << to_string(second.error());
  Section& section = keep(std::move(*second));
  const std::string new_replica = section_replica_path(cache_.path().string(), section.location);
  ASSERT_NE(new_replica, old_replica);
  EXPECT_TRUE(testing::cache_exists(cache_file_path(new_replica, identity)));
  EXPECT_FALSE(std::filesystem::exists(old_replica));
  auto queued = queued_edits(section);
  ASSERT_TRUE(queued) << to_string(queued.error());
  EXPECT_EQ(queued->size(), 1u);
}

// What lies in a legacy place under the cache's name but is no cache we open stays there untouched, and
// the section opens with a new cache of its own.
TEST_F(SessionTest, ANonCacheInALegacyPlaceIsLeftAlone) {
  const onestore::Guid identity = testing::document_of(two_pages().image);
  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;
  };
  const std::vector<Case> cases{
      {"a text file", [](const std::string& path) { testing::write_file(path, Bytes{'n', 'o', 't', 'e', 's'}); }},
      {"a database of another program",
       [](const std::string& path) {
         Connection db = testing::raw_connection(path);
         testing::exec_or_fail(db, "CREATE TABLE notes(text); INSERT INTO notes VALUES('mine')");
       }},
  };
  for (const Case& c : cases) {
    for (const std::string& legacy : {cache_.path().string(), cache_.file("smb")}) {
      SCOPED_TRACE(std::string(c.name) + " in " + legacy);
      std::filesystem::create_directories(legacy);
      const std::string there = cache_file_path(legacy, identity);
      c.make(there);
      const Bytes before = testing::read_file(there);
      auto section = open_standalone_section(section_path(), cache_.path().string(), std::nullopt, notifier_);
      ASSERT_TRUE(section) << to_string(section.error());
      EXPECT_EQ(testing::read_file(there), before);
      const std::string replica = section_replica_path(cache_.path().string(), section->location);
      EXPECT_TRUE(testing::cache_exists(cache_file_path(replica, identity)));
      auto pages = list_section_pages(*section);
      ASSERT_TRUE(pages) << to_string(pages.error());
      EXPECT_EQ(pages->size(), 2u);
      testing::close_section(*section);
      ASSERT_TRUE(remove_cache_files(cache_file_path(replica, identity)));
      std::filesystem::remove(there);
    }
  }
}

// The share route: the cache made from the file read on the share, the worker publishing an edit there.
class ShareSection : public smb::testing::ShareTest {
 protected:
  std::shared_ptr<const ServerShare> server() const { return testing::test_server_share(server_->port); }
  testing::TempFolder cache_;
};

TEST_P(ShareSection, OpensFromTheShareAndPublishesAnEdit) {
  write_local("Plans.one", two_pages().image);
  const std::string cache_path = cache_.file("replica/cache.sqlite");
  ASSERT_TRUE(make_folders(cache_.file("replica")));
  auto cache = open_section_cache(cache_path, std::nullopt, server(), path("Plans.one"));
  ASSERT_TRUE(cache) << to_string(cache.error());
  EXPECT_TRUE(testing::cache_exists(cache_path));
  auto notifier = std::make_shared<SectionNotifier>([] {});
  auto section = resume_smb(path("Plans.one"), std::move(*cache), kShareSectionLimit, server(), notifier);
  ASSERT_TRUE(section) << to_string(section.error());
  EXPECT_EQ(section->location, path("Plans.one"));
  auto edit = submit_edit(*section, "Ann", testing::edit_of({testing::paragraph_op(0, 100, "on the share")}));
  ASSERT_TRUE(edit) << to_string(edit.error());
  const std::string published = "published " + std::to_string(*edit);
  EXPECT_EQ(testing::events_until(*section, published).back(), published);
  const std::string bytes = read_local("Plans.one");
  auto model = testing::page_in(Bytes(bytes.begin(), bytes.end()), 0);
  ASSERT_TRUE(model);
  EXPECT_EQ(testing::paragraph_texts(*model), (std::vector<std::string>{"One body", "on the share"}));
  auto result = take_section_result(*section);
  ASSERT_TRUE(result);
  EXPECT_TRUE(*result) << to_string(result->error());
  testing::close_section(*section);
}

// A teammate holds the file's shared marker while it writes: the first read of the opening is refused
// with WouldBlock, and the caller's retry opens the section once the teammate lets go.
TEST_P(ShareSection, AnOpeningRetriesWhileATeammateHoldsTheFile) {
  write_local("Plans.one", two_pages().image);
  auto teammate = smb::connect_share(server_->address(), "notes", smb::testing::kSignIn, smb::testing::kTestTimeout);
  ASSERT_TRUE(teammate) << to_string(teammate.error());
  auto held = smb::smb_open_file(**teammate, path("Plans.one"), smb::access::GenericRead, smb::share_access::All,
                                 smb::disposition::Open, smb::create_option::NonDirectoryFile);
  ASSERT_TRUE(held) << to_string(held.error());
  const smb::LockElement exclusive{smb::kSharedMarker, 1, 0x12};
  std::vector<smb::CompoundRequest> lock;
  lock.push_back({smb::command::Lock, smb::encode_lock(held->file_id, std::span(&exclusive, 1))});
  auto locked = smb::smb_compound(**teammate, std::move(lock));
  ASSERT_TRUE(locked && locked->front()) << "the teammate's lock was refused";

  const std::string cache_path = cache_.file("replica/cache.sqlite");
  ASSERT_TRUE(make_folders(cache_.file("replica")));
  std::vector<std::string> refusals;
  auto cache = retry_opening([&] {
    auto opened = open_section_cache(cache_path, std::nullopt, server(), path("Plans.one"));
    // The teammate lets go once the opening has met its lock.
    if (!opened && held->open) {
      refusals.push_back(to_string(opened.error()));
      const IoError* io = opened.error().io();
      EXPECT_TRUE(io && io->kind == IoErrorKind::WouldBlock) << refusals.back();
      EXPECT_TRUE(smb::close_share_file(std::move(*held)));
    }
    return opened;
  });
  ASSERT_TRUE(cache) << to_string(cache.error());
  EXPECT_EQ(refusals.size(), 1u);
  auto pages = query_section_state(*cache);
  ASSERT_TRUE(pages) << to_string(pages.error());
  EXPECT_EQ(pages->size(), 2u);
  stop_section_owner(*cache->shared);
}

INSTANTIATE_TEST_SUITE_P(Servers, ShareSection,
                         ::testing::Values(smb::testing::ServerKind::Signed, smb::testing::ServerKind::Encrypted),
                         smb::testing::kind_name);

}  // namespace
}  // namespace notebook
