// The section-opening jobs: each body runs its head on the job's own thread (finding and reading the
// section or page to show) and hands the read to the common road (`finish_section_job`), which lays
// the page out, posts one result and wakes the loop. The spawners build the job on the UI thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "quillmere/app/jobs/drain.hpp"
#include "quillmere/app/jobs/section_pages.hpp"
#include "quillmere/app/library/section_query.hpp"

namespace quillmere {

struct AppState;

inline constexpr const char* kNotAvailableYet = "This is not available yet";

// --- Heads whose inputs are the open section's ---

// The stored page of the open section, its conflicting paragraphs highlighted when it is a conflict copy.
[[nodiscard]] SectionReadResult open_page_head(const SectionQuery& request);
void open_page_job(WorkerJob job, SectionQuery request);

struct PageVersionRequest {
  std::shared_ptr<notebook::Section> section;
  onestore::ExGuid page;
  onestore::ExGuid version;
  std::optional<onestore::ExGuid> following;
};
[[nodiscard]] SectionReadResult page_version_head(const PageVersionRequest& request);
void page_version_job(WorkerJob job, PageVersionRequest request);

// --- Spawners ---

// Starts `body` with a job built from the state's handles: the counter moves on.
template <class Inputs, class Body>
void spawn_section_job(WorkerState& workers, Inputs inputs, Body body) {
  spawn_detached([job = new_worker_job(workers), inputs = std::move(inputs), body]() mutable {
    body(std::move(job), std::move(inputs));
  });
}

void spawn_open_page_job(WorkerState& workers, SectionQuery request);
void spawn_page_version_job(WorkerState& workers, PageVersionRequest request);

// The page last shown in the section filed under `key`, if the window remembers one.
std::optional<onestore::ExGuid> remembered_page(const LastPages& last_pages, std::string_view key);

}  // namespace quillmere
