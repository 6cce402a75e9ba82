// The section-opening jobs: each body runs its head on the job's own thread (finding and reading the
// section or page to show) and hands the read to the common road (`finish_section_job`), which lays
// the page out, posts one result and wakes the loop. The spawners build the job on the UI thread.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "quillmere/app/services/jobs/drain.hpp"
#include "quillmere/app/services/jobs/section_pages.hpp"
#include "quillmere/app/services/library/section_query.hpp"
#include "quillmere/app/services/undo/undo_steps.hpp"
#include "quillmere/library/opening.hpp"
#include "quillmere/start/open_target.hpp"

namespace quillmere {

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

// --- Heads that open a section of a library ---

inline constexpr const char* kNewNotebookHasNoSection = "The new notebook has no section";
inline constexpr const char* kRecycleBinEmpty = "The Recycle Bin is empty.";
inline constexpr const char* kNotebookHasNoSections = "The notebook has no sections";
inline constexpr std::string_view kNewNotebookDialogTitle = "New Notebook";
inline constexpr std::string_view kNewNotebookSuggestedName = "My Notebook";
inline constexpr std::string_view kNewNotebookFailedTitle = "Couldn't create the notebook";
// The colour a new notebook is made with.
inline constexpr std::uint32_t kNewNotebookColor = 0xAEBA91;

// The notice callback of opened sections: posts a notebook change to the window.
SectionEvents notebook_change_events(EventProxy proxy);

// The section opened through the library and loaded, `wanted` chosen when it lists it.
[[nodiscard]] SectionReadResult open_and_load(const LibraryHandle& library, const std::string& path,
                                              const SectionEvents& events, std::optional<onestore::ExGuid> wanted);
// An opened section, listed in `library` at `path`, loaded the same way.
[[nodiscard]] SectionReadResult load_opened(std::shared_ptr<notebook::Section> section, const LibraryHandle& library,
                                            const std::string& path, std::optional<onestore::ExGuid> wanted);

// What makes a folder ready before it opens (the guide, written the first time): the folder to open, or
// why it cannot be.
using FolderPreparation = std::function<std::expected<std::filesystem::path, std::string>()>;

// Opening a location: a notebook folder, its table of contents, a section file of a notebook or one on
// its own. With no library given one is built from the location and started (a server's password asked
// for only when `prompt` allows); `prepare`, when given, runs first and answers the location. The job's
// failure names the location's file: "“Work” can’t be opened." and the reason beneath.
struct OpenLocationRequest {
  SectionEvents events;
  LibraryHandle library;
  std::string location;
  std::string cache_dir;
  std::optional<std::string> section_path;
  FolderPreparation prepare;
  PasswordPrompt prompt = PasswordPrompt::Allowed;
};
[[nodiscard]] SectionReadResult open_location_head(OpenLocationRequest& request);
void open_location_job(WorkerJob job, OpenLocationRequest request);

// Opening a notebook on a server with the sign-in the server dialog got.
struct OpenServerRequest {
  SectionEvents events;
  LibraryHandle library;
  std::string location;
  SmbLocation parsed;
  ServerCredentials credentials;
  std::string cache_dir;
  std::optional<std::string> section_path;
};
[[nodiscard]] SectionReadResult open_server_head(OpenServerRequest& request);
void open_server_job(WorkerJob job, OpenServerRequest request);

// A section of an open notebook at a wanted page. A protected section the window has unlocked comes with
// the handle the window holds of it: its pages are read through that handle, as its cache admits no
// second connection beside it.
struct OpenSectionAtRequest {
  SectionEvents events;
  LibraryHandle library;
  std::string section_path;
  std::optional<onestore::ExGuid> page;
  std::shared_ptr<notebook::Section> unlocked;
};
[[nodiscard]] SectionReadResult open_section_at_head(const OpenSectionAtRequest& request);
void open_section_at_job(WorkerJob job, OpenSectionAtRequest request);

struct NewNotebookRequest {
  SectionEvents events;
  std::string folder;
  onestore::PageCreation first_page;
  std::string cache_dir;
};
// `folder` made absolute: joined to `current` when relative, its "." components dropped.
[[nodiscard]] std::expected<std::string, std::string> absolute_folder(std::string_view folder,
                                                                    const std::filesystem::path& current);
[[nodiscard]] SectionReadResult new_notebook_head(const NewNotebookRequest& request);
void new_notebook_job(WorkerJob job, NewNotebookRequest request);

// The recycle bin's candidate sections, in order; the first with a page opens.
struct RecycleBinRequest {
  SectionEvents events;
  LibraryHandle library;
  std::vector<std::string> candidates;
};
[[nodiscard]] SectionReadResult recycle_bin_head(const RecycleBinRequest& request);
void recycle_bin_job(WorkerJob job, RecycleBinRequest request);

struct DeletePagesRequest {
  SectionEvents events;
  LibraryHandle library;
  std::shared_ptr<notebook::Section> section;
  PageRemoval removal;
  std::vector<onestore::PageOp> ops;
  onestore::ExGuid current;
  std::optional<onestore::ExGuid> neighbour;
};
// The pages that leave the section under `removal`.
[[nodiscard]] std::vector<onestore::ExGuid> pages_leaving(const PageRemoval& removal);
[[nodiscard]] SectionReadResult delete_pages_head(const DeletePagesRequest& request);
void delete_pages_job(WorkerJob job, DeletePagesRequest request);

// A head carried out by the owner of its request (a section-file request), run on the job's thread; an
// empty one fails with kNotAvailableYet.
using CarriedHead = std::function<SectionReadResult()>;
void section_file_job(WorkerJob job, CarriedHead head);

// An Undo or Redo of a recorded change to a section's pages: carried out on the job's thread, its report
// handed to the UI thread in every case, then the page to show read.
struct HistoryStepRequest {
  EventProxy proxy;
  HistoryJobInputs inputs;
  UndoOp op;
  HistoryJobReport report;  // its outcome is filled by the job
};
[[nodiscard]] SectionReadResult history_step_head(HistoryStepRequest& request);
void history_step_job(WorkerJob job, HistoryStepRequest request);

// --- Spawners ---

// Starts `body` with a job built from the state's handles: the counter moves on.
template <class Inputs, class Body>
void spawn_section_job(WorkerState& workers, Inputs inputs, Body body) {
  spawn_detached([job = new_worker_job(workers), inputs = std::move(inputs), body]() mutable {
    body(std::move(job), std::move(inputs));
  });
}

// A section-file job whose work (`carry_out(inputs)`, on the job's thread) answers a report that the UI
// thread takes up with `finish(state, report)`. The report is posted before the job's own result, which
// carries no notebook: the window takes the notebook up with the report, beside the shown section.
template <class Inputs, class CarryOut, class Finish>
void spawn_reporting_job(WorkerState& workers, EventProxy proxy, Inputs inputs, CarryOut carry_out, Finish finish) {
  spawn_section_job(workers, std::move(inputs),
                    [proxy = std::move(proxy), carry_out, finish](WorkerJob worker, Inputs job) {
                      section_file_job(std::move(worker), [&]() -> SectionReadResult {
                        auto report = std::make_shared<std::decay_t<decltype(carry_out(job))>>(carry_out(job));
                        // A loop that has ended takes nothing.
                        (void)proxy.post(user_event::JobDone{
                            [report, finish](AppState& state) { return finish(state, std::move(*report)); }});
                        return section_read::LibraryOnly{nullptr};
                      });
                    });
}

// What the sidebar's spawner looks at besides the job state.
struct SidebarContext {
  std::span<const LibraryHandle> libraries;  // the notebooks listed in the sidebar
  const Library* shown = nullptr;            // the library the window shows
  std::optional<std::string> shown_section;  // the path of its section shown
  std::string cache_dir;
  SectionEvents events;
};
// Starts `open_location_job` unless the location is the shown notebook and nothing else of it is asked
// for; whether a job started. A listed library that failed to open is not reused.
bool spawn_sidebar_job(WorkerState& workers, const SidebarContext& context, std::string location,
                       std::optional<std::string> section_path, FolderPreparation prepare = {});
void spawn_server_open_job(WorkerState& workers, OpenServerRequest request);
void spawn_open_section_at_job(WorkerState& workers, OpenSectionAtRequest request);
void spawn_open_page_job(WorkerState& workers, SectionQuery request);
void spawn_page_version_job(WorkerState& workers, PageVersionRequest request);

// The page last shown in the section filed under `key`, if the window remembers one.
std::optional<onestore::ExGuid> remembered_page(const LastPages& last_pages, std::string_view key);

}  // namespace quillmere
