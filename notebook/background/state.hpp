// What a notebook's background engine knows of its sections, and the decisions made from it: which step
// the background thread takes next, how a folder listing changes each section's schedule, what a
// section's status is for the sync status panel. Everything here is called with the engine's state
// locked and takes the current time from its caller, so the schedule can be driven by any clock.
//
// What stays true:
// - Sections stay in the order the application supplied them; ties between equally due sections go to
//   the first in that order.
// - `trusted` is set only by a full listing that showed the file with the size and modification time it
//   had before; anything that could have changed the file clears it.
// - Sections made due together by one listing are spread 100 ms apart, so a listing never causes a
//   burst of reads.
// - A section whose worker is alive is never visited: its worker is woken instead.
// - `generation` only grows.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "notebook/commands/notebook.hpp"
#include "notebook/errors/error.hpp"
#include "notebook/errors/notebook_error.hpp"
#include "notebook/local/folder_listing.hpp"
#include "notebook/owner/signal.hpp"
#include "notebook/sync/background_step.hpp"

namespace notebook {

using BackgroundClock = std::chrono::steady_clock;

// Re-arm interval of a section while the notebook folder is not watched, and while it is.
inline constexpr std::chrono::seconds kFastCadence{15};
inline constexpr std::chrono::seconds kSlowCadence{3600};
// Earliest next check after a failed step or listing.
inline constexpr std::chrono::seconds kFailureBackoff{31};
// How soon a change notice makes its section or folder due.
inline constexpr std::chrono::seconds kNoticeDelay{1};
// Spacing of sections made due together.
inline constexpr std::chrono::milliseconds kStagger{100};
// Entries per listed folder; more fail that folder.
inline constexpr std::size_t kBackgroundListingLimit = 100000;

struct SyncStatus {
  bool present = false;            // a step has succeeded
  std::uint64_t succeeded_at = 0;  // FILETIME of the last successful step
  std::optional<IoError> error;    // the last failure, until a step succeeds
  std::uint64_t figure = 0;        // queued edits the cache held after the last successful step
  friend bool operator==(const SyncStatus&, const SyncStatus&) = default;
};

struct WatchedSection {
  std::optional<SectionSnapshot> snapshot;  // as last seen by a step
  bool listed = false;                      // the last listing held the file
  std::uint64_t listed_size = 0;
  std::uint64_t listed_modified = 0;
  SyncStatus status;
  std::string name;  // relative to the notebook root, "/" between folders
  std::optional<std::string> cache_path;
  std::optional<std::vector<std::uint8_t>> prefetched_image;  // handed to the next step once
  BackgroundClock::time_point next_check{};
  std::weak_ptr<WorkerShared> worker;  // the open section's worker; expired when it has none
  bool trusted = false;                // `snapshot` still matches the listing: read no header
  bool notified = false;               // a change notice named it since the folders were collected
};

struct BackgroundState {
  std::vector<WatchedSection> sections;
  std::vector<std::string> changed;  // names of sections a step found changed; the application takes them
  std::optional<BackgroundClock::time_point> refresh_at;
  std::set<std::string> refresh_folders;  // named by change notices; "" is the root
  std::uint64_t generation = 0;           // folder-listing attempts
  bool reset = false;                     // drop all knowledge and make every section due
  bool watched = false;                   // the notebook folder is under change watching
  bool clean_at_stop = false;             // discard idle caches when the thread ends
};

namespace background_step {
struct Wait {
  std::optional<BackgroundClock::duration> timeout;  // none: until a wake-up
  friend bool operator==(const Wait&, const Wait&) = default;
};
struct List {
  std::uint64_t generation = 0;
  friend bool operator==(const List&, const List&) = default;
};
struct Refresh {
  std::set<std::string> folders;
  friend bool operator==(const Refresh&, const Refresh&) = default;
};
struct Visit {
  std::string name;
  std::optional<std::string> cache_path;
  std::optional<std::vector<std::uint8_t>> prefetched_image;
  std::optional<SectionSnapshot> snapshot;
  bool trusted = false;
  friend bool operator==(const Visit&, const Visit&) = default;
};
}  // namespace background_step
using BackgroundStep =
    std::variant<background_step::Wait, background_step::List, background_step::Refresh, background_step::Visit>;

// How a listing was made: a full listing of a local folder, a full listing of a network folder or a
// share, or a listing of the folders change notices named.
enum class ListingMode : std::uint8_t { Local = 0, Remote = 1, Notified = 2 };

// Each listed folder's entries, by folder ("" the root).
using FolderListings = std::map<std::string, std::vector<FolderEntry>>;

// Lists one folder below the watched root, failing with FileTooLarge past `maximum` entries.
using FolderLister =
    std::function<IoResult<std::vector<FolderEntry>>(std::string_view folder, std::size_t maximum)>;
// Every folder listed with at most kBackgroundListingLimit entries. A folder that cannot be listed, or
// holds more, gets an empty listing: its sections then match no entry and are looked at on their own.
[[nodiscard]] FolderListings list_watched_folders(const std::set<std::string>& folders, const FolderLister& list);

// How long a checked section rests: the slow cadence while the folder is watched, else the fast one.
BackgroundClock::duration cadence(const BackgroundState& state);

// The next step. The earliest `next_check` wins (ties: list order). When `refresh_at` is due and no
// section is due before it: Refresh with the folders of the sections under `refresh_folders` (both
// cleared), or List without a listing. Otherwise, while the earliest section is due: a live worker is
// woken and the section re-armed by the cadence, and the pass looks again; a section without one is
// Visit (its prefetched image taken out), or List without a listing. Nothing due: Wait until the earlier
// of the earliest `next_check` and `refresh_at`, without deadline when there is neither.
BackgroundStep background_pass(BackgroundState& state, BackgroundClock::time_point now, bool listing_held);

// The sections' parent folders ("" the root), every `notified` cleared.
std::set<std::string> collect_section_folders(BackgroundState& state);
// A section name's parent folder: "" for one in the root.
std::string_view section_folder(std::string_view name);

// Matches each section whose folder is in `listings` to its folder's entry by name (ASCII case
// ignored) and re-schedules it as the listing says; sections of other folders are left alone.
void refresh_section_entries(BackgroundState& state, const FolderListings& listings, ListingMode mode,
                             BackgroundClock::time_point now);

// Stores `watched` and copies it into the slow-poll flag of every live section worker, waking each.
void set_folder_watched(BackgroundState& state, bool watched);

// The failure stored on the section's status (Remote and RemoteIo keep their I/O kind and text; any other
// failure is Other with its display text), and the figure when one is given. True when the stored
// figure or the stored error's kind changed.
bool record_section_error(WatchedSection& section, const NotebookError& error, std::optional<std::uint64_t> figure);

// What a step's change of a status is judged by: presence, the kind of the error (kNoErrorKind without
// one) and the figure.
inline constexpr std::uint8_t kNoErrorKind = 255;
struct ErrorSummary {
  bool present = false;
  std::uint8_t error_kind = kNoErrorKind;
  std::uint64_t figure = 0;
  friend bool operator==(const ErrorSummary&, const ErrorSummary&) = default;
};
ErrorSummary error_summary(const SyncStatus& status);

// The sync status panel's classes; the values are fixed.
enum class SyncStatusClass : std::uint8_t {
  UpToDate = 0,
  Syncing = 1,
  WaitingForDevice = 2,
  WaitingForConnection = 3,
  CannotSave = 4,
  Protected = 5,
  CannotRead = 6,
  UnableToSync = 7,
};
SyncStatusClass error_status(const SyncStatus& status);
// "Up to date", "Syncing…", ...
std::string_view sync_status_label(SyncStatusClass status);

// A Remote or RemoteIo failure whose I/O kind is ConnectionReset, ConnectionAborted, NotConnected,
// BrokenPipe or TimedOut: the connection is worth making again.
bool is_transient_error(const NotebookError& error);

// A cache that opens and holds no queued edits is removed with its "-wal" and "-shm" files, under the
// cache's lock from the count of its edits to the last removal (remove_idle_cache); anything else is left
// as it is.
void discard_idle_cache(const std::string& cache_path);

// The state changes behind the engine's operations, with the lock held.
// The new list: a section already watched under the same name keeps its state but takes the item's
// cache path and prefetched image; a new one starts with the item's data, due at now + k × 100 ms (k
// counting new sections from 0).
void replace_sections(BackgroundState& state, std::vector<WatchListItem> items, BackgroundClock::time_point now);
// Every section due now, none trusted.
void mark_all_due(BackgroundState& state, BackgroundClock::time_point now);
// Change notices: each path (leading and trailing "/" removed) that names a section (ASCII case ignored)
// makes it due within 1 s and notified; one that names a folder holding sections ("" the whole
// notebook) is queued for re-listing within 1 s; anything else is ignored.
void note_changed_paths(BackgroundState& state, const std::vector<std::string>& paths,
                        BackgroundClock::time_point now);

}  // namespace notebook
