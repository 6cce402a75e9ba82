#include "quillmere/app/services/jobs/drain.hpp"

#include <cstdio>

#include "quillmere/desktop/native_dialogs.hpp"

namespace quillmere {

WorkerJob new_worker_job(WorkerState& workers) {
  workers.job_counter += 1;
  workers.running->fetch_add(1, std::memory_order_relaxed);
  std::shared_ptr<void> running(nullptr, [count = workers.running](void*) {
    count->fetch_sub(1, std::memory_order_release);
  });
  return WorkerJob{workers.job_counter, workers.results, workers.wake.clone(), JobClock::now(),
                   workers.shown_key,   workers.layout,  workers.cache,        std::move(running)};
}

bool jobs_settled(const WorkerState& workers) {
  return workers.running->load(std::memory_order_acquire) == 0 && !workers.pending_switch &&
         !workers.pending_library;
}

const LocationOpening* location_under_way(const WorkerState& workers) {
  if (!workers.opening || workers.opening->job != workers.job_counter || jobs_settled(workers)) return nullptr;
  return &*workers.opening;
}

FailureReport dialog_failure_report() {
  return [](std::string_view title, std::string_view text) {
    show_message_detached(MessageKind::Warning, std::string(title), std::string(text));
  };
}

void drain_job_results(WorkerState& workers, const FailureReport& report) {
  while (std::optional<JobResult> result = workers.receiver.try_receive()) {
    const bool latest = result->job == workers.job_counter;
    std::visit(onestore::overloaded{
                   [&](job_outcome::Library& library) {
                     if (!latest) return;
                     workers.pending_library = std::move(library);
                     // The wait is over: the notebook is shown with no section open.
                     workers.pending_since.reset();
                   },
                   [&](job_outcome::Opened& opened) {
                     if (latest) workers.pending_switch = std::move(opened.page_switch);
                   },
                   [&](job_outcome::Failed& failed) {
                     std::fprintf(stderr, "%s\n", failed.text.c_str());
                     if (report) report(failed.title, failed.text);
                     if (latest) workers.pending_since.reset();
                   },
               },
               result->outcome);
  }
}

}  // namespace quillmere
