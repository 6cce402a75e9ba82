// An open section: its cache (with the cache's owner thread) and its synchronization worker, opened
// together by one of three routes, and the handle through which the application reaches both.
//
// Routes: a section of a notebook in a local folder (`open_notebook_section`); a section of a notebook on
// a share (the caller names the cache file, then `open_section_cache` and `resume_smb`); a section file
// that belongs to no open notebook (`open_standalone_section`).
//
// What stays true:
// - A section's cache is named by its document identity (the GUID of the root object space) and lies in
//   its replica folder. A notebook section whose listing records that identity and whose cache is there
//   opens without reading its file.
// - A notebook section's file resolves (links, "." and "..") to a path inside the notebook's canonical
//   folder, compared component by component; anything else is refused before it is read.
// - Opening leaves no half-built section: what was made before a failure is dropped, except a cache file
//   already created, which the next attempt reuses.
// - A cache found in a legacy place or another replica folder is taken over only when it is a cache
//   file, and only by `move_cache_files`, which never replaces one; anything else there is left alone.
// - Every call of the handle goes to the cache's owner thread through its requesting functions, or to
//   the worker through its shared record; the handle keeps no state of its own beyond what it holds.
// - A section dropped without being closed stops and joins its worker, then its cache's owner thread,
//   before the drop returns: no thread of it outlives it, and its cache is free for the next opener.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "notebook/cache/schema.hpp"
#include "notebook/commands/notebook.hpp"
#include "notebook/errors/notebook_error.hpp"
#include "notebook/owner/owner.hpp"
#include "notebook/worker/handle.hpp"
#include "notebook/worker/hooks.hpp"
#include "notebook/worker/register.hpp"
#include "notebook/worker/server.hpp"

namespace notebook {

inline constexpr const char* kShareSectionRoute = "Sections on a share open through resume_smb";
// The longest section file read from a share.
inline constexpr std::uint64_t kShareSectionLimit = 268435456;
// The caller of an opening route tries again this often, for this long, while it fails in passing.
inline constexpr std::chrono::milliseconds kOpenRetryInterval{50};
inline constexpr std::chrono::seconds kOpenRetryLimit{30};

struct Section {
  SectionEventSender events;
  // The canonical path of the section file; on a share, the file's path in the share.
  std::string location;
  // Its last holder stops the cache's owner thread and joins it.
  std::shared_ptr<SectionCache> cache;
  std::shared_ptr<const SectionNotifier> notifier;
  std::shared_ptr<SyncObserver> observer;
  SectionEventReceiver events_rx;
  // Set by the notebook's background engine while it leaves this section to its worker; dropping it
  // hands the section's checking back to the engine.
  std::shared_ptr<void> background_guard;
  // Empty once the worker is stopped. Declared last, so that a section dropped with its worker running
  // stops and joins the worker first, before the engine takes the section back.
  std::optional<SyncWorkerHandle> worker;
};

// The section `name` of a notebook in a local folder. Failures: NotFound for a name the notebook lacks;
// Unsupported kShareSectionRoute on a share; PermissionDenied for a file that resolves outside the
// notebook's folder; Document for a file that does not parse; the cache's and the worker's own. Every
// route's worker decides by the clock `now`.
NotebookResult<Section> open_notebook_section(const Notebook& notebook, std::string_view name,
                                              std::optional<SectionKey> key,
                                              std::shared_ptr<const SectionNotifier> notifier,
                                              SteadyNow now = &WorkerShared::Clock::now);

// The database is busy or locked: another connection holds the cache.
bool is_busy(const NotebookError& error);
// A busy cache (another opener or the background engine holds it), a cache another opener has just
// created, or a section file a teammate is writing (its lock held, a read torn by the write: WouldBlock;
// the file replaced under its path: ResourceBusy): trying the route again later may succeed.
bool passing_open_failure(const NotebookError& error);
// The caller's form of an opening route: tried again every 50 ms while it fails in passing, until 30 s
// have gone since the first attempt.
template <class Route>
auto retry_opening(Route&& route) -> decltype(route()) {
  const auto give_up = std::chrono::steady_clock::now() + kOpenRetryLimit;
  for (;;) {
    auto result = route();
    if (result || !passing_open_failure(result.error()) || std::chrono::steady_clock::now() >= give_up) return result;
    std::this_thread::sleep_for(kOpenRetryInterval);
  }
}

// The cache at `path` (whose folder the caller made), created from the file read from the share when it
// is not there yet.
NotebookResult<SectionCache> open_section_cache(const std::string& path, std::optional<SectionKey> key,
                                                std::shared_ptr<const ServerShare> server, std::string_view location);
// The section of a share over its opened cache, its worker publishing to `location` on the share.
NotebookResult<Section> resume_smb(std::string location, SectionCache cache, std::uint64_t limit,
                                   std::shared_ptr<const ServerShare> server,
                                   std::shared_ptr<const SectionNotifier> notifier,
                                   SteadyNow now = &WorkerShared::Clock::now);

// A section file of no open notebook; its cache lies in the replica folder of its canonical path, taken
// over from a legacy place or another replica folder when it is not there yet.
NotebookResult<Section> open_standalone_section(std::string_view path, std::string_view cache_root,
                                                std::optional<SectionKey> key,
                                                std::shared_ptr<const SectionNotifier> notifier,
                                                SteadyNow now = &WorkerShared::Clock::now);

// The section over its opened cache, its worker publishing to the local file `target`.
NotebookResult<Section> resume_local_section(std::string location, SectionCache cache, std::string target,
                                             std::shared_ptr<const SectionNotifier> notifier,
                                             SteadyNow now = &WorkerShared::Clock::now);

// Closing: the worker taken out of the section, stopped and joined; its result, none without a worker.
std::optional<NotebookResult<void>> take_section_result(Section& section);
// "Work offline" handed to the worker, which is woken; nothing without a worker.
void set_section_flag(Section& section, bool offline);
// A pass now, also while offline; nothing without a worker.
void section_request_wake(Section& section);

// What the section's owner thread answers.
NotebookResult<std::vector<onestore::PageListEntry>> list_section_pages(const Section& section);
NotebookResult<onestore::Page> load_page(const Section& section, const onestore::ExGuid& page);
// The same with the time the page last changed, edits not yet in the file included.
NotebookResult<onestore::DatedPage> load_dated_page(const Section& section, const onestore::ExGuid& page);
NotebookResult<onestore::Page> load_page_version(const Section& section, const onestore::ExGuid& page,
                                                 const onestore::ExGuid& version);
NotebookResult<std::vector<onestore::PageVersions>> page_versions(const Section& section);
NotebookResult<std::vector<onestore::PageConflicts>> section_metadata(const Section& section);
// The edit queued for publication: its id once it is written. A window's edit names the page it was
// made against, so that its positions follow what reached the section since (owner/shown.hpp).
NotebookResult<std::int64_t> submit_edit(const Section& section, std::string_view author, onestore::Edit edit,
                                         std::optional<ShownPage> shown = std::nullopt);
// The same without waiting: the answer is taken from the handle later; `answered` is called on the
// section's thread once it is there (owner.hpp, PostedEdit).
NotebookResult<PostedEdit> post_edit(const Section& section, std::string_view author, onestore::Edit edit,
                                     std::optional<ShownPage> shown, std::function<void()> answered);
// Edits made here, stamped with the process's next edit time and queued like any other: the pages
// removed, stored versions of pages deleted (one operation a page), a page put back to a version.
NotebookResult<std::int64_t> delete_pages(const Section& section, std::vector<onestore::ExGuid> pages);
struct PageVersionList {
  onestore::ExGuid page;
  std::vector<onestore::ExGuid> versions;
};
NotebookResult<std::int64_t> delete_page_versions(const Section& section, std::vector<PageVersionList> pages);
NotebookResult<std::int64_t> restore_page_version(const Section& section, const onestore::ExGuid& page,
                                                  const onestore::ExGuid& version, std::string_view author);
// Read from the cache directly, under its connection lock.
NotebookResult<std::vector<QueuedEdit>> queued_edits(const Section& section);
NotebookResult<onestore::StoreHeader> base_header(const Section& section);
// The worker's latest observation; none before its first pass.
NotebookResult<std::optional<SyncObservation>> sync_observation(const Section& section);

}  // namespace notebook
