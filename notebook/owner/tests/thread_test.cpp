#include "notebook/owner/thread.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>

namespace {

using namespace std::chrono_literals;

// What a thread's body captured sets `gone` when it is destroyed, a little after the body returned.
struct Holding {
  std::shared_ptr<std::atomic<bool>> gone;
  Holding(const Holding&) = delete;
  Holding(Holding&& other) noexcept : gone(std::move(other.gone)) {}
  explicit Holding(std::shared_ptr<std::atomic<bool>> flag) : gone(std::move(flag)) {}
  ~Holding() {
    if (!gone) return;
    std::this_thread::sleep_for(50ms);
    gone->store(true);
  }
};

// A program's exit waits for its detached threads, and for what they held to be destroyed, not only for
// their bodies to return; a thread that does not end makes the wait say so when its time is up.
TEST(SpawnedThreads, TheWaitLastsUntilEveryThreadAndItsHoldingsAreGone) {
  auto gone = std::make_shared<std::atomic<bool>>(false);
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  ASSERT_TRUE(notebook::spawn_detached_thread("test-holder", [holding = Holding(gone), released] { released.wait(); }));
  EXPECT_FALSE(notebook::wait_for_spawned_threads(100ms));
  EXPECT_FALSE(gone->load());
  release.set_value();
  ASSERT_TRUE(notebook::wait_for_spawned_threads(10s));
  EXPECT_TRUE(gone->load());

  // A body that throws ends its thread and counts as ended all the same.
  ASSERT_TRUE(notebook::spawn_detached_thread("test-thrower", [] { throw 1; }));
  EXPECT_TRUE(notebook::wait_for_spawned_threads(10s));
}

}  // namespace
