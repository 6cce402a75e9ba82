#include "quillmere/app/views/sync/sync_popup.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "quillmere/app/services/action_trace.hpp"
#include "quillmere/app/state/app_state.hpp"
#include "quillmere/app/commands/closing.hpp"
#include "quillmere/app/services/switch_section.hpp"
#include "quillmere/library/display_names.hpp"
#include "quillmere/library/library_place.hpp"
#include "quillmere/library/open_section.hpp"
#include "quillmere/library/smb_location.hpp"
#include "quillmere/app/views/shell/controls.hpp"
#include "quillmere/app/commands/update_reply.hpp"
#include "quillmere/desktop/desktop_services.hpp"
#include "quillmere/desktop/native_dialogs.hpp"

namespace quillmere {

namespace sync_popup_detail {

void trace_request(std::string_view request) { trace_action("sync", {{"request", std::string(request)}}); }

// The file "Show in Files" reveals: the shown section's, for the notebook shown; else the notebook's own
// place. None for what has no file on this computer (a notebook reached over a share it has not mounted).
std::optional<std::string> file_to_show(const AppState& state, bool current) {
  const LibraryHandle open = state.sync.notebook ? find_open_library(state, *state.sync.notebook) : nullptr;
  if (current && state.section_view) {
    const std::string& file = state.section_view->path;
    if (open) return library_local_path(*open, file);
    // Without its notebook held open: the section's own file, unless it lies on a server.
    if (is_server_location(file)) return std::nullopt;
    return file;
  }
  if (open) return library_local_folder(*open);
  if (!state.sync.notebook || is_server_location(*state.sync.notebook)) return std::nullopt;
  return state.sync.notebook;
}

// The open section's pages with conflict copies, once its lists are the ones read for it.
std::vector<SyncPageMark> conflict_marks(const AppState& state) {
  std::vector<SyncPageMark> marks;
  if (!state.section_view || state.page_variants.section != state.section_view->path) return marks;
  for (const onestore::PageConflicts& page : state.page_variants.conflicts)
    marks.push_back({page.page, !page.conflicts.empty()});
  return marks;
}

// The engines whose sections the shown notebook's state is made of: the open notebook's own (a notebook
// on a share) and those handed to the popup.
std::vector<const notebook::Background*> shown_engines(const AppState& state) {
  std::vector<const notebook::Background*> engines;
  if (state.open_library && state.open_library->background &&
      (!state.library || state.open_library->path == state.library->path))
    engines.push_back(&*state.open_library->background);
  for (const notebook::Background& engine : state.sync.engines) engines.push_back(&engine);
  return engines;
}

}  // namespace sync_popup_detail

using namespace sync_popup_detail;

std::expected<SyncState, std::string> sync_observer_state(const notebook::Section& section,
                                                         std::optional<std::uint64_t> pending) {
  auto observed = notebook::sync_observation(section);
  if (!observed) return std::unexpected(notebook::to_string(observed.error()));
  SyncState state;
  if (*observed) state.error = (*observed)->failure;
  if (section.worker) {
    const std::uint64_t checked = section.worker->shared().last_check.load();
    if (checked != 0) state.synced = checked;
  }
  if (pending) {
    state.pending = *pending;
    return state;
  }
  // The count is shown, never acted on: a cache that cannot be read now shows none waiting.
  if (auto queued = notebook::queued_edits(section)) state.pending = queued->size();
  return state;
}

std::vector<std::string> notebook_place(const AppState& state) {
  if (!state.library) return {};
  if (state.open_library && state.open_library->path == state.library->path) return library_place(*state.open_library);
  return place_of_path(state.library->path, nullptr, std::getenv("HOME"));
}

std::vector<SectionSyncEntry> current_sync_entries(const AppState& state) {
  std::vector<notebook::SectionStatus> watched;
  for (const notebook::Background* engine : shown_engines(state)) {
    std::vector<notebook::SectionStatus> more = notebook::watched_status(*engine);
    watched.insert(watched.end(), more.begin(), more.end());
  }
  std::optional<SectionSyncEntry> current;
  if (state.section_view && state.sync.live) {
    const std::string path = state.library ? library_section_path(*state.library, state.section_view->path)
                                           : state.section_view->path;
    current = SectionSyncEntry{path, *state.sync.live};
  }
  return section_sync_states(watched, current);
}

bool sync_states_known(const AppState& state) {
  if (state.sync.offline || !state.section_view || !state.section_view->section) return true;
  const notebook::Section& section = *state.section_view->section;
  if (!section.worker || section.worker->shared().offline.load()) return true;
  // The open section's state is read by the frames.
  if (!state.sync.live) return false;
  return std::ranges::all_of(current_sync_entries(state), [](const SectionSyncEntry& entry) {
    return entry.state.synced.has_value() || entry.state.error.has_value();
  });
}

SyncTiming current_sync_timing(const AppState& state, const SyncState& total) {
  return sync_timing(state.sync.timers, sync_class(total), state.sync.offline, total.synced.has_value(), state.ui.now);
}

// Why signing in to the notebook's server failed while the system's connection was used instead.
std::optional<std::string> sign_in_failure(const AppState& state, std::string_view notebook) {
  const LibraryHandle open = find_open_library(state, notebook);
  return open ? open->share_problem : std::nullopt;
}

std::optional<std::string> unreached_server(const AppState& state, std::string_view notebook) {
  const LibraryHandle open = find_open_library(state, notebook);
  return open ? open->offline : std::nullopt;
}

SyncLook sync_button_look(const AppState& state) {
  const SyncState total = aggregate_sync_states(current_sync_entries(state));
  const bool failed = state.library && sign_in_failure(state, state.library->path).has_value();
  const bool offline = state.sync.offline || (state.library && unreached_server(state, state.library->path));
  return sync_look(total, offline, failed, current_sync_timing(state, total).show_syncing);
}

void apply_sync_requests(AppState& state, const SyncPanelResult& result, bool current) {
  SyncPopupState& sync = state.sync;
  notebook::Section* section = state.section_view ? state.section_view->section.get() : nullptr;
  if (result.offline) {
    trace_request("offline");
    sync.offline = !sync.offline;
    // Sections and engines started from now on take the process's switch; those running take it here.
    set_work_offline(sync.offline);
    if (section) notebook::set_section_flag(*section, sync.offline);
    for (const LibraryHandle& open : state.open_libraries)
      if (open) set_library_offline(*open, sync.offline);
    for (const notebook::Background& engine : sync.engines) notebook::set_background_flag(engine, sync.offline);
  }
  if (result.sync_now) {
    trace_request("sync-now");
    if (current && section) notebook::section_request_wake(*section);
    for (const LibraryHandle& open : state.open_libraries)
      if (open && open->background) notebook::mark_sections_due(*open->background);
    for (const notebook::Background& engine : sync.engines) notebook::mark_sections_due(engine);
  }
  if (result.show_file) {
    trace_request("show-file");
    if (const std::optional<std::string> file = file_to_show(state, current)) show_in_file_manager(*file);
  }
  if (result.sign_in || result.open_page) {
    trace_request(result.sign_in ? "sign-in" : "open-page");
    ui::ui_close_popups(state.ui, sync_status_popup_id());
  }
  // The server's sign-in for the notebook's location.
  if (result.sign_in && state.sync.notebook) state.outcomes.emplace_back(action::ShowServerDialog{*state.sync.notebook});
  // The conflict page asked for, found among the open section's pages in conflict by its key.
  if (result.open_page)
    for (const onestore::PageConflicts& page : state.page_variants.conflicts)
      if (page.page.guid.half(0) == result.open_page->guid[0] && page.page.guid.half(1) == result.open_page->guid[1] &&
          page.page.n == result.open_page->number) {
        state.outcomes.emplace_back(action::GoToPage{page.page});
        break;
      }
  if (result.build_folder) {
    trace_request("build-folder");
    if (const std::optional<ShownRelease> release = shown_release(sync.update)) open_build_folder(*release->version);
  }
  if (result.restart) {
    trace_request("restart");
    sync.restart_requested = true;
    if (state.loop) close_application(&state, *state.loop);
  }
  if (result.release_notes) {
    trace_request("release-notes");
    sync.notes_expanded = !sync.notes_expanded;
  }
  if (result.offline || result.sync_now || result.release_notes) request_redraw(state);
}

std::expected<void, std::string> refresh_live_sync_state(AppState& state) {
  if (!state.section_view || !state.section_view->section) return {};
  SyncPopupState& sync = state.sync;
  auto live = sync_observer_state(*state.section_view->section, sync.live ? sync.live->pending : 0);
  if (!live) return std::unexpected(live.error());
  sync.live = std::move(*live);
  return {};
}

std::expected<void, std::string> build_sync_status_popup(AppState& state) {
  ui::UiContext& ui = state.ui;
  const ui::Id popup = sync_status_popup_id();
  SyncPopupState& sync = state.sync;
  const UpdateStatus update = sync.update;
  if (!state.section_view || !state.section_view->section) {
    if (ui::ui_popup_is_open(ui, popup)) ui::ui_close_popups(ui, popup);
    sync.notebook.reset();
    return {};
  }
  // The button follows the section's state in every frame (refresh_live_sync_state); the queue, a read
  // of the cache, is read only while the popup is open.
  const bool shown_now = ui::ui_popup_is_open(ui, popup);
  if (shown_now) {
    auto live = sync_observer_state(*state.section_view->section, std::nullopt);
    if (!live) return std::unexpected(live.error());
    sync.live = std::move(*live);
  }
  // The timers follow the current notebook, which the button shows, in every frame.
  const SyncState total = aggregate_sync_states(current_sync_entries(state));
  update_sync_timers(sync.timers, sync_class(total), sync.offline, ui.now);
  const SyncTiming timing = current_sync_timing(state, total);
  if (timing.repaint) ui::ui_repaint_after(ui, *timing.repaint);
  if (!shown_now) {
    sync.notebook.reset();
    sync.anchor.reset();
    sync.timers.bar_shown = false;
    return {};
  }
  const std::string shown = state.library ? state.library->path : state.section_view->path;
  if (!sync.notebook) sync.notebook = shown;
  const bool current = *sync.notebook == shown;

  SyncPanelInput input;
  if (current) input.place = notebook_place(state);
  input.entries = current_sync_entries(state);
  if (current && state.library)
    for (const ShownSection& section : state.library->sections) input.section_names.emplace(section.path, section.name);
  input.name = notebook_display_name(state.cache_dir, *sync.notebook);
  input.path = *sync.notebook;
  input.update = update;
  input.unreached = unreached_server(state, *sync.notebook);
  input.offline = sync.offline || input.unreached.has_value();
  input.notes_expanded = sync.notes_expanded;
  input.can_show_file = file_to_show(state, current).has_value();
  input.now = filetime_now();
  input.conflicts = sync_page_titles(conflict_marks(state), state.section_view->pages, current);
  input.sign_in_failure = sign_in_failure(state, *sync.notebook);
  // The timers are the current notebook's; another notebook's panel shows its state as it is.
  if (current) input.timing = timing;

  const ui::Id button = ui::ui_id_with(ui::kRootId, "sync-button");
  if (sync.anchor)
    sync_status_popup(ui, {ui::placement_kind::AtPoint,
                           ui::Rect{sync.anchor->x, sync.anchor->y, sync.anchor->x, sync.anchor->y}});
  else
    sync_status_popup(ui, popup_below(ui, ui::ui_last_rect(ui, button)));
  const SyncPanelResult result = sync_status_panel(ui, input);
  ui::ui_pop(ui);
  sync.timers.bar_shown = sync_panel_busy(input);
  apply_sync_requests(state, result, current);
  return {};
}

}  // namespace quillmere
