// The handle that owns a synchronization worker's thread, and what its owners do to a running worker:
// stop it and join it, switch "Work offline", ask for a pass now, let it poll slowly.
//
// What stays true: a handle is moved, never copied, and owns its thread until stop_sync_worker joins it;
// a handle dropped while its thread runs tells the thread to stop and waits for it to end, so no worker
// outlives the section that started it (nor the program's static objects). Every flag change is followed
// by a wake-up, so a worker waiting without deadline sees it.
#pragma once

#include <memory>
#include <optional>
#include <thread>

#include "notebook/errors/notebook_error.hpp"
#include "notebook/owner/signal.hpp"

namespace notebook {

inline constexpr const char* kWorkerPanicked = "Synchronization worker panicked";

// The thread's result, written by the thread as it ends; empty when an exception ended it.
using WorkerOutcome = std::optional<NotebookResult<void>>;

class SyncWorkerHandle {
 public:
  SyncWorkerHandle(std::shared_ptr<WorkerShared> shared, std::thread thread, std::shared_ptr<WorkerOutcome> outcome);
  SyncWorkerHandle(SyncWorkerHandle&&) noexcept = default;
  SyncWorkerHandle& operator=(SyncWorkerHandle&&) = delete;
  SyncWorkerHandle(const SyncWorkerHandle&) = delete;
  SyncWorkerHandle& operator=(const SyncWorkerHandle&) = delete;
  // Stops the thread and joins it; its result is dropped. Dropped on the worker's own thread (its
  // notifier let go of the section), it cannot wait for itself and lets the thread end on its own.
  ~SyncWorkerHandle();

  WorkerShared& shared() const { return *shared_; }
  // For holders that must notice when the worker is gone.
  const std::shared_ptr<WorkerShared>& shared_record() const { return shared_; }

 private:
  friend NotebookResult<void> stop_sync_worker(SyncWorkerHandle handle);
  std::shared_ptr<WorkerShared> shared_;
  std::thread thread_;
  std::shared_ptr<WorkerOutcome> outcome_;
};

// Sets `stop`, wakes the worker and joins its thread: the thread's result, or Io Other "Synchronization
// worker panicked" when an exception ended it. A handle without its thread is a broken invariant.
NotebookResult<void> stop_sync_worker(SyncWorkerHandle handle);

// "Work offline": while set, the worker makes no pass unless one is asked for now, and drops its storage.
void set_worker_offline(WorkerShared& worker, bool offline);
// A pass now, also offline, without letting requests settle.
void request_worker_pass(WorkerShared& worker);
// While set, an idle worker waits for wake-ups only.
void set_worker_slow_poll(WorkerShared& worker, bool slow);

}  // namespace notebook
