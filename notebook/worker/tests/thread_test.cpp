// The worker's loop on a real section file and cache: what follows each outcome of a pass, row by row
// (retries, storage kept or dropped, how long it waits), the observation and the events it tells the
// section, "Work offline" and a pass asked for now.
#include "notebook/worker/body.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "notebook/worker/tests/worker_support.hpp"

namespace notebook {
namespace {

using testing::kHour;
using testing::kShort;
using namespace std::chrono_literals;

class WorkerLoop : public testing::WorkerFixture {};

// Success with Published: the next pass follows at once, so a sealed batch and the open one behind it go
// out back to back though the interval is an hour.
TEST_F(WorkerLoop, PublishedBatchesGoOutBackToBack) {
  const std::uint64_t first = submit(0);
  auto sealed = request_section_publication_state(cache_);
  ASSERT_TRUE(sealed && *sealed);
  const std::uint64_t second = submit(1);
  start(kHour);
  EXPECT_EQ(events_until("published " + std::to_string(second)),
            (std::vector<std::string>{"published " + std::to_string(first), "published " + std::to_string(second)}));
  EXPECT_EQ(texts(), (std::vector<std::string>{"One body", "typed 0", "typed 1"}));
  EXPECT_NE(shared().last_check.load(), 0u);
  EXPECT_EQ(probe_->made, 1);
  EXPECT_TRUE(stop());
}

// After a publication the next turn tests idleness first, which takes neither the section's pass lock
// nor more than a snapshot: with that lock held elsewhere nothing fails.
TEST_F(WorkerLoop, APublicationIsFollowedByIdleTestsOnly) {
  const std::uint64_t edit = submit(0);
  start(WorkerInterval{0, 20'000'000});
  EXPECT_EQ(next_event(), "published " + std::to_string(edit));
  auto held = lock_cache_owner(cache_);
  ASSERT_TRUE(held);
  const int snapshots = probe_->snapshots;
  EXPECT_TRUE(testing::eventually([&] { return probe_->snapshots >= snapshots + 5; }));
  EXPECT_EQ(next_event(50ms), "none");
  EXPECT_EQ(observation(), SyncObservation{});
}

// Success with nothing to publish: the worker tests idleness every interval; while slow polling it waits
// for wake-ups only, and a request wakes it for the edit it announces.
TEST_F(WorkerLoop, NothingToPublishPollsEachIntervalOrOnlyOnWakeUpsWhenSlow) {
  start(WorkerInterval{0, 20'000'000});
  const std::uint64_t stamped = [&] {
    EXPECT_TRUE(testing::eventually([&] { return probe_->snapshots >= 4; }));
    return shared().last_check.load();
  }();
  EXPECT_TRUE(testing::eventually([&] { return shared().last_check.load() > stamped; }));

  set_worker_slow_poll(shared(), true);
  ASSERT_TRUE(testing::turned(shared()));  // the turn the flag's wake-up started is over
  const int snapshots = probe_->snapshots;
  const int reads = clock_->reads();
  clock_->advance(1h);  // many intervals
  // One wake-up, one idle test; and the wait after it has no deadline, so it read no clock.
  ASSERT_TRUE(testing::turned(shared()));
  EXPECT_EQ(probe_->snapshots, snapshots + 1);
  EXPECT_EQ(clock_->reads(), reads);

  const std::uint64_t edit = submit(0);  // the owner's request wakes the worker
  EXPECT_EQ(events_until("published " + std::to_string(edit)).back(), "published " + std::to_string(edit));
  EXPECT_TRUE(stop());
}

// Success with another state: an attempt whose write ended uncertain while another program changed the
// file, and the file back at the base between a pass's snapshot and its read, stays in flight; after
// reporting it the worker waits the interval, then commits the attempt again.
TEST_F(WorkerLoop, AnEditStillInFlightIsFollowedByTheInterval) {
  const std::uint64_t edit = submit(0);
  probe_->fail_write({IoError(IoErrorKind::TimedOut, "cut off in the test"), CommitState::Unknown, false, [&] {
                        const testing::Prepared other = testing::prepared(
                            testing::read_file(section_), {testing::edit_of({testing::paragraph_op(1, 60, "theirs")})});
                        ASSERT_TRUE(commit_local_file(section_, other.transaction));
                      }});
  {
    std::lock_guard lock(probe_->mutex);
    probe_->before_reads.push_back([&] { testing::write_file(section_, testing::two_pages().image); });
  }
  start(WorkerInterval{0, 300'000'000});
  EXPECT_EQ(next_event(), "storage timed out");
  EXPECT_EQ(next_event(), "in flight " + std::to_string(edit));
  const auto reported = std::chrono::steady_clock::now();
  EXPECT_EQ(next_event(), "published " + std::to_string(edit));
  EXPECT_GE(std::chrono::steady_clock::now() - reported, 250ms);
  EXPECT_EQ(texts(), (std::vector<std::string>{"One body", "typed 0"}));
  EXPECT_EQ(probe_->made, 2);  // the uncertain write dropped the storage; the in-flight report kept it
  EXPECT_TRUE(stop());
}

// Io WouldBlock (another pass holds the section): storage kept, the pass comes again after the interval.
TEST_F(WorkerLoop, AnotherPassHoldingTheSectionIsWaitedOut) {
  const std::uint64_t edit = submit(0);
  {
    auto held = lock_cache_owner(cache_);
    ASSERT_TRUE(held);
    start(kShort);
    EXPECT_EQ(next_event(), "failed operation would block");
    ASSERT_TRUE(observation() && observation()->failure);
    EXPECT_EQ(observation()->failure->kind, IoErrorKind::Other);
  }
  EXPECT_EQ(events_until("published " + std::to_string(edit)).back(), "published " + std::to_string(edit));
  EXPECT_EQ(observation(), SyncObservation{});
  EXPECT_EQ(probe_->made, 1);
  EXPECT_TRUE(stop());
}

// Failures of the storage: what each does to the storage and the wait that follows.
TEST_F(WorkerLoop, StorageFailuresKeepOrDropTheStorageAndWaitOrBackOff) {
  struct Case {
    const char* name;
    std::function<void(testing::Probe&)> fail;
    WorkerInterval interval;  // an hour where only a back-off can bring the next pass in time
    std::vector<std::string> events;  // before the publication
    int made;
  };
  const std::vector<Case> cases = {
      {"busy file read",
       [](testing::Probe& p) {
         p.fail_snapshot(IoError(IoErrorKind::WouldBlock));
         p.fail_snapshot(IoError(IoErrorKind::ResourceBusy));
       },
       kShort, {"storage operation would block", "storage resource busy"}, 1},
      {"file not readable",
       [](testing::Probe& p) { p.fail_snapshot(IoError(IoErrorKind::PermissionDenied)); },
       kShort, {"storage permission denied"}, 2},
      {"file changed since the snapshot, nothing written",
       [](testing::Probe& p) {
         p.fail_write({IoError(IoErrorKind::ResourceBusy, "The file header changed after the edit snapshot")});
         p.fail_write({IoError(IoErrorKind::WouldBlock)});
       },
       kHour, {"storage resource busy", "storage operation would block"}, 1},
      {"write refused, nothing written",
       [](testing::Probe& p) { p.fail_write({IoError(IoErrorKind::StorageFull, "full in the test")}); },
       kShort, {"storage no storage space"}, 2},
      {"busy but the write may be in part",
       [](testing::Probe& p) { p.fail_write({IoError(IoErrorKind::ResourceBusy), CommitState::Unknown}); },
       kShort, {"storage resource busy"}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    renew();
    c.fail(*probe_);
    const std::uint64_t edit = submit(0);
    start(c.interval);
    std::vector<std::string> expected = c.events;
    expected.push_back("published " + std::to_string(edit));
    EXPECT_EQ(events_until(expected.back()), expected);
    EXPECT_EQ(probe_->made, c.made);
    EXPECT_EQ(texts(), (std::vector<std::string>{"One body", "typed 0"}));
    EXPECT_TRUE(stop());
  }
}

// Remote after the write reached the file (Durable): the publication is recorded, the storage dropped.
TEST_F(WorkerLoop, AFailureAfterADurableWriteDropsTheStorage) {
  const std::uint64_t edit = submit(0);
  probe_->fail_write({IoError(IoErrorKind::BrokenPipe, "closed in the test"), CommitState::Committed, true});
  start(kShort);
  EXPECT_EQ(next_event(), "storage broken pipe");
  EXPECT_EQ(receipt(edit), "published " + std::to_string(edit));
  EXPECT_TRUE(testing::eventually([&] { return probe_->made == 2 && observation() == SyncObservation{}; }));
  EXPECT_EQ(texts(), (std::vector<std::string>{"One body", "typed 0"}));
  EXPECT_TRUE(stop());
}

// A section file that is gone is reported after every pass until it is back.
TEST_F(WorkerLoop, AMissingFileIsReportedUntilItIsBack) {
  const std::uint64_t edit = submit(0);
  std::filesystem::rename(section_, section_ + ".away");
  start(kShort);
  EXPECT_EQ(next_event(), "storage entity not found");
  EXPECT_EQ(next_event(), "storage entity not found");
  std::filesystem::rename(section_ + ".away", section_);
  EXPECT_EQ(events_until("published " + std::to_string(edit)).back(), "published " + std::to_string(edit));
  EXPECT_TRUE(stop());
}

// Any other failure ends the thread after its event; the handle's stop returns it, and only then may a
// new worker be registered.
TEST_F(WorkerLoop, AFailureOfTheStoreEndsTheThread) {
  submit(0);
  testing::Bytes garbage(testing::two_pages().image.size(), 0x5a);
  testing::write_file(section_, garbage);
  start(kShort);
  const std::string event = next_event();
  EXPECT_TRUE(event.starts_with("failed ")) << event;
  ASSERT_TRUE(observation() && observation()->failure);
  EXPECT_EQ(observation()->failure->kind, IoErrorKind::Other);
  EXPECT_EQ(next_event(200ms), "none");
  auto again = registered(kShort);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().kind, IoErrorKind::WouldBlock);
  auto ended = stop();
  ASSERT_FALSE(ended);
  EXPECT_EQ(ended.error().kind(), NotebookErrorKind::Document);
  EXPECT_EQ("failed " + to_string(ended.error()), event);
  auto fresh = registered(kShort);
  ASSERT_TRUE(fresh);
  worker_.emplace(std::move(*fresh));
}

// The observation changes when a failure follows a success or the other way round; a failure after
// another is no change, yet its event is sent and the notifier called. A success after failures calls the
// notifier once though it sends nothing.
TEST_F(WorkerLoop, TheNotifierIsCalledForChangedObservationsAndForEvents) {
  probe_->fail_snapshot(IoError(IoErrorKind::PermissionDenied));
  probe_->fail_snapshot(IoError(IoErrorKind::InvalidData, "read badly in the test"));
  start(WorkerInterval{0, 20'000'000});
  EXPECT_EQ(next_event(), "storage permission denied");
  EXPECT_EQ(next_event(), "storage invalid data");
  EXPECT_TRUE(testing::eventually([&] { return observation() == SyncObservation{}; }));
  EXPECT_TRUE(testing::eventually([&] { return probe_->snapshots >= 8; }));  // idle tests since
  EXPECT_EQ(*notified_, 3);
  EXPECT_EQ(next_event(100ms), "none");
  EXPECT_TRUE(stop());
}

// A poisoned observer is left alone; events still go out and the notifier is still called. A section that
// let go of its events is not notified, and the worker goes on.
TEST_F(WorkerLoop, APoisonedObserverOrAClosedChannelDoesNotStopTheWorker) {
  try {
    auto slot = observer_->lock();
    throw std::runtime_error("a reader failed while holding the observer");
  } catch (const std::runtime_error&) {
  }
  const std::uint64_t edit = submit(0);
  start(kShort);
  EXPECT_EQ(next_event(), "published " + std::to_string(edit));
  EXPECT_TRUE(testing::eventually([&] { return *notified_ == 1; }));
  auto read = read_sync_observer(*observer_);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error(), NotebookError(IoError(IoErrorKind::Other, kObserverPanicked)));

  events_.reset();
  const std::uint64_t next = submit(1);
  EXPECT_TRUE(testing::eventually([&] { return receipt(next) == "published " + std::to_string(next); }));
  EXPECT_EQ(*notified_, 1);
  EXPECT_TRUE(stop());
}

// Offline: no pass, no storage. A pass asked for now runs once, offline still, and clears the request.
TEST_F(WorkerLoop, OfflineMakesNoPassUntilOneIsAskedForNow) {
  const std::uint64_t edit = submit(0);
  auto handle = registered(kShort);
  ASSERT_TRUE(handle);
  worker_.emplace(std::move(*handle));
  set_worker_offline(shared(), true);
  // The first turn may have begun before the flag was set; from the next one on nothing happens.
  ASSERT_TRUE(testing::turned(shared()));
  if (probe_->made == 0) {
    EXPECT_EQ(receipt(edit), "queued " + std::to_string(edit));
  }
  const int made = probe_->made;
  const std::uint64_t later = submit(1);
  ASSERT_TRUE(testing::eventually([&] {
    auto requests = shared().requests.lock();
    return requests->first.has_value();  // the owner's request has reached the worker
  }));
  clock_->advance(1h);  // many intervals
  ASSERT_TRUE(testing::turned(shared()));
  EXPECT_EQ(probe_->made, made);
  EXPECT_EQ(receipt(later), "queued " + std::to_string(later));

  request_worker_pass(shared());
  EXPECT_TRUE(testing::eventually([&] { return receipt(later) == "published " + std::to_string(later); }));
  EXPECT_TRUE(testing::eventually([&] { return !shared().wake_requested.load(); }));
  EXPECT_EQ(probe_->made, made + 1);
  // Stopping a worker that waits without deadline takes effect at once: the stop wakes it.
  ASSERT_TRUE(testing::turned(shared()));
  const auto asked = std::chrono::steady_clock::now();
  EXPECT_TRUE(stop());
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 5s);
}

}  // namespace
}  // namespace notebook
