// The synchronization worker's wake-up channel and request record, and the section owner's notification.
#include "notebook/owner/signal.hpp"

#include "notebook/owner/owner.hpp"

namespace notebook {
namespace {

// `at` plus `d`, held at the clock's end instead of overflowing.
WorkerShared::Clock::time_point saturating_add(WorkerShared::Clock::time_point at, WorkerShared::Clock::duration d) {
  if (d > WorkerShared::Clock::time_point::max() - at) return WorkerShared::Clock::time_point::max();
  return at + d;
}

}  // namespace

void WakeReceiver::wait() {
  std::unique_lock lock(state_->mutex);
  state_->waiting = true;
  state_->ready.wait(lock, [&] { return state_->pending; });
  state_->waiting = false;
  state_->pending = false;
}

bool WakeReceiver::wait_until(Clock::time_point deadline) {
  std::unique_lock lock(state_->mutex);
  state_->waiting = true;
  const bool woken = state_->ready.wait_until(lock, deadline, [&] { return state_->pending; });
  state_->waiting = false;
  if (!woken) return false;
  state_->pending = false;
  return true;
}

bool WakeReceiver::wait_until(Clock::time_point deadline, const SteadyNow& now) {
  const auto from = now();
  if (deadline <= from) return try_take();
  return wait_until(saturating_add(Clock::now(), deadline - from));
}

bool WakeReceiver::try_take() {
  std::lock_guard lock(state_->mutex);
  return std::exchange(state_->pending, false);
}

void WorkerShared::wake() const {
  {
    std::lock_guard lock(wake_->mutex);
    if (wake_->pending) return;  // the one pending wake-up suffices
    wake_->pending = true;
  }
  wake_->ready.notify_one();
}

bool WorkerShared::resting() const {
  std::lock_guard lock(wake_->mutex);
  return wake_->waiting && !wake_->pending;
}

std::pair<std::shared_ptr<WorkerShared>, WakeReceiver> new_worker_shared(SteadyNow now) {
  auto state = std::make_shared<wake_detail::WakeState>();
  return {std::make_shared<WorkerShared>(state, std::move(now)), WakeReceiver(state)};
}

void request_sync(WorkerShared& worker) {
  const auto now = worker.now();
  {
    auto record = worker.requests.lock();
    if (!record.poisoned()) {
      record->last = now;
      if (!record->first) record->first = now;
    }
  }
  worker.wake();
}

std::optional<WorkerShared::Clock::duration> worker_take_state(WorkerShared& worker) {
  auto record = worker.requests.lock();
  if (record.poisoned() || !record->first) return std::nullopt;
  const auto now = worker.now();
  const auto deadline = std::min(saturating_add(record->last, record->settle),
                                 saturating_add(*record->first, kLongestRequestWait));
  if (deadline <= now) return std::nullopt;
  return deadline - now;
}

void notify_sync_worker(SectionShared& shared) {
  std::shared_ptr<WorkerShared> worker;
  {
    auto slot = shared.sync_worker.lock();
    if (slot.poisoned()) return;
    worker = slot->lock();
  }
  if (worker) request_sync(*worker);
}

}  // namespace notebook
