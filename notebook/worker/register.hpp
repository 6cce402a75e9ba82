// Registering a section's synchronization worker: the thread "onestore-sync" started over the
// section's cache and recorded in the cache's worker slot, through which the section owner wakes it
// whenever it has queued edits.
//
// What stays true: at most one live worker per cache. The slot's liveness test and the recording of
// the new worker are one step under the slot's mutex (a leaf lock; the thread is started while it is
// held and does not need it). The slot holds a weak reference, so a worker counts as registered only
// while its thread or its handle still holds its record; once it is stopped and joined the next
// registration succeeds. A poisoned slot refuses every later registration for that cache. A failed
// registration leaves the slot as it was, and what was handed in is dropped.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "notebook/owner/owner.hpp"
#include "notebook/share/notebook_storage.hpp"
#include "notebook/worker/body.hpp"
#include "notebook/worker/handle.hpp"
#include "notebook/worker/hooks.hpp"
#include "notebook/worker/server.hpp"

namespace notebook {

inline constexpr const char* kIntervalRefused = "Synchronization interval must be positive and representable";
inline constexpr const char* kRegistrationPanicked = "Synchronization worker registration panicked";

struct WorkerInterval {
  std::uint64_t seconds = 0;
  std::uint32_t nanoseconds = 0;
};
// Every section's.
inline constexpr WorkerInterval kSyncInterval{2, 0};

// Where a worker of a section on a share publishes: the file's path in the share, the notebook's server
// share, and the longest section file it reads.
struct ShareTarget {
  std::string path;
  std::shared_ptr<const ServerShare> server;
  std::uint64_t limit = kShareReadLimit;
};

// The section file at `path` as its storage (cannot fail).
StorageSource local_storage_source(std::string path);
// A new connection to the target's share each time, with the section's key so that a protected section
// is checked decrypted.
StorageSource share_storage_source(ShareTarget target, std::optional<SectionKey> key);

// The interval as a duration; InvalidInput kIntervalRefused when it is zero or cannot be added to now.
IoResult<std::chrono::steady_clock::duration> checked_interval(WorkerInterval interval);

// Registers and starts the worker, which decides by the clock `now` and lets requests settle for `settle`
// after the latest (kPublicationSettle for an open section; none unless given). Failures: InvalidInput kIntervalRefused; Other kRegistrationPanicked
// (a poisoned slot); WouldBlock, without text, while a live worker is registered (it keeps running); the
// system's failure when the thread cannot be started.
IoResult<SyncWorkerHandle> register_sync_worker(const SectionCache& cache, WorkerInterval interval, std::string path,
                                                SyncHooks hooks, SteadyNow now = &WorkerShared::Clock::now,
                                                WorkerShared::Clock::duration settle = {});
IoResult<SyncWorkerHandle> register_sync_worker(const SectionCache& cache, WorkerInterval interval, ShareTarget target,
                                                SyncHooks hooks, SteadyNow now = &WorkerShared::Clock::now,
                                                WorkerShared::Clock::duration settle = {});
// The same over any storage source.
IoResult<SyncWorkerHandle> register_storage_worker(const SectionCache& cache, WorkerInterval interval,
                                                   StorageSource storage, SyncHooks hooks,
                                                   SteadyNow now = &WorkerShared::Clock::now,
                                                   WorkerShared::Clock::duration settle = {});

}  // namespace notebook
