// The application state's side of the worker jobs: the job counter, the job channel's two ends, the
// handles every job gets a clone of, the page switch waiting to be shown, and the drain of the channel
// at the start of every frame.
//
// What stays true:
// - `job_counter` only grows; the newest job's number is its value, and only results carrying it are
//   applied. Older ones are released unread, except a failure, which is always reported.
// - The drain never waits: it takes what is queued, in the order it was posted.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "quillmere/app/services/jobs/prefetch.hpp"
#include "quillmere/app/services/jobs/worker.hpp"
#include "quillmere/app/state/jobs_state.hpp"

namespace quillmere {

// The common steps of building a job: the counter moved on and the handles cloned.
WorkerJob new_worker_job(WorkerState& workers);

// Whether the window has no job running and no result waiting to be shown.
[[nodiscard]] bool jobs_settled(const WorkerState& workers);
// The location whose opening is the newest job, while that job has not settled.
[[nodiscard]] const LocationOpening* location_under_way(const WorkerState& workers);

// How a failed job is told to the user: a warning under `title`.
using FailureReport = std::function<void(std::string_view title, std::string_view text)>;
// The native warning dialog, shown from a thread of its own.
FailureReport dialog_failure_report();

// Takes every waiting result: the newest job's page switch replaces the pending one, its library waits
// in `pending_library`; older ones are released. Each failure goes to standard error and to `report`
// under "Couldn't open"; the newest job's failure or library also ends the wait for its page.
void drain_job_results(WorkerState& workers, const FailureReport& report);

}  // namespace quillmere
