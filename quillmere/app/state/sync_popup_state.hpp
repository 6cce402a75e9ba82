// What the window keeps for the sync status popup and the sync button: each section's synchronization
// state and its class, the update checker's status, the timers of the button's look, and the popup's
// own record. How these states are worded, the popup's frame step and its panel live in the sync folders.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "notebook/notebook.hpp"
#include "quillmere/app/state/update_status.hpp"
#include "ui/ui.hpp"

namespace quillmere {

// One section's state: the last completed sync (FILETIME, absent before the first), the last failure
// (absent when the last attempt succeeded) and the changes not yet written to the section file.
struct SyncState {
  std::optional<std::uint64_t> synced;
  std::optional<notebook::IoError> error;
  std::uint64_t pending = 0;
  friend bool operator==(const SyncState&, const SyncState&) = default;
};

// A section's path inside its notebook ('/'-separated, with ".one") and its state.
struct SectionSyncEntry {
  std::string path;
  SyncState state;
  friend bool operator==(const SectionSyncEntry&, const SectionSyncEntry&) = default;
};

// The status classes, valued 0 to 7 as the library fixes them.
using SyncClass = notebook::SyncStatusClass;

// When the notebook began syncing online ("running") and when it stopped syncing ("ended"), each kept
// while its condition holds; and whether the progress bar was laid out in the last frame.
struct SyncTimers {
  std::optional<ui::Instant> running;
  std::optional<ui::Instant> ended;
  bool bar_shown = false;
};

struct SyncPopupState {
  // The notebook the popup was opened for (its location), held only while the popup is open.
  std::optional<std::string> notebook;
  // "Work offline": one flag for the whole process, handed to every section and engine.
  bool offline = false;
  bool notes_expanded = false;     // the release notes list is open
  bool restart_requested = false;  // set by "Restart to Update": the staged update goes in at exit
  // The update checker's status; `Idle` until a checker runs.
  UpdateStatus update;
  // The open section's state as its worker last reported it.
  std::optional<SyncState> live;
  // The open notebooks' background engines (none is started yet: every notebook syncs through its open
  // section's worker).
  std::vector<notebook::Background> engines;
  // Where a navigation menu's status row opened the popup (window points); none: below the sync button.
  std::optional<ui::Point> anchor;
  // When the shown notebook began and stopped syncing, for the button's and the panel's look.
  SyncTimers timers;
};

}  // namespace quillmere
