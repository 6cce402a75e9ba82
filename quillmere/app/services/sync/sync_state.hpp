// A notebook's synchronization state as the sync button, the sync status panel and the notebook's menu
// word it: each section's state, the one state they fold into, its class (the notebook library's
// classification of the failure) and the texts of each class. Everything here is a function of its
// arguments; the current time comes in as a FILETIME.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "notebook/notebook.hpp"
#include "quillmere/app/state/sync_popup_state.hpp"
#include "quillmere/app/services/undo/filetime.hpp"

namespace quillmere {

// The class a section's state falls in.
SyncClass sync_class(const SyncState& state);

// The state a background engine recorded for a section, in the panel's terms.
SyncState sync_state_of(const notebook::SyncStatus& status);

// The per-section states of a notebook: the engine's (`watched`, in its order) with the live state of the
// open section (`current`, its path and state) in place of its entry or, when it has none, first; then
// every section in the recycle bin that has no error left out.
std::vector<SectionSyncEntry> section_sync_states(std::span<const notebook::SectionStatus> watched,
                                                  const std::optional<SectionSyncEntry>& current);

// One state for the whole notebook: the error of the greatest class (the later entry on a tie), the
// oldest sync time when every entry has one, the sum of the pending changes.
SyncState aggregate_sync_states(std::span<const SectionSyncEntry> entries);

// "just now", "{} min ago", "at {}" or "{} at {}" for a sync at `at` seen at `now` (both FILETIMEs).
std::string relative_sync_time(std::uint64_t at, std::uint64_t now);

// "1 change" or "{} changes".
std::string change_count_text(std::uint64_t pending);
// The class's headline: "Up to date", "Syncing…", "Waiting for connection", …
std::string_view sync_headline(SyncClass cls);
// The class's advice; `place` names where the notebook lives. None for the classes without advice.
std::optional<std::string> sync_advice(SyncClass cls, std::string_view place, std::uint64_t pending);
// The status text of a section's row in the panel.
std::string section_row_text(SyncClass cls, std::uint64_t pending, bool offline);
// A section path as a row names it: its folders, " › " between them, then the name its tab shows
// (`name`, the notebook's listed name, when there is one).
std::string section_row_name(std::string_view path, const std::optional<std::string>& name = std::nullopt);

// The panel's summary lines under the listed sections: how many others are up to date and how many wait
// for a connection. `notebook` is the notebook's class; `listed` the rows shown.
std::vector<std::string> sync_summary_lines(std::span<const SectionSyncEntry> entries, SyncClass notebook,
                                            std::size_t listed);
// Whether an entry gets a row in the panel: it is not up to date, and, while the whole notebook waits for
// a connection, it is not one that only waits for it with nothing pending.
bool needs_attention(const SyncState& entry, SyncClass notebook);
// The entries that get a row, in their order.
std::vector<SectionSyncEntry> sync_status_rows(std::span<const SectionSyncEntry> entries, SyncClass notebook);

// The one-line summary of the notebook's menu.
std::string sync_summary_line(std::span<const SectionSyncEntry> entries, bool offline, std::uint64_t now);

}  // namespace quillmere
