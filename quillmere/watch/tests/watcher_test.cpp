// The watcher over real folders: what one change reports, new and deleted folders, symbolic links not
// followed, an overflowing kernel queue, and a handle dropped while the thread waits.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "quillmere/watch/watcher.hpp"

namespace quillmere {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A folder of the test's own, removed at the end.
class Scratch {
 public:
  Scratch() {
    std::string pattern = (fs::temp_directory_path() / "quillmere-watch-XXXXXX").string();
    const char* made = ::mkdtemp(pattern.data());
    if (made == nullptr) throw std::runtime_error("mkdtemp failed");
    // Canonical, so the reported paths compare with the ones the test builds.
    root_ = fs::canonical(made).string();
  }
  ~Scratch() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  const std::string& root() const { return root_; }
  std::string at(const std::string& name) const { return root_ + "/" + name; }

 private:
  std::string root_;
};

void write_file(const std::string& path, const std::string& text = "x") { std::ofstream(path) << text; }

// Every batch the callback was given, and a wait for a path to be among them.
class Batches {
 public:
  ChangeCallback callback() {
    return [this](std::vector<std::string> paths) {
      std::lock_guard lock(mutex_);
      batches_.push_back(std::move(paths));
      changed_.notify_all();
    };
  }
  bool wait_for(const std::string& path, std::chrono::milliseconds limit = 5s) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return holds(path); });
  }
  bool seen(const std::function<bool(const std::string&)>& test) {
    std::lock_guard lock(mutex_);
    for (const auto& batch : batches_)
      if (std::any_of(batch.begin(), batch.end(), test)) return true;
    return false;
  }
  std::size_t count() {
    std::lock_guard lock(mutex_);
    return batches_.size();
  }

 private:
  bool holds(const std::string& path) const {
    for (const auto& batch : batches_)
      if (std::find(batch.begin(), batch.end(), path) != batch.end()) return true;
    return false;
  }
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::vector<std::string>> batches_;
};

struct Case {
  std::string name;
  std::function<void(const Scratch&)> before;  // the tree as it is when the watcher starts
  std::function<void(const Scratch&)> change;  // what another program does meanwhile
  std::vector<std::string> reported;           // paths, relative to the root, that must be reported
  std::string never;                           // a prefix, relative to the root, no reported path may have
};

class WatcherCases : public ::testing::TestWithParam<Case> {};

TEST_P(WatcherCases, ReportsWhatChanged) {
  const Case& c = GetParam();
  Scratch scratch;
  if (c.before) c.before(scratch);
  Batches batches;
  auto watcher = start_file_watcher(scratch.root(), batches.callback());
  ASSERT_TRUE(watcher) << watcher.error().text();
  c.change(scratch);
  for (const std::string& path : c.reported) EXPECT_TRUE(batches.wait_for(scratch.at(path))) << path;
  if (!c.never.empty()) {
    // A marker written last: once it is reported, anything the change caused has been read too.
    write_file(scratch.at("marker"));
    ASSERT_TRUE(batches.wait_for(scratch.at("marker")));
    const std::string prefix = scratch.at(c.never);
    EXPECT_FALSE(batches.seen([&](const std::string& path) { return path.starts_with(prefix); }));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Trees, WatcherCases,
    ::testing::Values(
        Case{"FileInASubfolder", [](const Scratch& s) { fs::create_directories(s.at("Group/Inner")); },
             [](const Scratch& s) { write_file(s.at("Group/Inner/Plans.one")); }, {"Group/Inner/Plans.one"}, ""},
        // The new folder itself is reported; a file written into it before its watch was added may not be.
        Case{"NewFolderThenFile", nullptr,
             [](const Scratch& s) {
               fs::create_directory(s.at("New"));
               write_file(s.at("New/early.one"));
             },
             {"New"}, ""},
        Case{"DeletedFolder",
             [](const Scratch& s) {
               fs::create_directory(s.at("Old"));
               write_file(s.at("Old/a.one"));
             },
             [](const Scratch& s) { fs::remove_all(s.at("Old")); }, {"Old/a.one", "Old"}, ""},
        Case{"SymlinkedFolderIsNotFollowed",
             [](const Scratch& s) {
               fs::create_directory(s.at("outside"));
               fs::create_directory(s.at("tree"));
               fs::create_directory_symlink(s.at("outside"), s.at("tree/link"));
             },
             [](const Scratch& s) { write_file(s.at("outside/secret.one")); }, {}, "tree/link"},
        Case{"RenamedIn",
             [](const Scratch& s) {
               fs::create_directories(s.at("tree"));
               fs::create_directories(s.at("away/deep"));
             },
             [](const Scratch& s) { fs::rename(s.at("away"), s.at("tree/moved")); }, {"tree/moved"}, ""}),
    [](const ::testing::TestParamInfo<Case>& param) { return param.param.name; });

// A folder made while the watcher runs is watched from then on, with what is below it.
TEST(Watcher, WatchesAFolderFromItsCreationOn) {
  Scratch scratch;
  Batches batches;
  auto watcher = start_file_watcher(scratch.root(), batches.callback());
  ASSERT_TRUE(watcher) << watcher.error().text();
  fs::create_directory(scratch.at("New"));
  ASSERT_TRUE(batches.wait_for(scratch.at("New")));
  write_file(scratch.at("New/later.one"));
  EXPECT_TRUE(batches.wait_for(scratch.at("New/later.one")));
}

// A folder moved in from outside the tree is watched with everything below it.
TEST(Watcher, AFolderMovedInIsWatchedWithWhatIsBelowIt) {
  Scratch scratch;
  fs::create_directory(scratch.at("tree"));
  fs::create_directories(scratch.at("away/deep"));
  Batches batches;
  auto watcher = start_file_watcher(scratch.at("tree"), batches.callback());
  ASSERT_TRUE(watcher) << watcher.error().text();
  fs::rename(scratch.at("away"), scratch.at("tree/moved"));
  ASSERT_TRUE(batches.wait_for(scratch.at("tree/moved")));
  write_file(scratch.at("tree/moved/deep/x.one"));
  EXPECT_TRUE(batches.wait_for(scratch.at("tree/moved/deep/x.one")));
}

// A deleted folder's watch goes: a folder of the same name made again is watched afresh.
TEST(Watcher, AFolderMadeAgainAfterItsDeletionIsWatchedAgain) {
  Scratch scratch;
  fs::create_directory(scratch.at("Again"));
  Batches batches;
  auto watcher = start_file_watcher(scratch.root(), batches.callback());
  ASSERT_TRUE(watcher) << watcher.error().text();
  fs::remove(scratch.at("Again"));
  ASSERT_TRUE(batches.wait_for(scratch.at("Again")));
  fs::create_directory(scratch.at("Again"));
  write_file(scratch.at("marker"));
  ASSERT_TRUE(batches.wait_for(scratch.at("marker")));
  write_file(scratch.at("Again/b.one"));
  EXPECT_TRUE(batches.wait_for(scratch.at("Again/b.one")));
}

// More events than the kernel queues while the callback is held up: the root is reported.
TEST(Watcher, AnOverflowingQueueReportsTheRoot) {
  std::size_t queue = 0;
  std::ifstream("/proc/sys/fs/inotify/max_queued_events") >> queue;
  if (queue == 0 || queue > 200000) GTEST_SKIP() << "the kernel's event queue is " << queue << " long";
  Scratch scratch;
  std::mutex mutex;
  std::condition_variable released;
  bool go = false;
  Batches batches;
  auto record = batches.callback();
  auto watcher = start_file_watcher(scratch.root(), [&](std::vector<std::string> paths) {
    {
      std::unique_lock lock(mutex);
      released.wait(lock, [&] { return go; });
    }
    record(std::move(paths));
  });
  ASSERT_TRUE(watcher) << watcher.error().text();
  write_file(scratch.at("first"));
  // Two files in turn, so that no event repeats the one queued before it (the kernel merges those).
  for (std::size_t i = 0; i <= queue; ++i) write_file(scratch.at(i % 2 == 0 ? "a" : "b"), "y");
  {
    std::lock_guard lock(mutex);
    go = true;
  }
  released.notify_all();
  EXPECT_TRUE(batches.wait_for(scratch.root(), 10s));
}

// Dropping the handle while the thread waits ends the thread; no callback comes after.
TEST(Watcher, DroppingTheHandleWhileItWaitsStopsIt) {
  Scratch scratch;
  Batches batches;
  auto watcher = start_file_watcher(scratch.root(), batches.callback());
  ASSERT_TRUE(watcher) << watcher.error().text();
  std::this_thread::sleep_for(20ms);
  const auto started = std::chrono::steady_clock::now();
  watcher->reset();
  EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
  write_file(scratch.at("after"));
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(batches.count(), 0u);
}

TEST(Watcher, AMissingRootStillStartsAndStops) {
  Batches batches;
  auto watcher = start_file_watcher("/nonexistent/quillmere-watch-" + std::to_string(::getpid()), batches.callback());
  ASSERT_TRUE(watcher) << watcher.error().text();
  watcher->reset();
  EXPECT_EQ(batches.count(), 0u);
}

}  // namespace
}  // namespace quillmere
