#include "quillmere/app/services/jobs/continuations.hpp"

#include <cstdio>
#include <memory>

#include "quillmere/app/services/library/notebook_changes.hpp"
#include "quillmere/app/services/library/library.hpp"
#include "quillmere/app/state/unpack_state.hpp"
#include "quillmere/app/services/links/links.hpp"
#include "quillmere/app/services/server/server_opening.hpp"
#include "quillmere/app/services/switch_section.hpp"
#include "quillmere/desktop/native_dialogs.hpp"
#include "quillmere/library/library.hpp"
#include "quillmere/library/smb_location.hpp"
#include "quillmere/start/open_target.hpp"

namespace quillmere {

namespace continuations_detail {

using Result = std::expected<void, std::string>;

Result apply(AppState& state, continuation::PackageUnpacked& done) {
  if (!done.notebook) {
    tell_failure(kCouldntUnpack, std::move(done.notebook.error()));
    return {};
  }
  open_path_in_background(state, *done.notebook);
  return {};
}

Result apply(AppState&, continuation::CopySaved& done) {
  // Shown, and also handed to the loop's handler, which logs it.
  if (!done.saved) tell_failure(kCouldntSave, done.saved.error());
  return std::move(done.saved);
}

Result apply(AppState& state, continuation::Printed& done) {
  PrintOutcome& outcome = done.outcome;
  if (const auto* failed = std::get_if<printed::Failed>(&outcome.result)) {
    tell_failure(outcome.failure_title, failed->text);
  } else if (const auto* pdf = std::get_if<printed::Pdf>(&outcome.result)) {
    if (auto started = start_print(pdf->bytes, outcome.title, print_folder(state.cache_dir)); !started)
      tell_failure(outcome.failure_title, std::move(started.error()));
  } else if (const auto* exported = std::get_if<printed::Exported>(&outcome.result)) {
    // The file is written away from the window: without a word the user cannot tell it is done.
    show_message_detached(MessageKind::Info, kExportedTitle, "Saved as " + exported->path);
  }
  return {};
}

Result apply(AppState& state, continuation::NotebookColoured& done) {
  if (!done.coloured) {
    tell_failure(std::string(kCouldntOpenTitle), done.coloured.error());
    return std::move(done.coloured);
  }
  // Only the notebook the window still lists is read again; a closed one has nothing to show.
  if (!state.library || state.library->path != done.notebook) return {};
  auto fresh = reread_notebook_listing(state, done.notebook);
  if (!fresh) return std::unexpected("Couldn't list the sections of " + done.notebook + ": " + fresh.error());
  // The shown and the asked-for section stay what they were, found by path in the new listing.
  const auto same = [&](std::size_t at) -> std::optional<std::size_t> {
    if (at >= state.library->sections.size()) return std::nullopt;
    return section_index(*fresh, state.library->sections[at].path);
  };
  fresh->open = state.library->open;
  fresh->current = same(state.library->current).value_or(0);
  if (state.library->pending) fresh->pending = same(*state.library->pending);
  state.library = std::move(*fresh);
  request_redraw(state);
  return {};
}

Result apply(AppState& state, continuation::LinkResolved& done) {
  if (window_place(state) != done.place) return {};
  if (!done.target) return std::unexpected("Couldn't follow the link: " + done.target.error());
  if (*done.target) go_to_notebook_place(state, done.notebook, (*done.target)->section, (*done.target)->page);
  return {};
}

// Starts the location job for a notebook folder or a section file; the placeholder stands in for the
// page once the opening takes long, and the window goes on drawing.
void start_location_job(AppState& state, std::string location, std::optional<std::string> section,
                        FolderPreparation prepare) {
  if (const LocationOpening* under_way = location_under_way(state.workers);
      under_way && under_way->location == location && under_way->section == section)
    return;  // under way already
  std::optional<std::string> shown_section;
  if (state.section_view && state.library) shown_section = library_section_path(*state.library, state.section_view->path);
  const SidebarContext context{state.open_libraries, state.open_library.get(), std::move(shown_section),
                               state.cache_dir.string(), notebook_change_events(state.proxy)};
  if (!spawn_sidebar_job(state.workers, context, location, section, std::move(prepare))) return;
  state.workers.pending_since = JobClock::now();
  state.workers.opening = LocationOpening{state.workers.job_counter, std::move(location), std::move(section)};
  request_redraw(state);
}

// Runs `work` on a worker (or here, for tests that run jobs in place) and applies what it answers.
template <class Work>
void run_and_continue(AppState& state, Work work) {
  if (state.history.run_jobs_in_place) {
    if (auto applied = apply_continuation(state, work()); !applied)
      std::fprintf(stderr, "%s\n", applied.error().c_str());
    return;
  }
  // Counted among the jobs in hand until its result is posted, so that a replay's settle waits for it
  // as for any job. A loop that has ended takes nothing.
  state.workers.running->fetch_add(1, std::memory_order_relaxed);
  std::shared_ptr<void> running(nullptr, [count = state.workers.running](void*) {
    count->fetch_sub(1, std::memory_order_release);
  });
  spawn_detached([proxy = state.proxy, work = std::move(work), running = std::move(running)]() mutable {
    (void)proxy.post(continuation_event(work()));
    running.reset();
  });
}

}  // namespace continuations_detail

using namespace continuations_detail;

WindowPlace window_place(const AppState& state) {
  if (state.section_view) return {state.section_view->path, state.section_view->current_page};
  if (state.sectionless) return {state.sectionless->path, std::nullopt};
  return {};
}

std::expected<void, std::string> apply_continuation(AppState& state, Continuation done) {
  return std::visit([&](auto& kind) { return apply(state, kind); }, done);
}

user_event::JobDone continuation_event(Continuation done) {
  return user_event::JobDone{[done = std::make_shared<Continuation>(std::move(done))](AppState& state) {
    return apply_continuation(state, std::move(*done));
  }};
}

bool names_server_place(std::string_view path) { return path.starts_with("smb://"); }

void open_path_in_background(AppState& state, const std::string& path) {
  // A notebook on a server is reached through its sign-in: the keyring's password or the prompt, then the
  // notebook opened on its own job as soon as its folder is listed.
  if (names_server_place(path)) return open_server_dialog(state, path);
  const std::optional<OpenTarget> target = classify_open_path(path);
  // A package and a path that names nothing usable need no reading: the UI thread answers at once.
  if (!target) {
    std::fprintf(stderr, "Cannot open %s: %s\n", path.c_str(), kUnusableOpenPath.data());
    show_message_detached(MessageKind::Warning, std::string(kCouldntOpenTitle), std::string(kUnusableOpenPath));
    return;
  }
  if (std::holds_alternative<open_target::NotebookPackage>(*target)) return open_unpack_dialog(state, path);
  const auto* folder = std::get_if<open_target::NotebookFolder>(&*target);
  if (folder == nullptr) return start_location_job(state, path, std::nullopt, {});
  // A notebook open already, but not shown: its section opens through the handle the window holds.
  const LibraryHandle open = find_open_library(state, folder->folder.string());
  const bool shown = state.open_library && state.open_library->path == folder->folder.string();
  const std::optional<std::string> section = folder->section ? folder->section : open ? first_listed_section(*open)
                                                                                        : std::nullopt;
  if (open && section && (!shown || folder->section)) {
    state.outcomes.emplace_back(action::Library{library_action::OpenSection{open->path, *section}});
    request_redraw(state);
    return;
  }
  start_location_job(state, folder->folder.string(), folder->section, {});
}

void open_prepared_folder_in_background(AppState& state, const std::filesystem::path& folder,
                                        FolderPreparation prepare) {
  const std::string path = folder.string();
  if (find_open_library(state, path)) return open_path_in_background(state, path);
  start_location_job(state, path, std::nullopt, std::move(prepare));
}

void follow_notebook_link_in_background(AppState& state, const std::string& notebook, std::string link) {
  run_and_continue(state, [notebook, link = std::move(link), place = window_place(state),
                           cache = state.cache_dir]() -> Continuation {
    continuation::LinkResolved done{notebook, place, std::optional<notebook::NotebookLinkTarget>{}};
    auto listed = notebook::list_notebook_folder(notebook, cache.string());
    if (!listed) {
      done.target = std::unexpected(notebook::to_string(listed.error()));
      return done;
    }
    auto target = notebook::resolve_notebook_link(*listed, link);
    if (!target) done.target = std::unexpected(notebook::to_string(target.error()));
    else done.target = std::move(*target);
    return done;
  });
}

void colour_notebook_in_background(AppState& state, const std::string& notebook, std::uint32_t colour) {
  run_and_continue(state, [notebook, colour, cache = state.cache_dir]() -> Continuation {
    return continuation::NotebookColoured{notebook, colour_notebook_folder(notebook, cache, colour)};
  });
}

}  // namespace quillmere
