// The sync status popup of the main window: what the application keeps for it, the frame step that
// gathers what the panel shows and applies what the user asked in it, and the sync button's look.
//
// Requests are applied after the panel is declared, in a fixed order: the offline switch, Sync Now,
// Show in Files, the two closing requests (Sign In…, Open Page), Build Folder, Restart to Update, the
// release notes line. Each applied request is traced as "Action sync request=…".
#pragma once

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "notebook/notebook.hpp"
#include "quillmere/app/services/library/library.hpp"
#include "quillmere/app/state/sync_popup_state.hpp"
#include "quillmere/app/views/sync/sync_panel.hpp"
#include "quillmere/app/services/update/update.hpp"

namespace quillmere {

struct AppState;

// The open section's state: the worker's last failure, its last completed check and, when `pending` is
// given, the edits still queued (read from the cache; without it, the count given is kept). Fails with
// the observer's failure in words.
[[nodiscard]] std::expected<SyncState, std::string> sync_observer_state(const notebook::Section& section,
                                                                      std::optional<std::uint64_t> pending);

// Where the shown notebook lives, in words, outermost first (`library_place`).
std::vector<std::string> notebook_place(const AppState& state);

// The notebook's per-section states as the button and the panel show them.
std::vector<SectionSyncEntry> current_sync_entries(const AppState& state);

// Whether every section of the shown notebook has been looked at once: each has a sync time or a
// failure. Snapshots wait for it, so that they show the state the notebook keeps rather than the first
// moments of its syncing. True without a shown section, while offline (nothing is looked at then) and
// for a section that has no worker (nothing looks at it).
bool sync_states_known(const AppState& state);

// The timing of the shown notebook's look for its aggregate state `total`, by the popup's timers.
SyncTiming current_sync_timing(const AppState& state, const SyncState& total);
// Why the notebook shows what this computer kept of it (its server away or not signed in to); none
// for a notebook opened over its server, or not on one.
std::optional<std::string> unreached_server(const AppState& state, std::string_view notebook);
// The button's look for this frame.
SyncLook sync_button_look(const AppState& state);

// The open section's state as its worker last reported it, read before the window's body is declared so
// that the sync button and the panel of one frame show the same state; the queue keeps its last count
// (the popup's step reads it while the popup is open). A failure of the observer ends the frame's build.
[[nodiscard]] std::expected<void, std::string> refresh_live_sync_state(AppState& state);
// The frame step, at its place among the dialogs; a failure of the observer ends the frame's build.
[[nodiscard]] std::expected<void, std::string> build_sync_status_popup(AppState& state);

// What the step does with the panel's answer, in order; `current` tells that the panel shows the current
// notebook.
void apply_sync_requests(AppState& state, const SyncPanelResult& result, bool current);

}  // namespace quillmere
