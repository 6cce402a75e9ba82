// What a section's synchronization worker shares with everyone who wakes it: its wake-up channel, the
// record of requests the section owner stamps after it wrote queued edits, the flags its owners set and
// the stamp of its last check. The synchronization engine makes it and registers it in the section's
// worker slot; the slot holds only a weak reference, so a worker that went away is simply not woken.
//
// What stays true:
// - A wake-up never blocks: the channel holds at most one, and a wake-up sent while one is pending is
//   dropped, so any number of wake-ups before the worker looks are one.
// - Under `requests`: `first` is stamped by the first request after the worker cleared it (just before a
//   pass) and is never moved by later ones; `last` is the latest request. Nothing is recorded in a
//   poisoned record, and a poisoned record asks for no wait.
// - The flags and `last_check` are atomics so that owners and the worker use them without the record's
//   mutex; every change the worker must notice is followed by a wake-up.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "notebook/owner/poison.hpp"

namespace notebook {

struct SectionShared;

// The clock a section's worker and the background engine decide by: the steady clock, or one a test
// moves. A moved clock wakes the thread that reads it, since the waits themselves run on the steady clock.
using SteadyNow = std::function<std::chrono::steady_clock::time_point()>;

namespace wake_detail {
struct WakeState {
  std::mutex mutex;
  std::condition_variable ready;
  bool pending = false;
  bool waiting = false;  // the receiver is inside a wait
};
}  // namespace wake_detail

// The worker's end of its wake-up channel. Each wait takes the pending wake-up, if it gets one.
class WakeReceiver {
 public:
  using Clock = std::chrono::steady_clock;
  explicit WakeReceiver(std::shared_ptr<wake_detail::WakeState> state) : state_(std::move(state)) {}

  // Waits without deadline.
  void wait();
  // False when the deadline passed first.
  bool wait_until(Clock::time_point deadline);
  // The same with a deadline by `now`'s clock, waited out on the steady clock from the moment of the call.
  bool wait_until(Clock::time_point deadline, const SteadyNow& now);
  // The pending wake-up, without waiting.
  bool try_take();

 private:
  std::shared_ptr<wake_detail::WakeState> state_;
};

struct SyncRequests {
  using Clock = std::chrono::steady_clock;
  std::optional<Clock::time_point> first;  // none: no request pending
  Clock::time_point last{};                // meaningful while `first` is set
  Clock::duration settle{};                // how long requests may settle after the latest
};

struct WorkerShared {
  using Clock = std::chrono::steady_clock;
  WorkerShared(std::shared_ptr<wake_detail::WakeState> wake, SteadyNow clock)
      : now(std::move(clock)), wake_(std::move(wake)) {}

  // A non-blocking send of one wake-up.
  void wake() const;
  // The thread waits with no wake-up pending: whatever it began before is over.
  bool resting() const;

  // Every time the thread and its requests are judged by; set once.
  const SteadyNow now;

  std::atomic<std::uint64_t> last_check{0};  // FILETIME of the last completed check; 0 before the first
  Poisonable<SyncRequests> requests;
  std::atomic<bool> stop{false};
  std::atomic<bool> offline{false};         // "Work offline": no passes unless one is asked for now
  std::atomic<bool> wake_requested{false};  // a pass is wanted now, also offline
  std::atomic<bool> slow_poll{false};       // the folder is watched: an idle worker waits for wake-ups only

 private:
  std::shared_ptr<wake_detail::WakeState> wake_;
};

// Longest a stream of requests delays a pass after the first of them.
inline constexpr std::chrono::seconds kLongestRequestWait{30};
// How long an open section's worker lets queued edits settle after the latest before it publishes them,
// so that a burst of typing goes into the file as one transaction instead of one a keystroke: longer
// than the gap between keystrokes of steady typing, short enough that a pause publishes. An edit is
// safe once queued; only its publication waits.
inline constexpr std::chrono::milliseconds kPublicationSettle{750};

// A fresh record (flags clear, no request, zero settle interval, last_check 0) and its wake-up receiver.
std::pair<std::shared_ptr<WorkerShared>, WakeReceiver> new_worker_shared(SteadyNow now = &WorkerShared::Clock::now);
// Stamps a request (now by the worker's clock; also the first when none is pending) and wakes the worker.
void request_sync(WorkerShared& worker);
// How long the worker should still let requests settle: the time left, by the worker's clock, until the earlier of the latest
// request plus the settle interval and the first request plus 30 seconds; none when no request is
// pending, the deadline is not later than now, or the record is poisoned. Changes nothing.
std::optional<WorkerShared::Clock::duration> worker_take_state(WorkerShared& worker);

// From the section owner after it wrote queued edits: request_sync on the registered worker when it is
// alive; nothing when the slot is empty, its worker gone or its mutex poisoned.
void notify_sync_worker(SectionShared& shared);

}  // namespace notebook
