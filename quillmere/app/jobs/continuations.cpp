#include "quillmere/app/jobs/continuations.hpp"

#include <cstdio>
#include <memory>

#include "quillmere/app/dialogs/notebook_properties.hpp"
#include "quillmere/app/dialogs/unpack.hpp"
#include "quillmere/app/frame.hpp"
#include "quillmere/app/links/links.hpp"
#include "quillmere/app/server/server_dialog.hpp"
#include "quillmere/app/switch_section.hpp"
#include "quillmere/desktop/native_dialogs.hpp"
#include "quillmere/library/library.hpp"
#include "quillmere/library/smb_location.hpp"
#include "quillmere/start/open_target.hpp"

namespace quillmere {

namespace continuations_detail {

using Result = std::expected<void, std::string>;

void warn(std::string title, std::string text) {
  show_message_detached(MessageKind::Warning, std::move(title), std::move(text));
}

Result apply(AppState& state, continuation::LocationOpened& done) {
  // The wait is over whatever comes of it: the placeholder gives way to the old page or to the new one.
  state.workers.pending_since.reset();
  // Given up meanwhile (its notebook closed), or made for a window that shows something else now.
  if (state.openings.erase(done.location) == 0) return {};
  if (window_place(state) != done.place) return {};
  show_opened_path(state, done.location, std::move(done.opened));
  return {};
}

Result apply(AppState& state, continuation::PackageUnpacked& done) {
  if (!done.notebook) {
    warn(kCouldntUnpack, std::move(done.notebook.error()));
    return {};
  }
  open_path_in_background(state, *done.notebook);
  return {};
}

Result apply(AppState&, continuation::CopySaved& done) {
  // Shown, and also handed to the loop's handler, which logs it.
  if (!done.saved) warn(kCouldntSave, done.saved.error());
  return std::move(done.saved);
}

Result apply(AppState& state, continuation::Printed& done) {
  PrintOutcome& outcome = done.outcome;
  if (const auto* failed = std::get_if<printed::Failed>(&outcome.result)) {
    warn(outcome.failure_title, failed->text);
  } else if (const auto* pdf = std::get_if<printed::Pdf>(&outcome.result)) {
    if (auto started = start_print(pdf->bytes, outcome.title, print_folder(state.cache_dir)); !started)
      warn(outcome.failure_title, std::move(started.error()));
  } else if (const auto* exported = std::get_if<printed::Exported>(&outcome.result)) {
    // The file is written away from the window: without a word the user cannot tell it is done.
    show_message_detached(MessageKind::Info, kExportedTitle, "Saved as " + exported->path);
  }
  return {};
}

Result apply(AppState& state, continuation::NotebookColoured& done) {
  if (!done.coloured) {
    warn(std::string(kCouldntOpenTitle), done.coloured.error());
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

// The opening's key: the notebook folder (with the section asked for), or the section file.
std::optional<std::string> opening_key(const std::string& path, const OpenTarget& target) {
  if (const auto* folder = std::get_if<open_target::NotebookFolder>(&target))
    return folder->section ? folder->folder.string() + "\n" + *folder->section : folder->folder.string();
  if (std::holds_alternative<open_target::LooseSection>(target)) return path;
  return std::nullopt;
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
  const std::optional<std::string> key = target ? opening_key(path, *target) : std::nullopt;
  // A package and a path that names nothing usable need no reading: the UI thread answers at once.
  if (!key) return show_opened_path(state, path, std::optional<OpenedContent>{});
  // A notebook open already, but not shown: its section opens through the handle the window holds.
  if (const auto* folder = std::get_if<open_target::NotebookFolder>(&*target)) {
    const LibraryHandle open = find_open_library(state, folder->folder.string());
    const bool shown = state.open_library && state.open_library->path == folder->folder.string();
    const std::optional<std::string> section = folder->section ? folder->section : open ? first_listed_section(*open)
                                                                                          : std::nullopt;
    if (open && section && (!shown || folder->section)) {
      state.outcomes.emplace_back(action::Library{library_action::OpenSection{open->path, *section}});
      request_redraw(state);
      return;
    }
  }
  if (!state.openings.insert(*key).second) return;  // under way already
  // The window goes on drawing; the placeholder stands in for the page once the opening takes long.
  state.workers.pending_since = JobClock::now();
  std::optional<std::string> shown;
  if (state.section_view) shown = state.section_view->notebook;
  run_and_continue(state, [location = *key, path, place = window_place(state), cache = state.cache_dir,
                           proxy = state.proxy, shown]() -> Continuation {
    return continuation::LocationOpened{location, place, open_path_content(path, cache, proxy, shown)};
  });
}

void open_prepared_folder_in_background(AppState& state, const std::filesystem::path& folder,
                                        FolderPreparation prepare) {
  const std::string path = folder.string();
  if (find_open_library(state, path)) return open_path_in_background(state, path);
  if (!state.openings.insert(path).second) return;  // under way already
  state.workers.pending_since = JobClock::now();
  std::optional<std::string> shown;
  if (state.section_view) shown = state.section_view->notebook;
  run_and_continue(state, [path, place = window_place(state), cache = state.cache_dir, proxy = state.proxy, shown,
                           prepare = std::move(prepare)]() -> Continuation {
    auto ready = prepare();
    if (!ready) return continuation::LocationOpened{path, place, std::unexpected(std::move(ready.error()))};
    return continuation::LocationOpened{path, place, open_path_content(ready->string(), cache, proxy, shown)};
  });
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
