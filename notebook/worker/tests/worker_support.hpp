// What the worker tests share: a section file of the two-page section with its cache and owner thread,
// a storage of the tests' own over the real one that counts what the worker asks of it and fails what a
// test tells it to, the section's side of the hooks (its events, observer and notifier calls), and
// waiting for what a running worker does.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "notebook/cache/tests/cache_support.hpp"
#include "notebook/cache/tests/sync_support.hpp"
#include "notebook/local/storage.hpp"
#include "notebook/owner/owner.hpp"
#include "notebook/owner/tests/moved_clock.hpp"
#include "notebook/sync/publication.hpp"
#include "notebook/worker/register.hpp"
#include "onestore/support/overloaded.hpp"

namespace notebook::testing {

// What a probed storage does and did. Failures are taken first in, first out, one per call.
struct Probe {
  std::mutex mutex;
  std::deque<IoError> snapshot_failures;
  struct PlannedWriteFailure {
    IoError error;
    CommitState state = CommitState::NotCommitted;
    bool write_first = false;           // the failure comes after the real write (Committed)
    std::function<void()> meanwhile{};  // run before the failure is returned
  };
  std::deque<PlannedWriteFailure> write_failures;
  std::deque<std::function<void()>> before_reads;  // each run before one whole read of the file
  std::atomic<int> attempts{0};   // storages asked for
  std::atomic<int> made{0};       // storages made
  std::atomic<int> snapshots{0};  // snapshots taken (one per pass and per idle test)
  std::atomic<bool> throw_on_make{false};

  void fail_snapshot(IoError error) {
    std::lock_guard lock(mutex);
    snapshot_failures.push_back(std::move(error));
  }
  void fail_write(PlannedWriteFailure planned) {
    std::lock_guard lock(mutex);
    write_failures.push_back(std::move(planned));
  }
  template <class T>
  std::optional<T> take(std::deque<T>& queue) {
    std::lock_guard lock(mutex);
    if (queue.empty()) return std::nullopt;
    T front = std::move(queue.front());
    queue.pop_front();
    return front;
  }
};

class ProbedStorage final : public SectionStorage {
 public:
  ProbedStorage(std::unique_ptr<SectionStorage> inner, std::shared_ptr<Probe> probe)
      : inner_(std::move(inner)), probe_(std::move(probe)) {}
  IoResult<std::vector<std::uint8_t>> read_whole_file() override {
    if (auto before = probe_->take(probe_->before_reads)) (*before)();
    return inner_->read_whole_file();
  }
  IoResult<EditSnapshot> take_snapshot() override {
    ++probe_->snapshots;
    if (auto failure = probe_->take(probe_->snapshot_failures)) return std::unexpected(*failure);
    return inner_->take_snapshot();
  }
  WriteResult write_file(std::uint64_t length, const FileStep& step) override {
    auto failure = probe_->take(probe_->write_failures);
    if (!failure) return inner_->write_file(length, step);
    if (failure->write_first) {
      if (WriteResult written = inner_->write_file(length, step); !written) return written;
    }
    if (failure->meanwhile) failure->meanwhile();
    return write_fail(failure->error, failure->state);
  }
  WriteResult replace_whole(const EditSnapshot& snapshot, std::span<const std::uint8_t> image) override {
    return inner_->replace_whole(snapshot, image);
  }

 private:
  std::unique_ptr<SectionStorage> inner_;
  std::shared_ptr<Probe> probe_;
};

// `inner` seen through a probe.
inline StorageSource probed(StorageSource inner, std::shared_ptr<Probe> probe) {
  return [inner = std::move(inner), probe]() -> IoResult<std::unique_ptr<SectionStorage>> {
    ++probe->attempts;
    if (probe->throw_on_make) throw std::runtime_error("the storage could not be made in the test");
    auto made = inner();
    if (!made) return std::unexpected(made.error());
    ++probe->made;
    return std::make_unique<ProbedStorage>(std::move(*made), probe);
  };
}

// Polls `done` until it holds or `limit` passes.
inline bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// An event in a few words: "changed <n>", "queued 7", "in flight 7", "published 7", "archived 7",
// "storage <kind text>", "failed <text>", "set aside <pages>".
inline std::string event_text(const SectionEvent& event) {
  return std::visit(
      onestore::overloaded{
          [](const section_event::ChangedPages& e) { return "changed " + std::to_string(e.pages.size()); },
          [](const section_event::EditProgress& e) {
            const std::string edit = std::to_string(e.edit);
            return std::visit(onestore::overloaded{
                                  [&](const edit_outcome_kind::Queued&) { return "queued " + edit; },
                                  [&](const edit_outcome_kind::InFlight&) { return "in flight " + edit; },
                                  [&](const edit_outcome_kind::Published&) { return "published " + edit; },
                                  [&](const edit_outcome_kind::Archived&) { return "archived " + edit; },
                              },
                              e.state);
          },
          [](const section_event::StorageFailed& e) {
            return "storage " + std::string(io_error_kind_text(e.error.kind));
          },
          [](const section_event::SyncFailed& e) { return "failed " + e.text; },
          [](const section_event::ChangesSetAside& e) { return "set aside " + std::to_string(e.set_aside.pages.size()); },
      },
      event);
}

// The section's side of a worker: its cache, the hooks it registers a worker with (events, observer,
// notifier calls), the probe of the worker's storage, the worker's clock and the worker's handle.
class SectionSide {
 protected:
  SyncHooks hooks() {
    auto [sender, receiver] = fifo_channel<SectionEvent>();
    events_.emplace(std::move(receiver));
    return SyncHooks{std::move(sender), observer_,
                     std::make_shared<SectionNotifier>([calls = notified_] { ++*calls; })};
  }
  IoResult<SyncWorkerHandle> registered_over(StorageSource source, WorkerInterval interval,
                                             WorkerShared::Clock::duration settle = {}) {
    return register_storage_worker(cache_, interval, probed(std::move(source), probe_), hooks(), clock_of(clock_),
                                   settle);
  }
  NotebookResult<void> stop() {
    auto handle = std::move(*worker_);
    worker_.reset();
    return stop_sync_worker(std::move(handle));
  }
  // Stops what runs: the worker, then the section owner.
  void stop_all() {
    if (worker_) (void)stop_sync_worker(std::move(*worker_));  // a test that cares stopped it itself
    worker_.reset();
    if (cache_.shared) stop_section_owner(*cache_.shared);
  }
  WorkerShared& shared() { return worker_->shared(); }

  std::uint64_t submit(std::uint32_t n) {
    auto id = submit_section_edit(cache_, "Ann", edit_of({paragraph_op(0, 100 + 2 * n, "typed " + std::to_string(n))}));
    EXPECT_TRUE(id) << (id ? "" : to_string(id.error()));
    return id ? static_cast<std::uint64_t>(*id) : 0;
  }
  // The next event, waiting for it; "none" when none came.
  std::string next_event(std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    std::optional<SectionEvent> event;
    if (!eventually([&] { return (event = events_->try_receive()).has_value(); }, limit)) return "none";
    return event_text(*event);
  }
  // Events until one is `wanted` ("none" when it never came), the others in order before it.
  std::vector<std::string> events_until(const std::string& wanted) {
    std::vector<std::string> seen;
    for (;;) {
      seen.push_back(next_event());
      if (seen.back() == wanted || seen.back() == "none") return seen;
    }
  }
  std::string receipt(std::uint64_t edit) {
    auto outcome = with_cache_connection(cache_, [&](Connection& db) { return edit_outcome(db, edit, std::nullopt); });
    if (!outcome) return to_string(outcome.error());
    if (!*outcome) return "none";
    return event_text(section_event::EditProgress{edit, **outcome});
  }
  std::optional<SyncObservation> observation() {
    auto read = read_sync_observer(*observer_);
    EXPECT_TRUE(read);
    return read ? *read : std::nullopt;
  }

  SectionCache cache_;
  std::shared_ptr<Probe> probe_ = std::make_shared<Probe>();
  std::shared_ptr<MovedClock> clock_ = std::make_shared<MovedClock>();
  std::shared_ptr<SyncObserver> observer_ = std::make_shared<SyncObserver>();
  std::shared_ptr<std::atomic<int>> notified_ = std::make_shared<std::atomic<int>>(0);
  std::optional<SectionEventReceiver> events_;
  std::optional<SyncWorkerHandle> worker_;
};

// A two-page section file in a local folder of its own, with its cache opened.
class WorkerFixture : public ::testing::Test, protected SectionSide {
 protected:
  void SetUp() override {
    section_ = folder_.file("Section.one");
    write_file(section_, two_pages().image);
    create_or_fail(cache_path_, two_pages().image);
    auto opened = open_cache(cache_path_, std::nullopt);
    ASSERT_TRUE(opened) << to_string(opened.error());
    cache_ = std::move(*opened);
  }
  void TearDown() override { stop_all(); }

  // A fresh cache, probe and section side for the next case of a table.
  void renew() {
    TearDown();
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(cache_path_ + suffix);
    probe_ = std::make_shared<Probe>();
    observer_ = std::make_shared<SyncObserver>();
    *notified_ = 0;
    SetUp();
  }
  IoResult<SyncWorkerHandle> registered(WorkerInterval interval, WorkerShared::Clock::duration settle = {}) {
    return registered_over(local_storage_source(section_), interval, settle);
  }
  void start(WorkerInterval interval, WorkerShared::Clock::duration settle = {}) {
    auto handle = registered(interval, settle);
    ASSERT_TRUE(handle) << to_string(handle.error());
    worker_.emplace(std::move(*handle));
  }
  std::vector<std::string> texts() {
    auto model = page_in(read_file(section_), 0);
    return model ? paragraph_texts(*model) : std::vector<std::string>{};
  }

  TempFolder folder_;
  std::string section_;
  std::string cache_path_ = folder_.file("cache.sqlite");
};

inline constexpr WorkerInterval kHour{3600, 0};
inline constexpr WorkerInterval kShort{0, 150'000'000};

}  // namespace notebook::testing
