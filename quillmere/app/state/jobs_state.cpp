#include "quillmere/app/state/jobs_state.hpp"

namespace quillmere {

WakeHandle::WakeHandle(std::function<void()> wake, std::function<void()> release)
    : wake_(std::make_shared<const std::function<void()>>(std::move(wake))),
      release_(std::make_shared<const std::function<void()>>(std::move(release))) {}

void WakeHandle::release() && {
  wake_.reset();
  if (release_ && *release_) (*release_)();
  release_.reset();
}

void WakeHandle::wake() && {
  wake_by_ref();
  wake_.reset();
}

void WakeHandle::wake_by_ref() const {
  if (wake_ && *wake_) (*wake_)();
}

PrefetchCacheHandle make_prefetch_cache() { return std::make_shared<notebook::Poisonable<PrefetchCache>>(); }

WorkerState::WorkerState() : WorkerState(notebook::fifo_channel<JobResult>()) {}

WorkerState::WorkerState(std::pair<JobSender, JobReceiver> channel)
    : results(std::move(channel.first)), receiver(std::move(channel.second)) {}

}  // namespace quillmere
