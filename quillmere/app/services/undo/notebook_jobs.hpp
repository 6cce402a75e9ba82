// The section-file job: a notebook's sections made, renamed, reordered, deleted into the recycle bin and
// moved back, on a worker thread, for the window's own changes and for the Undo and Redo of them. The
// window hands the job the notebook read as a library and the request; the job posts what it did back to
// the UI thread, which records the change in the undo history and brings the tab row and the shown
// section in line. The window's open notebook is rebuilt over the changed files on the job and taken
// up with that report; the job's result on the jobs' channel carries no notebook, which the drain would
// otherwise take up as one read anew and show from its first section.
//
// What stays true:
// - A change is recorded only once its request succeeded; a failed one changes neither stack (the entry
//   that was carried out is gone from its stack, as with any failed step).
// - Every job is counted in the history's `in_flight` from its start to its finish, whatever its outcome,
//   so no Undo or Redo runs beside a change still being made and entries reach the stacks in order.
// - The shown section's file is renamed, moved or deleted only once its queue is published: its queued
//   edits are kept for its own cache, which a file under another name would no longer reach.
#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "quillmere/app/state/section_view.hpp"
#include "quillmere/app/services/undo/section_entries.hpp"
#include "quillmere/app/services/undo/undo_steps.hpp"

namespace quillmere {

struct AppState;

inline constexpr const char* kEditsWaitToBePublished = "Edits to the section wait to be published";

// What a section-file job hands back to the UI thread.
struct SectionFileReport {
  std::string library;  // the notebook folder
  // Recorded once the request succeeded, in `direction`; with `records_new_section` the entry of the
  // section the request made is read from the notebook after it.
  std::optional<history_entry::Structural> entry;
  bool records_new_section = false;
  ApplyDirection direction = ApplyDirection::New;
  // A refused rename typed over a tab opens the field again with what was typed.
  std::optional<std::pair<std::string, std::string>> typed_rename;  // section path, name
  std::string failure_title;  // the warning a failure is shown under
  std::optional<std::string> shown;  // the shown section's path when the job was made
  std::expected<std::vector<PathChange>, std::string> outcome = std::vector<PathChange>{};
  // The window's open notebook rebuilt over the changed files, for the window to take up.
  LibraryHandle rebuilt;
};

struct SectionFileJob {
  std::shared_ptr<Library> library;
  SectionFileRequest request;
  std::shared_ptr<notebook::Section> shown_section;  // the shown section's handle, if it is in this notebook
  SectionFileReport report;
  LibraryHandle open;  // the window's open notebook, when the job is for it: rebuilt after the request
};

// The notebook folder read as a library.
[[nodiscard]] std::expected<std::shared_ptr<Library>, std::string> read_folder_library(const std::string& folder,
                                                                                      const std::string& cache_dir);

// The notebook a change is made to, read as a library: the folder read afresh, or, for a notebook on a
// server, which no folder reading reaches, the window's open notebook over its own share connection.
[[nodiscard]] std::expected<std::shared_ptr<Library>, std::string> library_for_change(const AppState& state,
                                                                                     const std::string& notebook);

// On a job's thread: the section's owner has taken every edit handed to it and its worker has published
// them (woken every 50 ms, 10 s at most); a failure or the time running out is the failure.
[[nodiscard]] std::expected<void, std::string> wait_for_publication(notebook::Section& section);

// On the job's thread: the request carried out (the shown section's queue published first when a step
// moves its file), the new section's entry read, and the window's open notebook rebuilt once it succeeded.
[[nodiscard]] SectionFileReport carry_out_section_files(SectionFileJob& job);

// Starts the job for the notebook the window shows (in place, on the UI thread, when the history says
// so, answering its finish); `job.report.shown` and the shown handle are filled here.
[[nodiscard]] std::expected<void, std::string> add_section_files(AppState& state, SectionFileJob job);

// On the UI thread: the job uncounted, the change recorded, the listing read again, and the shown
// section followed: opened again under its new name, the notebook's first section outside the recycle
// bin shown when it went there (the empty notebook when none is left), a new section shown with its name field open. The
// rebuilt notebook becomes the open one.
[[nodiscard]] std::expected<void, std::string> finish_section_file_job(AppState& state, SectionFileReport report);

}  // namespace quillmere
