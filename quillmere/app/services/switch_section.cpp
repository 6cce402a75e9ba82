#include "quillmere/app/services/switch_section.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <utility>

#include "quillmere/app/services/jobs/drain.hpp"
#include "quillmere/app/services/library/library.hpp"
#include "quillmere/app/services/settings/saved_settings.hpp"
#include "quillmere/app/services/content.hpp"
#include "quillmere/app/services/jobs/jobs.hpp"
#include "quillmere/app/services/library/lookups.hpp"
#include "quillmere/app/services/library/open_sections.hpp"
#include "quillmere/app/services/links/links.hpp"
#include "quillmere/app/services/password/protection.hpp"
#include "quillmere/app/services/saving.hpp"
#include "quillmere/app/services/undo/undo_steps.hpp"
#include "quillmere/app/services/window_title.hpp"
#include "quillmere/library/open_section.hpp"
#include "quillmere/library/opening.hpp"

namespace quillmere {

namespace switch_section_detail {

// The notebook the open section belongs to, as a library names it: a loose section is its own.
std::string view_notebook(const SectionView& view) { return view.notebook.empty() ? view.path : view.notebook; }

// The path of the notebook shown while no section is open.
std::optional<std::string> shown_without_section(const AppState& state) {
  if (state.section_view || !state.sectionless) return std::nullopt;
  return state.sectionless->path;
}

// The tab row's listing of `library`, keeping what `before` held for the same notebook, with what is
// unlocked in it.
ShownLibrary listing_of(AppState& state, const Library& library, const std::optional<ShownLibrary>& before) {
  ShownLibrary listed = shown_library_of(library, library.path);
  if (!before || before->path != library.path) {
    share_open_table(state.open_tables, listed);
    return listed;
  }
  listed.open = before->open;
  const auto same = [&](std::size_t at) -> std::optional<std::size_t> {
    if (at >= before->sections.size()) return std::nullopt;
    return section_index(listed, before->sections[at].path);
  };
  listed.current = same(before->current).value_or(0);
  if (before->pending) listed.pending = same(*before->pending);
  return listed;
}

// The notebook shown with no section: held, listed and named in the title.
void make_shown(AppState& state, const LibraryHandle& library) {
  make_current_library(state, library);
  state.sectionless = SectionlessNotebook{library->path, library_lists_unopened_entries(*library)};
  state.library = listing_of(state, *library, state.library);
  update_window_title(state);
  request_redraw(state);
}

// The open section given up, its handle closed apart when no one else holds it (a job still reading it
// closes it when it lets go). No section is open afterwards.
void close_open_section(AppState& state) {
  if (!state.section_view) return;
  // The answer for its page is taken while the page is still the one shown.
  if (auto settled = settle_edit_in_flight(state); !settled) std::fprintf(stderr, "%s\n", settled.error().c_str());
  SectionView left = std::move(*state.section_view);
  state.section_view.reset();
  // Its journals stay with the page, for when it is shown again; the canvas holds an empty page meanwhile.
  if (left.current_page)
    if (std::optional<canvas::PageEditor> was = empty_page_canvas(state))
      keep_left_editor(state, left.current_page, std::move(*was));
  state.workers.shown_key.reset();
  leave_section_view(state, left);
  std::vector<std::shared_ptr<notebook::Section>> handle;
  handle.push_back(std::move(left.section));
  close_left_sections(std::move(handle));
}

// Where a notebook stands in the saved list; after every saved one when it is not there.
std::size_t saved_place(const AppState& state, std::string_view path) {
  const auto& saved = state.settings.notebooks;
  return static_cast<std::size_t>(std::find(saved.begin(), saved.end(), path) - saved.begin());
}

// A notebook opened at the start, put among the open ones in its saved place.
void take_restored(AppState& state, const LibraryHandle& library) {
  std::erase(state.restoring, library->path);
  if (find_open_library(state, library->path)) return;  // opened again meanwhile
  const std::size_t place = saved_place(state, library->path);
  auto& open = state.open_libraries;
  const auto after = std::ranges::find_if(open, [&](const LibraryHandle& listed) {
    return saved_place(state, listed->path) > place;
  });
  open.insert(after, library);
  // A window that shows nothing shows the first of them that comes, unless a path it was given is being
  // opened.
  if (!state.section_view && !state.sectionless && !state.locked_section && !location_under_way(state.workers))
    show_library(state, library);
  request_redraw(state);
}

// How often a notebook whose server was away looks for it again.
constexpr std::chrono::seconds kServerLookInterval{1};

// A notebook opened while its server was away, with a login to reach it by, is built again over the
// server as soon as it answers, and takes the offline one's place in the window. The look ends with the
// notebook: once no one holds the offline library, nothing is tried again.
void look_for_server(const AppState& state, const LibraryHandle& library) {
  if (!library->offline || !library->server || library->server->password.empty()) return;
  spawn_detached([proxy = state.proxy, weak = std::weak_ptr<Library>(library)] {
    for (;;) {
      std::this_thread::sleep_for(kServerLookInterval);
      const LibraryHandle offline = weak.lock();
      if (!offline) return;
      auto online = reconnect_server_library(*offline);
      if (!online) continue;
      auto handle = std::make_shared<Library>(std::move(*online));
      start_library(handle);
      (void)proxy.post(user_event::JobDone{[handle](AppState& app) -> std::expected<void, std::string> {
        take_up_online_library(app, handle, false);
        return {};
      }});
      return;
    }
  });
}


// A section opened in place shows the page it was asked for, when it lists that page.
std::expected<void, std::string> show_asked_page(AppState& state, const std::optional<onestore::ExGuid>& page) {
  if (!page || !state.section_view ||
      std::ranges::find(state.section_view->pages, *page, &onestore::PageListEntry::page) == state.section_view->pages.end())
    return {};
  return show_section_page(state, *page);
}

}  // namespace switch_section_detail

using namespace switch_section_detail;

LibraryHandle find_open_library(const AppState& state, std::string_view path) {
  for (const LibraryHandle& open : state.open_libraries)
    if (open && open->path == path) return open;
  if (state.open_library && state.open_library->path == path) return state.open_library;
  return nullptr;
}

ShownLibrary* notebook_listing(AppState& state, std::string_view path, std::optional<ShownLibrary>& other) {
  if (state.library && state.library->path == path) return &*state.library;
  const LibraryHandle open = find_open_library(state, path);
  if (!open) return nullptr;
  ShownLibrary& listing = other.emplace(shown_library_of(*open, std::string(path)));
  share_open_table(state.open_tables, listing);  // its sections unlocked while it was not shown
  return &listing;
}

void remember_open_library(AppState& state, const LibraryHandle& library) {
  if (!library) return;
  for (LibraryHandle& open : state.open_libraries) {
    if (!open || open->path != library->path) continue;
    if (open == library) return;
    LibraryHandle old = std::exchange(open, library);
    if (state.open_library == old) state.open_library = library;
    close_kept_sections(*old);
    look_for_server(state, library);
    return;
  }
  state.open_libraries.push_back(library);
  std::erase(state.restoring, library->path);
  look_for_server(state, library);
}

void make_current_library(AppState& state, LibraryHandle library) {
  remember_open_library(state, library);
  state.open_library = std::move(library);
}

bool move_open_library(AppState& state, std::string_view path, bool up) {
  auto& open = state.open_libraries;
  const auto at = std::ranges::find_if(open, [&](const LibraryHandle& listed) { return listed->path == path; });
  if (at == open.end()) return false;
  if (up ? at == open.begin() : std::next(at) == open.end()) return false;
  std::iter_swap(at, up ? std::prev(at) : std::next(at));
  request_redraw(state);
  return true;
}

void restore_open_libraries(AppState& state, bool at_once) {
  std::vector<std::string> paths;
  for (const std::string& path : state.settings.notebooks)
    if (!find_open_library(state, path) && std::ranges::find(state.restoring, path) == state.restoring.end())
      paths.push_back(path);
  if (paths.empty()) return;
  state.restoring.insert(state.restoring.end(), paths.begin(), paths.end());
  const auto opened = [](const std::string& path, const std::string& cache) {
    // Restored at the start, as the window opens: a server whose password the keyring lacks is signed in
    // to from the window, never through a question before it.
    auto library = std::make_shared<Library>(
        build_mounted_share_library(path, cache, desktop_opening_world(PasswordPrompt::Never)));
    start_library(library);
    return LibraryHandle(std::move(library));
  };
  const std::string cache = state.cache_dir.string();
  if (at_once) {
    for (const std::string& path : paths) take_restored(state, opened(path, cache));
    return;
  }
  spawn_detached([proxy = state.proxy, paths = std::move(paths), cache, opened] {
    for (const std::string& path : paths) {
      LibraryHandle library = opened(path, cache);
      (void)proxy.post(user_event::JobDone{[library = std::move(library)](AppState& app) -> std::expected<void, std::string> {
        take_restored(app, library);
        return {};
      }});
    }
  });
}

LibraryHandle idle_library(const AppState& state) {
  const std::optional<std::string> shown = shown_without_section(state);
  if (!shown || !state.open_library || state.open_library->path != *shown) return nullptr;
  return state.open_library;
}

void replace_open_library(AppState& state, const LibraryHandle& library) {
  if (!library || !find_open_library(state, library->path)) return;
  if (state.open_library && state.open_library->path == library->path && state.open_library != library) {
    LibraryHandle old = std::exchange(state.open_library, library);
    remember_open_library(state, library);
    close_kept_sections(*old);
  } else {
    remember_open_library(state, library);
  }
  if (state.library && state.library->path == library->path) state.library = listing_of(state, *library, state.library);
  request_redraw(state);
}

void take_up_online_library(AppState& state, const LibraryHandle& online, bool reopen_shown) {
  std::optional<std::string> section;
  std::optional<onestore::ExGuid> page;
  if (reopen_shown && state.section_view && state.library && state.library->path == online->path) {
    section = library_section_path(*state.library, state.section_view->path);
    page = state.section_view->current_page;
  }
  replace_open_library(state, online);
  if (!section) return;
  // The shown section's worker signs in with what the offline notebook had; it is opened again through
  // the notebook just signed in to, once its page's changes are queued and its cache is let go.
  if (auto saved = save_page_changes(state); !saved) {
    std::fprintf(stderr, "%s\n", saved.error().c_str());
    return;
  }
  close_open_section(state);
  state.outcomes.emplace_back(action::Library{library_action::OpenSection{online->path, *section, page}});
  request_redraw(state);
}

void sign_in_offline_library(AppState& state, const LibraryHandle& offline, const ServerCredentials& credentials) {
  spawn_detached([proxy = state.proxy, offline, credentials] {
    const ServerLogin& login = *offline->server;
    auto built = build_server_library(offline->path, login.location, credentials, offline->cache_dir);
    if (!built || built->offline) {
      const std::string why = built ? *built->offline : built.error();
      std::fprintf(stderr, "Signing in to %s: %s\n", offline->path.c_str(), why.c_str());
      show_message_detached(MessageKind::Warning, "Couldn't sign in", why);
      return;
    }
    auto handle = std::make_shared<Library>(std::move(*built));
    start_library(handle);
    (void)proxy.post(user_event::JobDone{[handle](AppState& app) -> std::expected<void, std::string> {
      take_up_online_library(app, handle, true);
      return {};
    }});
  });
}

void show_library(AppState& state, const LibraryHandle& library) {
  if (!library || state.section_view) return;
  if (const std::optional<std::string> shown = shown_without_section(state); shown && *shown != library->path) return;
  const std::optional<std::string> first = first_listed_section(*library);
  make_shown(state, library);
  // Opened through the library just made the open one, in a following frame.
  if (first) state.outcomes.emplace_back(action::Library{library_action::OpenSection{library->path, *first}});
}

std::expected<void, std::string> switch_to_section(AppState& state, LibraryHandle library) {
  if (!library) return {};
  replace_open_library(state, library);
  std::optional<std::string> shown = shown_without_section(state);
  if (!shown && state.section_view) shown = view_notebook(*state.section_view);
  if (shown == library->path)
    if (auto emptied = show_without_section(state, library); !emptied) return emptied;
  show_library(state, library);
  return {};
}

std::expected<void, std::string> show_without_section(AppState& state, const LibraryHandle& library) {
  if (!library) return {};
  if (auto committed = commit_page_edit(state); !committed) return committed;
  close_open_section(state);
  state.single_page = false;
  state.temporary.reset();
  state.locked_section.reset();
  const bool joins = !find_open_library(state, library->path);
  make_shown(state, library);
  // A notebook new to the window is opened again at the next start.
  if (joins)
    keep_settings(state);
  return {};
}

void close_library(AppState& state, const LibraryHandle& library) {
  if (!library) return;
  const std::string path = library->path;
  const LibraryHandle held = find_open_library(state, path);
  std::erase_if(state.open_libraries, [&](const LibraryHandle& open) { return !open || open->path == path; });
  std::erase(state.settings.notebooks, path);
  std::erase(state.restoring, path);
  // An opening of it still under way shows nothing when it arrives.
  if (const LocationOpening* under_way = location_under_way(state.workers); under_way && under_way->location == path)
    cancel_pending_open(state);
  drop_library_entries(state.history.undo, path);
  drop_library_entries(state.history.redo, path);
  const std::optional<std::string> shown = shown_without_section(state);
  const bool showing = shown == path || (state.section_view && view_notebook(*state.section_view) == path);
  const auto saved = [&state] { keep_settings(state); };
  const auto let_go = [&] {
    lock_closed_notebook(state, path);
    for (const LibraryHandle& handle : {library, held})
      if (handle && handle->background && handle->server) notebook::stop_background(*handle->background);
    if (held) close_kept_sections(*held);
    if (held != library) close_kept_sections(*library);
    if (state.open_library && state.open_library->path == path) state.open_library.reset();
  };
  if (!showing) {
    let_go();
    saved();
    return;
  }
  if (auto committed = commit_page_edit(state); !committed) std::fprintf(stderr, "%s\n", committed.error().c_str());
  close_open_section(state);
  state.sectionless.reset();
  state.locked_section.reset();
  // A section of it still being opened is not shown when it arrives.
  cancel_pending_open(state);
  state.section_rename.reset();
  // After the save, so that the engine still publishes what it just took.
  let_go();
  state.open_library.reset();
  state.library.reset();
  // The first remaining notebook that lists a section shows it; else the first one is shown without.
  if (const std::optional<LibrarySectionChoice> next = first_library_section(state.open_libraries, std::nullopt)) {
    make_shown(state, next->library);
    state.outcomes.emplace_back(action::Library{library_action::OpenSection{next->library->path, next->section}});
    saved();
    return;
  }
  if (!state.open_libraries.empty()) make_shown(state, state.open_libraries.front());
  update_window_title(state);
  request_redraw(state);
  saved();
}

std::expected<void, std::string> close_library_at(AppState& state, const std::string& path) {
  LibraryHandle library = find_open_library(state, path);
  if (!library) {
    // A loose section or a notebook the window shows without holding its library.
    if (!state.library || state.library->path != path) return std::unexpected(std::string("No notebook is open"));
    library = std::make_shared<Library>(new_library(path, "", ""));
  }
  close_library(state, library);
  return {};
}

void cancel_pending_open(AppState& state) {
  ++state.workers.job_counter;
  state.workers.pending_switch.reset();
  state.workers.pending_since.reset();
  if (state.library) state.library->pending.reset();
  request_redraw(state);
}

std::expected<void, std::string> take_up_pending_library(AppState& state) {
  std::optional<job_outcome::Library> pending = std::exchange(state.workers.pending_library, std::nullopt);
  if (!pending) return {};
  return switch_to_section(state, std::move(pending->library));
}

std::expected<void, std::string> show_notebook_section(AppState& state, const library_action::OpenSection& open) {
  // The listing of the notebook asked for: the shown one's, or another open notebook's. Every opening
  // names a notebook the window holds open (a section on its own is its own notebook).
  const LibraryHandle through = find_open_library(state, open.notebook);
  std::optional<ShownLibrary> other;
  const ShownLibrary* listing = notebook_listing(state, open.notebook, other);
  if (!through || listing == nullptr)
    return std::unexpected("Couldn't open the section " + open.section + ": the notebook is no longer open");
  // A protected section opens from the handle its unlocking left in the notebook's table, or shows its
  // locked notice.
  std::shared_ptr<notebook::Section> unlocked;
  if (listing->kind != ShownLibraryKind::LooseSection && section_is_protected(*listing, open.section)) {
    unlocked = open_section_handle(*listing, open.section);
    if (!unlocked) return lock_protected_section(state, open.notebook, open.section);
  }
  // The shown section asked for: an opening under way is given up and the section stays as it is, at the
  // page asked for. It is never opened a second time beside itself: its cache admits one connection, so
  // the second would wait on the first until it gave up.
  if (state.section_view && state.library && listing == &*state.library &&
      library_section_path(*state.library, state.section_view->path) == open.section) {
    if (state.workers.pending_since) cancel_pending_open(state);
    return switch_section_detail::show_asked_page(state, open.page);
  }
  // Any other section opens through its notebook on a worker job, at the page last shown there; the frame
  // shows it once its page is laid out, the placeholder standing in meanwhile. An unlocked one's pages are
  // read there too, through its handle.
  const std::string key = compose_key(*through, open.section);
  std::optional<onestore::ExGuid> page = open.page ? open.page : remembered_page(state.workers.last_pages, key);
  spawn_open_section_at_job(state.workers, OpenSectionAtRequest{notebook_change_events(state.proxy), through,
                                                                open.section, page, std::move(unlocked)});
  state.workers.pending_since = JobClock::now();
  return {};
}

void follow_shown_section(AppState& state) {
  if (!state.section_view) {
    if (!state.locked_section && !state.sectionless) state.library.reset();
    return;
  }
  const SectionView& view = *state.section_view;
  const std::string wanted = view.notebook.empty() ? view.path : view.notebook;
  if (!state.library || state.library->path != wanted) {
    if (LibraryHandle open = find_open_library(state, wanted)) {
      // The notebook the section was opened through.
      state.open_library = std::move(open);
      state.library = shown_library_of(*state.open_library, wanted);
    } else if (state.open_library.reset(); state.workers.layout) {
      // A window that lays pages out on jobs holds the notebook open, its engine and watcher running.
      make_current_library(state, view.notebook.empty()
                                      ? std::make_shared<Library>(library_for_path(view.path, state.cache_dir.string()))
                                      : std::make_shared<Library>(
                                            build_mounted_share_library(view.notebook, state.cache_dir.string())));
      start_library(state.open_library);
      if (const std::string* unavailable = unavailable_text(*state.open_library))
        tell_unlisted_notebook(state, wanted, *unavailable);
      state.library = shown_library_of(*state.open_library, wanted);
    } else if (view.notebook.empty()) {
      state.library = loose_section_library(view.path);
    } else {
      auto read = read_notebook_library(view.notebook, state.cache_dir);
      if (!read) {
        tell_unlisted_notebook(state, view.notebook, read.error());
        state.library = ShownLibrary{view.notebook, ShownLibraryKind::NotebookFolder, {}, 0, std::nullopt};
      } else {
        state.library = std::move(*read);
      }
    }
  }
  ShownLibrary& library = *state.library;
  // What was unlocked in the notebook stays so while it was not shown.
  share_open_table(state.open_tables, library);
  if (auto at = section_index(library, library_section_path(library, view.path))) {
    library.current = *at;
    if (library.pending == at) library.pending.reset();
  }
}

}  // namespace quillmere
