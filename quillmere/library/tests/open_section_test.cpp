// Opening a library's sections: what an unavailable or protected one answers, the reuse of kept
// sections and the closing of those pushed out, the unlocked keys shared by rebuilt libraries (and left
// by a section change), the offline switch reaching kept sections, and the waiting out of a cache another
// connection holds.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "quillmere/library/library.hpp"
#include "quillmere/library/library_place.hpp"
#include "quillmere/library/open_section.hpp"
#include "quillmere/library/tests/library_fixture.hpp"

namespace quillmere {
namespace {

namespace lt = library_testing;
using namespace std::chrono_literals;

SectionEvents no_events() {
  return [] {};
}

std::vector<std::string> kept_paths(const Library& library) {
  std::vector<std::string> paths;
  for (const KeptSection& entry : *library.kept->lock()) paths.push_back(entry.path);
  return paths;
}

// Waits (up to 10 s) for the last holder of a section's cache to let it go.
bool released(const std::weak_ptr<notebook::SectionCache>& cache) {
  for (int i = 0; i < 1000 && !cache.expired(); ++i) std::this_thread::sleep_for(10ms);
  return cache.expired();
}

class OpenSectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_path = lt::write_notebook(folder, "Work", {"Plans", "Trips", "Ideas", "Vault"});
    cache = (folder / "cache").string();
    library = lt::notebook_library(folder_path, cache);
  }

  lt::TempFolder folder;
  std::string folder_path;
  std::string cache;
  std::shared_ptr<Library> library;
};

TEST(OpenSectionUnavailable, EveryOpenFailsWithTheLibrarysText) {
  Library library = new_library("smb://files/notes", "notes", "/tmp/none");
  library.content = library_content::Unavailable{"Signing in was canceled"};
  for (const char* path : {"A.one", "G/B.one", "smb://files/notes"}) {
    const auto opened = open_library_section(library, path, no_events());
    ASSERT_FALSE(opened.has_value()) << path;
    EXPECT_EQ(opened.error(), (OpenSectionError{OpenSectionErrorKind::Unavailable, "Signing in was canceled"})) << path;
    EXPECT_EQ(preopen_library_section(library, path, no_events()).error().text, "Signing in was canceled") << path;
  }
}

TEST_F(OpenSectionTest, AnUnknownSectionFailsAtOnce) {
  const auto started = std::chrono::steady_clock::now();
  const auto opened = open_library_section(*library, "Nowhere.one", no_events());
  ASSERT_FALSE(opened.has_value());
  EXPECT_EQ(opened.error().kind, OpenSectionErrorKind::Notebook);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
}

TEST_F(OpenSectionTest, AKeptSectionIsTakenInsteadOfOpeningAgain) {
  auto first = open_library_section(*library, "Plans.one", no_events());
  ASSERT_TRUE(first.has_value()) << first.error().text;
  const notebook::SectionCache* cache_of_first = first->cache.get();
  keep_open_section(*library, "Plans.one", std::move(*first));
  EXPECT_EQ(kept_paths(*library), (std::vector<std::string>{"Plans.one"}));

  auto second = open_library_section(*library, "Plans.one", no_events());
  ASSERT_TRUE(second.has_value()) << second.error().text;
  EXPECT_EQ(second->cache.get(), cache_of_first);
  EXPECT_TRUE(kept_paths(*library).empty());
  close_sections({});
  std::vector<notebook::Section> closing;
  closing.push_back(std::move(*second));
  close_sections(std::move(closing));
}

TEST_F(OpenSectionTest, AFourthKeptSectionClosesTheOldestOnAnotherThread) {
  std::vector<std::weak_ptr<notebook::SectionCache>> caches;
  for (const char* path : {"New Section 1.one", "Plans.one", "Trips.one", "Ideas.one"}) {
    auto opened = open_library_section(*library, path, no_events());
    ASSERT_TRUE(opened.has_value()) << path << ": " << opened.error().text;
    caches.push_back(opened->cache);
    keep_open_section(*library, path, std::move(*opened));
  }
  EXPECT_EQ(kept_paths(*library), (std::vector<std::string>{"Ideas.one", "Trips.one", "Plans.one"}));
  EXPECT_TRUE(released(caches[0]));
  for (std::size_t i = 1; i < caches.size(); ++i) EXPECT_FALSE(caches[i].expired()) << i;
  close_kept_sections(*library);
  EXPECT_TRUE(kept_paths(*library).empty());
  for (const auto& each : caches) EXPECT_TRUE(each.expired());
}

TEST_F(OpenSectionTest, KeepingAKeptPathClosesItsOlderSection) {
  auto older = open_library_section(*library, "Plans.one", no_events());
  ASSERT_TRUE(older.has_value());
  const std::weak_ptr<notebook::SectionCache> older_cache = older->cache;
  keep_open_section(*library, "Plans.one", std::move(*older));
  // Closed first: the same cache cannot be held twice by two sections' owners.
  close_kept_sections(*library);
  auto newer = open_library_section(*library, "Plans.one", no_events());
  ASSERT_TRUE(newer.has_value());
  auto other = open_library_section(*library, "Trips.one", no_events());
  ASSERT_TRUE(other.has_value());
  const std::weak_ptr<notebook::SectionCache> other_cache = other->cache;
  keep_open_section(*library, "Plans.one", std::move(*newer));
  keep_open_section(*library, "Trips.one", std::move(*other));
  auto again = open_library_section(*library, "Ideas.one", no_events());
  ASSERT_TRUE(again.has_value());
  keep_open_section(*library, "Trips.one", std::move(*again));
  EXPECT_EQ(kept_paths(*library), (std::vector<std::string>{"Trips.one", "Plans.one"}));
  EXPECT_TRUE(released(other_cache));
  close_kept_sections(*library);
}

TEST_F(OpenSectionTest, PreopenedSectionsWaitInTheKeptQueue) {
  ASSERT_TRUE(preopen_library_section(*library, "Trips.one", no_events()).has_value());
  EXPECT_EQ(kept_paths(*library), (std::vector<std::string>{"Trips.one"}));
  auto taken = open_library_section(*library, "Trips.one", no_events());
  ASSERT_TRUE(taken.has_value());
  EXPECT_TRUE(kept_paths(*library).empty());
}

TEST_F(OpenSectionTest, AProtectedSectionOpensOnceUnlockedAlsoAfterARebuild) {
  {
    auto opened = notebook::list_notebook_folder(folder_path, cache);
    ASSERT_TRUE(opened.has_value());
    ASSERT_TRUE(notebook::set_section_password(*opened, "Vault.one", "pw", std::nullopt).has_value());
  }
  library = lt::notebook_library(folder_path, cache);
  const auto refused = open_library_section(*library, "Vault.one", no_events());
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), (OpenSectionError{OpenSectionErrorKind::Protected, "The section is password protected"}));
  EXPECT_EQ(open_section_handle(*library, "Vault.one"), std::nullopt);

  auto unlocked = with_library_notebook(*library, [](notebook::Notebook& opened) {
    return notebook::unlock_section_caches(opened, "Vault.one", "pw");
  });
  ASSERT_TRUE(unlocked && unlocked->has_value());
  remember_unlocked_section(*library, "Vault.one", **unlocked);
  EXPECT_TRUE(open_section_handle(*library, "Vault.one").has_value());
  {
    auto opened = open_library_section(*library, "Vault.one", no_events());
    ASSERT_TRUE(opened.has_value()) << opened.error().text;
  }

  const auto rebuilt = rebuild_library(*library, lt::read_content(folder_path, cache), nullptr, nullptr);
  auto again = open_library_section(*rebuilt, "Vault.one", no_events());
  ASSERT_TRUE(again.has_value()) << again.error().text;

  EXPECT_TRUE(forget_unlocked_section(*rebuilt, "Vault.one"));
  EXPECT_EQ(open_library_section(*library, "Vault.one", no_events()).error().kind, OpenSectionErrorKind::Protected);
}

TEST_F(OpenSectionTest, UnlockedEntriesNeedASectionTheLibraryLists) {
  remember_unlocked_section(*library, "Nowhere.one", UnlockedSection{});
  EXPECT_TRUE(library->unlocked->lock()->empty());
  remember_unlocked_section(*library, "Plans.one", UnlockedSection{});
  const auto before = library->unlocked->lock()->begin()->second.used;
  std::this_thread::sleep_for(2ms);
  touch_library_section(*library, "Plans.one");
  EXPECT_GT(library->unlocked->lock()->begin()->second.used, before);
  touch_library_section(*library, "Trips.one");  // not unlocked: nothing added
  EXPECT_EQ(library->unlocked->lock()->size(), 1u);
}

// A holder that unwound through the lock: the value is marked as possibly half changed.
template <class Guarded>
void poison(Guarded& guarded) {
  try {
    auto guard = guarded.lock();
    throw 1;
  } catch (int) {
  }
  ASSERT_TRUE(guarded.lock().poisoned());
}

TEST_F(OpenSectionTest, WorkingOfflineReachesEveryKeptSection) {
  for (const char* path : {"Plans.one", "Trips.one"}) {
    auto opened = open_library_section(*library, path, [] {});
    ASSERT_TRUE(opened.has_value()) << opened.error().text;
    ASSERT_TRUE(opened->worker.has_value()) << path;
    keep_open_section(*library, path, std::move(*opened));
  }
  const auto offline = [&] {
    std::vector<bool> flags;
    for (const KeptSection& entry : *library->kept->lock()) flags.push_back(entry.section.worker->shared().offline.load());
    return flags;
  };
  set_library_offline(*library, true);
  EXPECT_EQ(offline(), (std::vector<bool>{true, true}));
  set_library_offline(*library, false);
  EXPECT_EQ(offline(), (std::vector<bool>{false, false}));
  // A holder that unwound leaves the queue whole: its sections still take the switch.
  poison(*library->kept);
  set_library_offline(*library, true);
  EXPECT_EQ(offline(), (std::vector<bool>{true, true}));
  close_kept_sections(*library);
}

TEST_F(OpenSectionTest, AChangedSectionLeavesItsUnlockedRecord) {
  {
    auto opened = notebook::list_notebook_folder(folder_path, cache);
    ASSERT_TRUE(opened.has_value());
    ASSERT_TRUE(notebook::set_section_password(*opened, "Vault.one", "pw", std::nullopt).has_value());
  }
  library = lt::notebook_library(folder_path, cache);
  const auto unlock_with = [](std::string password) -> SectionChange {
    return [password](notebook::Notebook& notebook, std::string_view path) {
      return notebook::unlock_section_caches(notebook, path, password);
    };
  };
  EXPECT_EQ(change_library_section(*library, "Vault.one", unlock_with("wrong")), std::nullopt);
  EXPECT_EQ(open_section_handle(*library, "Vault.one"), std::nullopt) << "a failed change stores nothing";

  const std::optional<UnlockedSection> unlocked = change_library_section(*library, "Vault.one", unlock_with("pw"));
  ASSERT_TRUE(unlocked.has_value());
  const std::optional<UnlockedSection> stored = open_section_handle(*library, "Vault.one");
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->key, unlocked->key);
  auto opened = open_library_section(*library, "Vault.one", [] {});
  EXPECT_TRUE(opened.has_value()) << opened.error().text;
}

TEST_F(OpenSectionTest, APoisonedKeptQueueIsNeitherSearchedNorFilled) {
  poison(*library->kept);
  auto opened = open_library_section(*library, "Plans.one", no_events());
  ASSERT_TRUE(opened.has_value()) << opened.error().text;
  const std::weak_ptr<notebook::SectionCache> cache_of = opened->cache;
  keep_open_section(*library, "Plans.one", std::move(*opened));
  EXPECT_TRUE(released(cache_of));  // closed instead of kept
  EXPECT_TRUE(library->kept->lock()->empty());
  EXPECT_FALSE(take_kept_section(*library, "Plans.one").has_value());
  close_kept_sections(*library);  // does nothing
}

TEST_F(OpenSectionTest, APoisonedUnlockedMapFindsAndStoresNothing) {
  remember_unlocked_section(*library, "Plans.one", UnlockedSection{});
  poison(*library->unlocked);
  EXPECT_EQ(open_section_handle(*library, "Plans.one"), std::nullopt);
  remember_unlocked_section(*library, "Trips.one", UnlockedSection{});
  EXPECT_EQ(library->unlocked->lock()->size(), 1u);
  EXPECT_FALSE(forget_unlocked_section(*library, "Plans.one"));
}

// The section's cache held by another connection in an exclusive transaction.
class HeldCache {
 public:
  explicit HeldCache(const std::string& path) {
    EXPECT_EQ(sqlite3_open(path.c_str(), &db_), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db_, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  }
  ~HeldCache() { release(); }
  void release() {
    if (!db_) return;
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db_);
    db_ = nullptr;
  }

 private:
  sqlite3* db_ = nullptr;
};

std::string cache_file(const Library& library, const std::string& section) {
  auto path = with_library_notebook(library, [&](notebook::Notebook& opened) {
    return notebook::section_cache_path(opened, section);
  });
  EXPECT_TRUE(path && path->has_value());
  return path && *path ? **path : std::string();
}

TEST_F(OpenSectionTest, ABusyCacheIsWaitedOutThenFails) {
  {
    auto opened = open_library_section(*library, "Plans.one", no_events());  // the cache is made
    ASSERT_TRUE(opened.has_value()) << opened.error().text;
  }
  HeldCache held(cache_file(*library, "Plans.one"));

  // The preopen refuses (its time tells nothing on a loaded machine); the open that waits takes at
  // least its wait.
  const auto at_once = preopen_library_section(*library, "Plans.one", no_events());
  EXPECT_FALSE(at_once.has_value());
  EXPECT_TRUE(kept_paths(*library).empty());

  const auto started = std::chrono::steady_clock::now();
  const auto waited = open_library_section_within(*library, "Plans.one", no_events(), 400ms);
  EXPECT_FALSE(waited.has_value());
  const auto wait_took = std::chrono::steady_clock::now() - started;
  EXPECT_GE(wait_took, 400ms);
}

TEST_F(OpenSectionTest, ABusyCacheOpensOnceItIsLetGo) {
  {
    auto opened = open_library_section(*library, "Trips.one", no_events());
    ASSERT_TRUE(opened.has_value()) << opened.error().text;
  }
  auto held = std::make_unique<HeldCache>(cache_file(*library, "Trips.one"));
  std::thread letting_go([&] {
    std::this_thread::sleep_for(300ms);
    held->release();
  });
  const auto opened = open_library_section(*library, "Trips.one", no_events());
  letting_go.join();
  EXPECT_TRUE(opened.has_value()) << opened.error().text;
}

}  // namespace
}  // namespace quillmere
