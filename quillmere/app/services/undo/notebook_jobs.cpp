// The section-file job; see the header.
//
// Index
//   on the job's thread
//   starting the job
//   finishing on the UI thread
#include "quillmere/app/state/ids.hpp"
#include "quillmere/app/state/rename_openers.hpp"
#include "quillmere/app/services/undo/notebook_jobs.hpp"

#include <chrono>
#include <cstdio>
#include <thread>

#include "quillmere/app/state/app_state.hpp"
#include "quillmere/app/services/content.hpp"
#include "quillmere/app/services/jobs/jobs.hpp"
#include "quillmere/app/services/library/library.hpp"
#include "quillmere/app/services/library/lookups.hpp"
#include "quillmere/app/services/library/path_texts.hpp"
#include "quillmere/app/services/password/protection.hpp"
#include "quillmere/app/services/saving.hpp"
#include "quillmere/app/services/switch_section.hpp"
#include "quillmere/app/services/window_title.hpp"
#include "quillmere/desktop/native_dialogs.hpp"
#include "quillmere/library/opening.hpp"
#include "quillmere/library/smb_location.hpp"

namespace quillmere {

namespace notebook_jobs_detail {

using Result = std::expected<void, std::string>;

// How long the shown section's queue is given to reach its file before a step moves the file.
constexpr auto kPublishWait = std::chrono::seconds(10);
constexpr auto kPublishPoll = std::chrono::milliseconds(50);

// --- On the job's thread ---

std::optional<std::string> step_source(const SectionFileStep& step) {
  if (const auto* rename = std::get_if<section_file_step::Rename>(&step)) return rename->path;
  if (const auto* move = std::get_if<section_file_step::Move>(&step)) return move->path;
  if (const auto* gone = std::get_if<section_file_step::Delete>(&step)) return gone->path;
  return std::nullopt;
}

// A step moves the section's file when it names the section or a group above it.
bool moves_file(const SectionFileRequest& request, const std::string& path) {
  for (const SectionFileStep& step : request)
    if (const std::optional<std::string> source = step_source(step); source && path_lies_within(path, *source))
      return true;
  return false;
}

// --- Finishing on the UI thread ---

// The shown section given up, its page saved: the notebook is shown without a section.
Result show_empty_notebook(AppState& state, const std::string& folder) {
  if (auto committed = commit_page_edit(state); !committed) return committed;
  state.section_view.reset();
  state.sectionless = SectionlessNotebook{folder, false};
  request_redraw(state);
  return {};
}

Result follow_changes(AppState& state, const std::string& folder, const std::vector<PathChange>& changes,
                      const std::optional<std::string>& shown_then, LibraryHandle rebuilt) {
  if (!state.library || state.library->path != folder) return {};
  // The unlocked sections' table outlives the new listing.
  std::shared_ptr<OpenSectionTable> open_table = state.library->open;
  auto fresh = reread_notebook_listing(state, folder, std::move(rebuilt));
  if (!fresh) return std::unexpected("Couldn't list the sections of " + folder + ": " + fresh.error());
  std::optional<std::string> shown = shown_section_path(state);
  const bool was_shown = shown.has_value() && shown == shown_then;
  std::optional<std::string> made;
  for (const PathChange& change : changes) {
    if (change.from.empty()) made = change.to;
    if (!shown || change.from.empty()) continue;
    // The shown section's group was moved, renamed or deleted: the section went with it (into the bin
    // under a name not known here when the group was deleted).
    std::string rebased = rebase_path(*shown, change.from, change.to);
    const bool group_binned =
        *shown != change.from && path_lies_within(*shown, change.from) && change.to == notebook::kRecycleBinFolder;
    shown = group_binned ? change.to : std::move(rebased);
  }
  fresh->open = std::move(open_table);
  fresh->current = shown ? section_index(*fresh, *shown).value_or(0) : 0;
  state.library = std::move(*fresh);
  request_redraw(state);
  if (made) {
    if (auto opened = show_notebook_section(state, {folder, *made}); !opened) return opened;
    if (auto at = state.library ? section_index(*state.library, *made) : std::nullopt)
      start_section_rename(state, *at);
    return {};
  }
  if (!was_shown || !shown || *shown == *shown_then) return {};
  // Deleted into the bin, or emptied out of it: the notebook's first section outside the bin is shown,
  // as "Back to the Notebook" goes.
  if (shown->empty() || *shown == notebook::kRecycleBinFolder || is_recycle_bin_path(*shown)) {
    const std::optional<std::size_t> first = first_section_outside_recycle_bin(*state.library);
    if (!first) return show_empty_notebook(state, folder);
    return show_notebook_section(state, {folder, state.library->sections[*first].path});
  }
  // Renamed or moved: let go of the old file's handle and open the section from its new one.
  if (state.section_view) state.section_view->section.reset();
  return show_notebook_section(state, {folder, *shown});
}

}  // namespace notebook_jobs_detail

using namespace notebook_jobs_detail;

// The section's owner has taken every edit handed to it (its page list answers after them), and its
// worker has published them; a failure or the time running out refuses the step.
std::expected<void, std::string> wait_for_publication(notebook::Section& section) {
  if (auto listed = notebook::list_section_pages(section); !listed)
    return std::unexpected(notebook::to_string(listed.error()));
  const auto until = std::chrono::steady_clock::now() + kPublishWait;
  for (;;) {
    auto queued = notebook::queued_edits(section);
    if (!queued) return std::unexpected(notebook::to_string(queued.error()));
    if (queued->empty()) return {};
    if (std::chrono::steady_clock::now() >= until) return std::unexpected(std::string(kEditsWaitToBePublished));
    notebook::section_request_wake(section);
    std::this_thread::sleep_for(kPublishPoll);
  }
}

std::expected<std::shared_ptr<Library>, std::string> read_folder_library(const std::string& folder,
                                                                        const std::string& cache_dir) {
  auto listed = notebook::list_notebook_folder(folder, cache_dir);
  if (!listed) return std::unexpected(notebook::to_string(listed.error()));
  // Only its tree and storage are wanted: no background engine or watcher of its own.
  auto library = std::make_shared<Library>(new_library(folder, folder_display_name(folder), cache_dir));
  LibraryGroup root = library_tree(listed->tree);
  library->content = library_content::Notebook{std::move(*listed), std::move(root)};
  return library;
}

std::expected<std::shared_ptr<Library>, std::string> library_for_change(const AppState& state,
                                                                       const std::string& notebook) {
  if (is_server_location(notebook)) {
    if (LibraryHandle open = find_open_library(state, notebook)) {
      // What this computer kept of a notebook whose server is away can be read and edited, and its
      // edits wait; its files can be changed only on the server.
      if (open->offline) return std::unexpected(*open->offline);
      return open;
    }
    return std::unexpected(std::string("That notebook is closed"));
  }
  return read_folder_library(notebook, state.cache_dir.string());
}

SectionFileReport carry_out_section_files(SectionFileJob& job) {
  SectionFileReport report = std::move(job.report);
  if (job.shown_section && report.shown && moves_file(job.request, *report.shown)) {
    if (auto published = wait_for_publication(*job.shown_section); !published) {
      report.outcome = std::unexpected(std::move(published.error()));
      return report;
    }
  }
  // The window opens the section again from its new file; this handle would keep its cache busy.
  job.shown_section.reset();
  report.outcome = run_section_file_request(*job.library, job.request);
  if (!report.outcome) return report;
  std::shared_ptr<Library> after;
  if (job.open) {
    if (auto rebuilt = reread_library(*job.open)) {
      after = std::move(*rebuilt);
      report.rebuilt = after;
    } else {
      // The window reads the listing itself then; the engine carries on over the old tree.
      std::fprintf(stderr, "Couldn't read %s again: %s\n", job.open->path.c_str(), rebuilt.error().c_str());
    }
  }
  if (!after)
    if (auto read = read_folder_library(job.library->path, job.library->cache_dir)) after = std::move(*read);
  if (report.records_new_section) {
    report.entry.reset();
    for (const PathChange& change : *report.outcome)
      if (change.from.empty() && after) report.entry = new_section_history_entry(*after, change.to);
  }
  return report;
}

std::expected<void, std::string> add_section_files(AppState& state, SectionFileJob job) {
  job.report.shown = shown_section_path(state);
  if (state.section_view && state.library && state.library->path == job.report.library)
    job.shown_section = state.section_view->section;
  job.open = find_open_library(state, job.report.library);
  ++state.history.in_flight;
  if (state.history.run_jobs_in_place) return finish_section_file_job(state, carry_out_section_files(job));
  spawn_reporting_job(state.workers, state.proxy, std::move(job), &carry_out_section_files, &finish_section_file_job);
  return {};
}

namespace notebook_jobs_detail {

Result finish_section_files(AppState& state, SectionFileReport report) {
  if (state.history.in_flight > 0) --state.history.in_flight;
  if (!report.outcome) {
    if (report.typed_rename && report.direction == ApplyDirection::New) {
      state.section_rename =
          SectionRename{report.typed_rename->first, RenameTarget{{}, report.typed_rename->second}, report.outcome.error()};
      ui::ui_focus(state.ui, section_rename_field_id());
      request_redraw(state);
      return {};
    }
    if (!state.history.run_jobs_in_place)
      show_message_detached(MessageKind::Warning, report.failure_title, report.outcome.error());
    return std::unexpected(report.failure_title + ": " + report.outcome.error());
  }
  // Under the notebook's path as the window names it, which history_context compares byte for byte.
  if (report.entry) report.entry->library = report.library;
  if (report.entry) push_history_entry(state.history, push_direction(report.direction), std::move(*report.entry));
  return follow_changes(state, report.library, *report.outcome, report.shown, std::move(report.rebuilt));
}

}  // namespace notebook_jobs_detail

std::expected<void, std::string> finish_section_file_job(AppState& state, SectionFileReport report) {
  const bool refused = !report.outcome;
  Result finished = finish_section_files(state, std::move(report));
  Result waited = run_waiting_presses(state, refused || !finished);
  return finished ? waited : finished;
}

}  // namespace quillmere
