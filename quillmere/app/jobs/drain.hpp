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

#include "quillmere/app/jobs/prefetch.hpp"
#include "quillmere/app/jobs/worker.hpp"

namespace quillmere {

// Section key → the page last shown in that section.
using LastPages = std::map<std::string, onestore::ExGuid, std::less<>>;

// What a location job was started for: the notebook folder or section file, and the section asked for.
struct LocationOpening {
  std::uint64_t job = 0;
  std::string location;
  std::optional<std::string> section;
};

struct WorkerState {
  WorkerState();

  std::uint64_t job_counter = 0;
  JobSender results;
  JobReceiver receiver;
  WakeHandle wake;
  LayoutHandle layout;
  PrefetchCacheHandle cache = make_prefetch_cache();
  // The key of the loaded section the window shows, none while it shows none.
  std::optional<std::string> shown_key;
  LastPages last_pages;

  // The laid-out page waiting to be shown, and since when a switch has been pending.
  std::unique_ptr<PageSwitch> pending_switch;
  std::optional<JobInstant> pending_since;
  // The location the last location job opens: under way while its job is the newest and unsettled.
  std::optional<LocationOpening> opening;
  // The newest library result, waiting for the window to take it up.
  std::optional<job_outcome::Library> pending_library;
  // The window's prefetch thread, started with its first frame; how the page shown last was made ready.
  std::optional<PrefetchHandle> prefetch;
  PageSource shown_source = PageSource::LaidOut;
  // When the command of the switch just shown ran, until a frame of its page is presented (the profile
  // line "switch presented").
  std::optional<JobInstant> shown_switch_started;
  // The jobs built and not yet ended.
  std::shared_ptr<std::atomic<int>> running = std::make_shared<std::atomic<int>>(0);

 private:
  explicit WorkerState(std::pair<JobSender, JobReceiver> channel);
};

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
