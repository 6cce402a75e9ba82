// The synchronization worker's wake-up signal: what the section owner stamps after it wrote queued edits,
// and what the worker waits on. The synchronization engine owns it; a section holds only a weak reference
// to it in its worker slot, so a worker that went away is simply not woken.
//
// What stays true: `first_unpublished` is stamped by the first change after the worker cleared it (the
// worker clears it when the queue is published) and is never moved by later changes; `last_change` is the
// time of the latest change; `woken` is set by every notification and cleared by the worker when it
// takes the wake-up.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

namespace notebook {

struct SectionCache;
struct SectionShared;

struct SyncSignal {
  using Clock = std::chrono::steady_clock;
  std::mutex mutex;
  std::condition_variable wake;
  std::optional<Clock::time_point> last_change;
  std::optional<Clock::time_point> first_unpublished;
  bool woken = false;
};

// Puts the worker into the section's worker slot, replacing any earlier one.
void register_sync_worker(const SectionCache& cache, std::weak_ptr<SyncSignal> worker);
// When a worker is registered and still alive: stamps it with now (and the first unpublished change when
// none is stamped) and wakes it.
void notify_sync_worker(SectionShared& shared);

}  // namespace notebook
