// Registering a worker: the interval's checks, one live worker per cache, the slot left as it was by a
// failed registration, a poisoned slot; the thread's name; a thread that dies; and the wake-up channel and
// request record the registration hands over.
#include "notebook/worker/register.hpp"

#include <gtest/gtest.h>

#include <dirent.h>

#include <fstream>
#include <limits>

#include "notebook/worker/tests/worker_support.hpp"

namespace notebook {
namespace {

using testing::kShort;
using namespace std::chrono_literals;

class Registration : public testing::WorkerFixture {
 protected:
  std::shared_ptr<WorkerShared> in_slot() { return cache_.shared->sync_worker.lock()->lock(); }
};

// The names of this process's threads.
std::vector<std::string> thread_names() {
  std::vector<std::string> names;
  DIR* tasks = ::opendir("/proc/self/task");
  if (!tasks) return names;
  while (const dirent* entry = ::readdir(tasks)) {
    if (entry->d_name[0] == '.') continue;
    std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
    std::string name;
    if (std::getline(comm, name)) names.push_back(name);
  }
  ::closedir(tasks);
  return names;
}

TEST_F(Registration, TheIntervalMustBePositiveAndRepresentable) {
  struct Case {
    WorkerInterval interval;
    bool accepted;
  };
  const std::vector<Case> cases = {
      {{0, 0}, false},
      {{0, 1}, true},
      {{2, 0}, true},
      {{0, std::numeric_limits<std::uint32_t>::max()}, true},
      {{std::numeric_limits<std::uint64_t>::max(), 0}, false},
      {{std::numeric_limits<std::int64_t>::max() / 1'000'000'000, 0}, false},  // past the clock's end from now
      {{std::numeric_limits<std::uint64_t>::max() / 2, std::numeric_limits<std::uint32_t>::max()}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.interval.seconds) + " s " + std::to_string(c.interval.nanoseconds) + " ns");
    auto handle = registered(c.interval);
    ASSERT_EQ(handle.has_value(), c.accepted);
    if (!c.accepted) {
      EXPECT_EQ(handle.error(), IoError(IoErrorKind::InvalidInput, kIntervalRefused));
      EXPECT_EQ(in_slot(), nullptr);  // nothing recorded
      continue;
    }
    EXPECT_EQ(in_slot().get(), &handle->shared());
    EXPECT_TRUE(stop_sync_worker(std::move(*handle)));
  }
}

TEST_F(Registration, OneLiveWorkerPerCache) {
  start(kShort);
  const std::uint64_t edit = submit(0);
  // A second registration is refused while the first runs, and the first is untouched.
  auto second = registered(kShort);
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error(), IoError(IoErrorKind::WouldBlock));
  EXPECT_EQ(in_slot().get(), &shared());
  // A refused interval leaves the slot as it was too.
  EXPECT_FALSE(registered(WorkerInterval{0, 0}));
  EXPECT_EQ(in_slot().get(), &shared());
  // The owner still wakes the first worker (the second's events channel replaced the first's here, so
  // the receipt tells).
  EXPECT_TRUE(testing::eventually([&] { return receipt(edit) == "published " + std::to_string(edit); }));
  EXPECT_TRUE(stop());
  EXPECT_EQ(in_slot(), nullptr);
  // Once stopped and joined, a new registration takes the slot.
  start(kShort);
  EXPECT_EQ(in_slot().get(), &shared());
}

TEST_F(Registration, APoisonedSlotRefusesEveryRegistration) {
  try {
    auto slot = cache_.shared->sync_worker.lock();
    throw std::runtime_error("a registration failed while holding the slot");
  } catch (const std::runtime_error&) {
  }
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto handle = registered(kShort);
    ASSERT_FALSE(handle);
    EXPECT_EQ(handle.error(), IoError(IoErrorKind::Other, kRegistrationPanicked));
  }
  // The section owner does not wake through a poisoned slot, and nothing fails.
  EXPECT_NE(submit(0), 0u);
}

TEST_F(Registration, TheThreadIsNamedOnestoreSync) {
  const auto before = std::ranges::count(thread_names(), std::string("onestore-sync"));
  start(kShort);
  EXPECT_TRUE(testing::eventually(
      [&] { return std::ranges::count(thread_names(), std::string("onestore-sync")) == before + 1; }));
  EXPECT_TRUE(stop());
  EXPECT_EQ(std::ranges::count(thread_names(), std::string("onestore-sync")), before);
}

TEST_F(Registration, AThreadThatDiesIsReportedWhenJoined) {
  probe_->throw_on_make = true;
  start(kShort);
  EXPECT_TRUE(testing::eventually([&] { return probe_->attempts >= 1; }));
  auto result = stop();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), NotebookError(IoError(IoErrorKind::Other, kWorkerPanicked)));
  // What the dead thread held is gone: the cache takes a new worker.
  probe_->throw_on_make = false;
  start(kShort);
  EXPECT_TRUE(stop());
}

// A handle dropped without a stop tells its thread to stop; the thread ends on its own.
TEST_F(Registration, ADroppedHandleStopsItsThread) {
  start(kShort);
  set_worker_offline(shared(), true);  // waiting without deadline: only the drop's wake-up ends it
  ASSERT_TRUE(testing::turned(shared()));
  worker_.reset();
  EXPECT_TRUE(testing::eventually([&] { return in_slot() == nullptr; }));
}

TEST(WakeChannel, WakeUpsSentWhileTheWorkerIsBusyAreOne) {
  auto [worker, wake] = new_worker_shared();
  for (int i = 0; i < 10; ++i) worker->wake();
  EXPECT_TRUE(wake.try_take());
  EXPECT_FALSE(wake.try_take());
  EXPECT_FALSE(wake.wait_until(WakeReceiver::Clock::now() + 10ms));
  worker->wake();
  EXPECT_TRUE(wake.wait_until(WakeReceiver::Clock::now() + 10s));
}

TEST(RequestRecord, RequestsSettleUntilTheEarlierOfTheSettleIntervalAndThirtySeconds) {
  using Clock = WorkerShared::Clock;
  auto [worker, wake] = new_worker_shared();
  EXPECT_EQ(worker_take_state(*worker), std::nullopt);  // nothing requested

  // Ten requests: the first stays the first, the last is the tenth; with no settle interval no wait.
  for (int i = 0; i < 10; ++i) request_sync(*worker);
  Clock::time_point first, last;
  {
    auto record = worker->requests.lock();
    ASSERT_TRUE(record->first);
    first = *record->first;
    last = record->last;
  }
  EXPECT_LE(first, last);
  EXPECT_TRUE(wake.try_take());
  EXPECT_EQ(worker_take_state(*worker), std::nullopt);

  struct Case {
    const char* name;
    Clock::duration first_ago, last_ago, settle;
    std::optional<Clock::duration> about;  // none: no wait
  };
  const std::vector<Case> cases = {
      {"settling", 0s, 0s, 5s, 5s},
      {"the latest request moves the deadline", 3s, 1s, 5s, 4s},
      {"thirty seconds after the first at most", 29s, 0s, 60s, 1s},
      {"deadline passed", 40s, 10s, 5s, std::nullopt},
      // A settle interval past the clock's end is held there, not a crash: the 30 seconds decide.
      {"a settle interval past the clock's end", 0s, 0s, Clock::duration::max(), 30s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto now = Clock::now();
    {
      auto record = worker->requests.lock();
      record->first = now - c.first_ago;
      record->last = now - c.last_ago;
      record->settle = c.settle;
    }
    const auto left = worker_take_state(*worker);
    ASSERT_EQ(left.has_value(), c.about.has_value());
    if (left) {
      EXPECT_LE(*left, *c.about);
      EXPECT_GT(*left, *c.about - 1s);
    }
  }

  // A poisoned record asks for no wait, records nothing, and still wakes.
  try {
    auto record = worker->requests.lock();
    record->first.reset();
    throw std::runtime_error("failed while holding the record");
  } catch (const std::runtime_error&) {
  }
  (void)wake.try_take();
  request_sync(*worker);
  EXPECT_TRUE(wake.try_take());
  EXPECT_EQ(worker_take_state(*worker), std::nullopt);
  EXPECT_FALSE(worker->requests.lock()->first);
}

}  // namespace
}  // namespace notebook
