// The background engine of a notebook on the test smbd's share: the server's change notices make a
// changed section due at once under the hour-long cadence, and a stopped server ends the watch so that
// the engine lists, connects and watches again, while a failure of an older watch changes nothing; a
// server without change notification leaves the fast cadence.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "notebook/background/engine.hpp"
#include "notebook/owner/tests/moved_clock.hpp"
#include "notebook/sync/tests/places.hpp"
#include "notebook/worker/tests/test_share.hpp"
#include "notebook/worker/tests/worker_support.hpp"

namespace notebook {
namespace {
namespace engine_share_test {

using namespace std::chrono_literals;
using smb::testing::ServerKind;
using testing::eventually;

constexpr const char* kFolder = "bg-engine";

class ShareEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    if (auto why = smb::testing::servers_unavailable()) GTEST_SKIP() << *why;
  }
  void TearDown() override {
    if (engine_) {
      stop_background(*engine_);
      EXPECT_TRUE(eventually([&] { return engine_->shared.use_count() == 1; }));
    }
    if (!folder_.empty()) std::filesystem::remove_all(folder_);
  }

  Background& start(ServerKind kind = ServerKind::Signed, SteadyNow now = &BackgroundClock::now) {
    server_ = smb::testing::server(kind);
    EXPECT_NE(server_, nullptr) << "smbd did not start";
    folder_ = server_->share_path() + "/" + kFolder;
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directory(folder_);
    std::filesystem::permissions(folder_, std::filesystem::perms::all);
    testing::put_section(folder_ + "/Plans.one", testing::two_pages().image);
    auto started =
        start_share_background(kFolder, kNoSizeLimit, testing::test_server_share(server_->port), std::move(now));
    EXPECT_TRUE(started) << (started ? "" : to_string(started.error()));
    engine_ = std::move(*started);
    replace_watched_sections(*engine_, {WatchListItem{"Plans.one", std::nullopt, std::nullopt, std::nullopt}});
    return *engine_;
  }
  template <class Read>
  auto read(Read&& read) {
    auto state = engine_->shared->state.lock();
    return read(*state);
  }
  bool checked(bool watched) {
    return read([&](BackgroundState& state) {
      return state.watched == watched && state.generation > 0 && state.sections.size() == 1 &&
             state.sections[0].status.present;
    });
  }
  BackgroundClock::time_point next_check() {
    return read([](BackgroundState& state) { return state.sections[0].next_check; });
  }

  const smb::testing::TestServer* server_ = nullptr;
  std::string folder_;
  std::optional<Background> engine_;
};

TEST_F(ShareEngine, AChangeNoticeMakesAChangedSectionDueUnderTheHourLongCadence) {
  Background& engine = start();
  ASSERT_TRUE(eventually([&] { return checked(true); }));
  (void)take_changed_sections(engine);
  // Checked while watched: the next look is an hour away.
  EXPECT_GT(next_check(), BackgroundClock::now() + 3500s);

  testing::put_section(folder_ + "/Plans.one", testing::small_section());
  EXPECT_TRUE(eventually([&] { return !take_changed_sections(engine).empty(); }, 10s));
}

TEST_F(ShareEngine, AStoppedServerRestartsTheWatchAndAnOlderWatchsFailureDoesNothing) {
  // Shared with the engine's thread, which reads it until it ends after the test.
  auto clock = std::make_shared<testing::MovedClock>();
  Background& engine = start(ServerKind::Signed, testing::clock_of(clock));
  ASSERT_TRUE(eventually([&] { return checked(true); }));
  const std::uint64_t first = read([](BackgroundState& state) { return state.generation; });

  watcher_failed(engine.shared, first - 1);
  ASSERT_TRUE(testing::turned(*engine.shared->signals));
  EXPECT_EQ(read([](BackgroundState& state) { return state.generation; }), first);

  ASSERT_TRUE(smb::testing::restart_server(ServerKind::Signed));
  // A listing or a check tried while the server was away backs off for 31 s before the next: the
  // engine's clock is moved on through it, a second at a time, and the engine woken each time.
  const auto moved = [&](auto done) {
    return eventually([&] {
      clock->advance(1s);
      engine.shared->signals->wake();
      return read(done);
    });
  };
  EXPECT_TRUE(moved([&](BackgroundState& state) { return state.generation > first && state.watched; }));
  EXPECT_TRUE(moved([](BackgroundState& state) { return !state.sections[0].status.error.has_value(); }));
}

// A server without change notification answers the subscription with "not implemented": the notebook
// still lists and checks its sections, on the 15 s cadence.
TEST_F(ShareEngine, AServerWithoutChangeNotificationKeepsTheFastCadence) {
  start(ServerKind::Unwatched);
  ASSERT_TRUE(eventually([&] { return checked(false); }));
  const auto next = next_check();
  EXPECT_GT(next, BackgroundClock::now() + 10s);
  EXPECT_LT(next, BackgroundClock::now() + 16s);
  EXPECT_FALSE(read([](BackgroundState& state) { return state.sections[0].status.error.has_value(); }));
}

}  // namespace engine_share_test
}  // namespace
}  // namespace notebook
