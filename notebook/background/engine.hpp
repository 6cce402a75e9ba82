// The background engine of an open notebook: one "onestore-background" thread that keeps every section
// in step with its file while the user works elsewhere. It lists the notebook's folders, wakes the
// workers of open sections on its cadence, runs the background step itself for sections that are not
// open, records each section's status for the sync status panel, and tells the application through the
// process-wide notifier that something changed. On a share it also follows the server's change notices.
//
// What stays true:
// - The thread never holds the state lock across file or network access, a step, a wait or the
//   notifier; under it, it only wakes section workers.
// - No failure of a step ends the thread: failures become the sections' statuses with a 31 s back-off,
//   and a transient one also makes the thread list (and on a share connect and watch) again.
// - A change watcher holds the engine weakly and is tagged with the listing's generation: a watcher from
//   an older listing can never reset the engine.
// - Every operation takes the lock briefly and then wakes the thread; wake-ups collapse into one.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "notebook/background/state.hpp"
#include "notebook/commands/notebook.hpp"
#include "notebook/errors/notebook_error.hpp"
#include "notebook/owner/poison.hpp"
#include "notebook/owner/signal.hpp"
#include "notebook/session/session.hpp"
#include "notebook/worker/server.hpp"

namespace notebook {

inline constexpr const char* kBackgroundThreadName = "onestore-background";
inline constexpr const char* kShareBackgroundRoute = "Sections on a share sync through start_share_background";

struct BackgroundShared {
  // The thread's wake-up channel, its stop, offline and wake_requested flags, and its clock (`now`),
  // which every decision of the thread and every operation reads.
  std::shared_ptr<WorkerShared> signals;
  Poisonable<BackgroundState> state;
};

// The handle the application keeps; copies share the engine.
struct Background {
  std::shared_ptr<BackgroundShared> shared;
};

// The engine of a notebook in a local folder. `watched`: the application's file watcher covers the
// folder; `remote_storage`: the folder lies on a network file system. A notebook on a share is
// refused: Unsupported kShareBackgroundRoute.
NotebookResult<Background> start_local_background(const Notebook& notebook, bool watched, bool remote_storage,
                                                  SteadyNow now = &BackgroundClock::now);
// The engine of a notebook in `folder` on a server's share ("\" read as "/"), reading sections of at
// most `limit` bytes.
NotebookResult<Background> start_share_background(std::string_view folder, std::uint64_t limit,
                                                  std::shared_ptr<const ServerShare> server,
                                                  SteadyNow now = &BackgroundClock::now);

// Ends the thread after it discards idle caches (a local folder's; a share's are kept for opening the
// notebook while its server is away); returns at once.
void stop_background(const Background& background);
// "Work offline": no passes and no listings until it is cleared or a pass is asked for.
void set_background_flag(const Background& background, bool offline);
// Every section due now, also while offline.
void mark_sections_due(const Background& background);
// The sections to watch, as the notebook lists them.
void replace_watched_sections(const Background& background, std::vector<WatchListItem> sections);
// The names of sections a step found changed since the last call.
std::vector<std::string> take_changed_sections(const Background& background);

// One section's status for the sync status panel.
struct SectionStatus {
  std::string name;
  SyncStatus status;
  friend bool operator==(const SectionStatus&, const SectionStatus&) = default;
};
// In watch order; empty when the state is poisoned. A section left to its open section's worker is
// synced by that worker alone: its last completed check, when later than the engine's last successful
// step and no failure is recorded, stands as the section's last success.
std::vector<SectionStatus> watched_status(const Background& background);

// Links an open section's worker to its entry, so the engine wakes the worker instead of visiting the
// section. The section keeps a guard that, when the section goes away, hands its checking back to the
// engine at once.
void attach_section(const Background& background, std::string_view name, Section& section);

// From a change watcher. Both do nothing when the engine is gone.
void notify_changed_paths(const std::weak_ptr<BackgroundShared>& background, const std::vector<std::string>& paths);
// Resets the engine when `generation` is its current one; wakes it either way.
void watcher_failed(const std::weak_ptr<BackgroundShared>& background, std::uint64_t generation);

// The process-wide notifier, set once; later callables are dropped.
void set_background_notifier(std::function<void()> notifier);

}  // namespace notebook
