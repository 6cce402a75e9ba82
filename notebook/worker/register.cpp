// Registering and starting a section's synchronization worker.
#include "notebook/worker/register.hpp"

#include <limits>

#include "notebook/owner/thread.hpp"
#include "notebook/share/storage.hpp"

namespace notebook {
namespace {

constexpr char kThreadName[] = "onestore-sync";

}  // namespace

StorageSource local_storage_source(std::string path) {
  return [path = std::move(path)]() -> IoResult<std::unique_ptr<SectionStorage>> {
    return std::make_unique<LocalSectionStorage>(path);
  };
}

StorageSource share_storage_source(ShareTarget target, std::optional<SectionKey> key) {
  return [target = std::move(target), key = std::move(key)]() -> IoResult<std::unique_ptr<SectionStorage>> {
    auto connection = connect_server_share(*target.server);
    if (!connection) return std::unexpected(std::move(connection.error()));
    return std::make_unique<ShareSectionStorage>(std::move(*connection), target.path, target.limit, key);
  };
}

IoResult<std::chrono::steady_clock::duration> checked_interval(WorkerInterval interval) {
  using Duration = std::chrono::steady_clock::duration;
  if (interval.seconds == 0 && interval.nanoseconds == 0) return io_fail(IoErrorKind::InvalidInput, kIntervalRefused);
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  const std::chrono::nanoseconds room =
      std::chrono::duration_cast<std::chrono::nanoseconds>(Duration::max() - now);
  constexpr std::uint64_t kPerSecond = 1'000'000'000;
  const auto room_ns = static_cast<std::uint64_t>(room.count());
  if (interval.nanoseconds > room_ns || interval.seconds > (room_ns - interval.nanoseconds) / kPerSecond) {
    return io_fail(IoErrorKind::InvalidInput, kIntervalRefused);
  }
  return std::chrono::duration_cast<Duration>(std::chrono::seconds(interval.seconds) +
                                              std::chrono::nanoseconds(interval.nanoseconds));
}

IoResult<SyncWorkerHandle> register_sync_worker(const SectionCache& cache, WorkerInterval interval, std::string path,
                                                SyncHooks hooks, SteadyNow now, WorkerShared::Clock::duration settle) {
  return register_storage_worker(cache, interval, local_storage_source(std::move(path)), std::move(hooks),
                                 std::move(now), settle);
}

IoResult<SyncWorkerHandle> register_sync_worker(const SectionCache& cache, WorkerInterval interval, ShareTarget target,
                                                SyncHooks hooks, SteadyNow now, WorkerShared::Clock::duration settle) {
  return register_storage_worker(cache, interval, share_storage_source(std::move(target), cache.shared->key),
                                 std::move(hooks), std::move(now), settle);
}

IoResult<SyncWorkerHandle> register_storage_worker(const SectionCache& cache, WorkerInterval interval,
                                                   StorageSource storage, SyncHooks hooks, SteadyNow now,
                                                   WorkerShared::Clock::duration settle) {
  auto duration = checked_interval(interval);
  if (!duration) return std::unexpected(duration.error());
  auto slot = cache.shared->sync_worker.lock();
  if (slot.poisoned()) return io_fail(IoErrorKind::Other, kRegistrationPanicked);
  if (slot->lock()) return io_fail(IoErrorKind::WouldBlock);
  auto [shared, wake] = new_worker_shared(std::move(now));
  shared->requests.lock()->settle = settle;  // nobody else holds the fresh record yet
  auto outcome = std::make_shared<WorkerOutcome>();
  auto spawned = spawn_named_thread(
      kThreadName, [run = WorkerRun{cache, std::move(storage), std::move(hooks), *duration, shared, std::move(wake)},
                    outcome]() mutable { *outcome = sync_worker_body(std::move(run)); });
  if (!spawned) return std::unexpected(std::move(spawned.error()));
  *slot = shared;
  return SyncWorkerHandle(std::move(shared), std::move(*spawned), std::move(outcome));
}

}  // namespace notebook
