// Stamping and waking the synchronization worker registered for a section.
#include "notebook/cache/signal.hpp"

#include "notebook/cache/owner.hpp"

namespace notebook {

void register_sync_worker(const SectionCache& cache, std::weak_ptr<SyncSignal> worker) {
  std::lock_guard lock(cache.shared->sync_worker_mutex);
  cache.shared->sync_worker = std::move(worker);
}

void notify_sync_worker(SectionShared& shared) {
  std::shared_ptr<SyncSignal> worker;
  {
    std::lock_guard lock(shared.sync_worker_mutex);
    worker = shared.sync_worker.lock();
  }
  if (!worker) return;
  const auto now = SyncSignal::Clock::now();
  {
    std::lock_guard lock(worker->mutex);
    worker->last_change = now;
    if (!worker->first_unpublished) worker->first_unpublished = now;
    worker->woken = true;
  }
  worker->wake.notify_all();
}

}  // namespace notebook
