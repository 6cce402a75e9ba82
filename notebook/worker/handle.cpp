// Stopping, joining and steering a synchronization worker.
#include "notebook/worker/handle.hpp"

#include "onestore/support/error.hpp"

namespace notebook {
namespace {

void tell_to_stop(WorkerShared& worker) {
  worker.stop.store(true, std::memory_order_release);
  worker.wake();
}

}  // namespace

SyncWorkerHandle::SyncWorkerHandle(std::shared_ptr<WorkerShared> shared, std::thread thread,
                                   std::shared_ptr<WorkerOutcome> outcome)
    : shared_(std::move(shared)), thread_(std::move(thread)), outcome_(std::move(outcome)) {}

SyncWorkerHandle::~SyncWorkerHandle() {
  if (!thread_.joinable()) return;
  tell_to_stop(*shared_);
  if (thread_.get_id() == std::this_thread::get_id()) {
    thread_.detach();
    return;
  }
  thread_.join();
}

NotebookResult<void> stop_sync_worker(SyncWorkerHandle handle) {
  if (!handle.thread_.joinable()) onestore::end_on_broken("Worker owns its thread", "the join handle is gone");
  tell_to_stop(*handle.shared_);
  handle.thread_.join();
  NotebookResult<void> result = handle.outcome_->has_value()
                                    ? std::move(**handle.outcome_)
                                    : NotebookResult<void>(notebook_fail(IoErrorKind::Other, kWorkerPanicked));
  // Once more, for anyone who still holds the record and waits on it.
  tell_to_stop(*handle.shared_);
  return result;
}

void set_worker_offline(WorkerShared& worker, bool offline) {
  worker.offline.store(offline, std::memory_order_release);
  worker.wake();
}

void request_worker_pass(WorkerShared& worker) {
  worker.wake_requested.store(true, std::memory_order_seq_cst);
  worker.wake();
}

void set_worker_slow_poll(WorkerShared& worker, bool slow) {
  worker.slow_poll.store(slow, std::memory_order_release);
  worker.wake();
}

}  // namespace notebook
