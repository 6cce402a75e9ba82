// The background engine as a thread on a real notebook folder: what it refuses, a closed section's
// queued edit published with its status, the notifier and the changed list, "Work offline" held until a
// pass is asked for, an open section left to its worker until it closes, and the caches stop clears.
#include "notebook/background/engine.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "notebook/owner/tests/moved_clock.hpp"
#include "notebook/session/tests/session_support.hpp"

namespace notebook {
namespace {
namespace engine_test {

using namespace std::chrono_literals;
using testing::eventually;
using testing::two_pages;

std::atomic<int> notifications{0};

class BackgroundEngine : public testing::SessionTest {
 protected:
  static void SetUpTestSuite() {
    set_background_notifier([] { ++notifications; });
  }
  void SetUp() override {
    SessionTest::SetUp();
    notebook_handle_ = open_folder();
  }
  void TearDown() override {
    if (engine_) stop_and_wait(*engine_);
    SessionTest::TearDown();
  }

  Background& start(bool watched) {
    auto started = start_local_background(notebook_handle_, watched, false, testing::clock_of(clock_));
    EXPECT_TRUE(started) << (started ? "" : to_string(started.error()));
    engine_ = std::move(*started);
    return *engine_;
  }
  // Stopped and its thread gone: the thread's own reference is the only other one.
  static void stop_and_wait(Background& engine) {
    stop_background(engine);
    EXPECT_TRUE(eventually([&] { return engine.shared.use_count() == 1; }));
  }
  Section* open_plans() {
    // As the application does: the engine may hold the cache for a moment.
    auto opened = retry_opening(
        [&] { return open_notebook_section(notebook_handle_, "Plans.one", std::nullopt, notifier_); });
    EXPECT_TRUE(opened) << (opened ? "" : to_string(opened.error()));
    return opened ? &keep(std::move(*opened)) : nullptr;
  }
  // An edit left in the cache by a section closed before its worker published it.
  void queue_held_edit(const std::string& text, std::uint32_t paragraph = 100) {
    Section* section = open_plans();
    ASSERT_NE(section, nullptr);
    set_section_flag(*section, true);
    auto id = submit_edit(*section, "Ann", testing::edit_of({testing::paragraph_op(0, paragraph, text)}));
    ASSERT_TRUE(id) << to_string(id.error());
    testing::close_section(*section);
  }
  std::vector<std::string> file_texts() const {
    auto model = testing::page_in(testing::read_file(section_path()), 0);
    return model ? testing::paragraph_texts(*model) : std::vector<std::string>{};
  }
  std::optional<SyncStatus> status() const {
    auto statuses = watched_status(*engine_);
    if (statuses.size() != 1) return std::nullopt;
    return statuses[0].status;
  }

  // The engine's; its thread may read it until it ends after the test.
  std::shared_ptr<testing::MovedClock> clock_ = std::make_shared<testing::MovedClock>();
  Notebook notebook_handle_;
  std::optional<Background> engine_;
};

TEST_F(BackgroundEngine, RefusesAShareNotebookAndFailsEveryListingOfARootThatIsAFile) {
  Notebook on_share;
  auto refused = start_local_background(on_share, false, false);
  ASSERT_FALSE(refused);
  const IoError* io = refused.error().io();
  ASSERT_NE(io, nullptr);
  EXPECT_EQ(io->kind, IoErrorKind::Unsupported);
  EXPECT_EQ(to_string(refused.error()), kShareBackgroundRoute);

  notebook_handle_.local_folder = section_path();
  Background& engine = start(false);
  replace_watched_sections(engine, take_watch_list(notebook_handle_));
  ASSERT_TRUE(eventually([&] {
    auto current = status();
    return current && current->error && current->error->kind == IoErrorKind::NotADirectory;
  }));
  EXPECT_FALSE(status()->present);
  EXPECT_EQ(file_texts(), (std::vector<std::string>{"One body"}));
}

// A section file that is a link to a file outside the notebook is never touched by a visit.
TEST_F(BackgroundEngine, RefusesASectionThatLeadsOutsideTheNotebook) {
  const std::string outside = cache_.file("Outside.one");
  testing::write_file(outside, two_pages().image);
  std::filesystem::create_symlink(outside, notebook_.file("Linked.one"));
  Background& engine = start(false);
  replace_watched_sections(engine,
                           {WatchListItem{"Linked.one", cache_.file("linked.sqlite"), std::nullopt, std::nullopt}});
  ASSERT_TRUE(eventually([&] {
    auto current = status();
    return current && current->error && current->error->kind == IoErrorKind::PermissionDenied;
  }));
  EXPECT_FALSE(testing::cache_exists(cache_.file("linked.sqlite")));
  EXPECT_EQ(testing::read_file(outside), two_pages().image);
}

TEST_F(BackgroundEngine, PublishesAClosedSectionsQueuedEditAndStopRemovesItsIdleCache) {
  queue_held_edit("held");
  const std::string cache = notebook_cache_path();
  ASSERT_TRUE(testing::cache_exists(cache));
  const int before = notifications.load();

  Background& engine = start(false);
  replace_watched_sections(engine, take_watch_list(notebook_handle_));
  ASSERT_TRUE(eventually([&] { return file_texts() == std::vector<std::string>{"One body", "held"}; }));
  ASSERT_TRUE(eventually([&] {
    auto current = status();
    return current && current->present && current->figure == 0 && !current->error;
  }));
  EXPECT_GT(status()->succeeded_at, 0u);
  EXPECT_TRUE(eventually([&] { return notifications.load() > before; }));
  EXPECT_EQ(take_changed_sections(engine), (std::vector<std::string>{"Plans.one"}));
  EXPECT_TRUE(take_changed_sections(engine).empty());

  // The cache's companions are made beside it so that stop has all three to remove.
  for (const char* suffix : {"-wal", "-shm"}) testing::write_file(cache + suffix, {});
  stop_and_wait(engine);
  engine_.reset();
  for (const char* suffix : {"", "-wal", "-shm"}) EXPECT_FALSE(testing::cache_exists(cache + suffix)) << suffix;
}

TEST_F(BackgroundEngine, OfflineHoldsTheQueueUntilAPassIsAskedForAndStopKeepsACacheWithEdits) {
  queue_held_edit("held");
  Background& engine = start(false);
  set_background_flag(engine, true);
  replace_watched_sections(engine, take_watch_list(notebook_handle_));
  clock_->advance(1500ms);  // the section is long due
  ASSERT_TRUE(testing::turned(*engine.shared->signals));
  EXPECT_EQ(file_texts(), (std::vector<std::string>{"One body"}));
  EXPECT_FALSE(status()->present);

  mark_sections_due(engine);
  ASSERT_TRUE(eventually([&] { return file_texts() == std::vector<std::string>{"One body", "held"}; }));

  queue_held_edit("second", 102);
  stop_and_wait(engine);
  engine_.reset();
  EXPECT_TRUE(testing::cache_exists(notebook_cache_path()));
}

// The whole notebook named, as an overflow of a share's notices names it: every folder is listed again
// and the changed section is checked at once, though the watched cadence is an hour.
TEST_F(BackgroundEngine, ANoticeNamingTheWholeNotebookListsItAgain) {
  Background& engine = start(true);
  replace_watched_sections(engine, take_watch_list(notebook_handle_));
  ASSERT_TRUE(eventually([&] { return status() && status()->present; }));
  (void)take_changed_sections(engine);

  testing::write_file(section_path(), testing::small_section());
  clock_->advance(10min);  // well inside the hour
  ASSERT_TRUE(testing::turned(*engine.shared->signals));
  EXPECT_TRUE(take_changed_sections(engine).empty());
  notify_changed_paths(engine.shared, {""});
  clock_->advance(kNoticeDelay);  // the notice's own delay, far short of the hour
  engine.shared->signals->wake();
  EXPECT_TRUE(eventually([&] { return take_changed_sections(engine) == std::vector<std::string>{"Plans.one"}; },
                         5s));
}

TEST_F(BackgroundEngine, AnOpenSectionIsLeftToItsWorkerUntilItCloses) {
  Background& engine = start(true);
  replace_watched_sections(engine, take_watch_list(notebook_handle_));
  ASSERT_TRUE(eventually([&] { return status() && status()->present; }));
  Section* opened = open_plans();
  ASSERT_NE(opened, nullptr);
  Section& section = *opened;
  attach_section(engine, "Plans.one", section);
  ASSERT_TRUE(section.background_guard);
  // The folder is watched: the worker takes the hour-long cadence at once.
  EXPECT_TRUE(section.worker->shared().slow_poll.load());

  // Due now, the section's worker is woken (and, offline, publishes nothing) instead of a visit.
  set_section_flag(section, true);
  auto id = submit_edit(section, "Ann", testing::edit_of({testing::paragraph_op(0, 100, "handed back")}));
  ASSERT_TRUE(id) << to_string(id.error());
  mark_sections_due(engine);
  ASSERT_TRUE(testing::turned(*engine.shared->signals));  // the engine has woken the worker
  ASSERT_TRUE(testing::turned(section.worker->shared()));
  EXPECT_EQ(file_texts(), (std::vector<std::string>{"One body"}));

  testing::close_section(section);
  section.background_guard.reset();
  EXPECT_TRUE(eventually([&] { return file_texts() == std::vector<std::string>{"One body", "handed back"}; }));
}

// Opened before or after the engine's first step, a section left to its worker shows the worker's checks.
TEST_F(BackgroundEngine, AnOpenSectionsStatusIsItsWorkersLastCheck) {
  Background& engine = start(true);
  replace_watched_sections(engine, take_watch_list(notebook_handle_));
  Section* opened = open_plans();
  ASSERT_NE(opened, nullptr);
  attach_section(engine, "Plans.one", *opened);
  WorkerShared& worker = opened->worker->shared();
  const std::uint64_t before = worker.last_check.load();
  section_request_wake(*opened);
  ASSERT_TRUE(eventually([&] { return worker.last_check.load() != before; })) << "the worker made no pass";
  const std::uint64_t checked = worker.last_check.load();
  const std::optional<SyncStatus> shown = status();
  ASSERT_TRUE(shown.has_value());
  EXPECT_TRUE(shown->present);
  EXPECT_GE(shown->succeeded_at, checked);
  EXPECT_FALSE(shown->error.has_value());
  testing::close_section(*opened);
  opened->background_guard.reset();
}

}  // namespace engine_test
}  // namespace
}  // namespace notebook
