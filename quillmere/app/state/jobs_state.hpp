// What the window holds of its worker jobs and its prefetch thread: the job channel and the results that
// travel on it, the handles every job gets a clone of (the wake, the layout slot, the prefetch cache),
// the page switch waiting to be shown, and the prefetch thread's requests and handle. Building the jobs,
// draining the channel, the cache's functions and the prefetch thread itself live with the jobs.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "canvas/canvas.hpp"
#include "notebook/notebook.hpp"
#include "onestore/onestore.hpp"
#include "quillmere/app/state/section_view.hpp"
#include "quillmere/library/open_section.hpp"

namespace quillmere {

using JobClock = std::chrono::steady_clock;
using JobInstant = JobClock::time_point;

// --- Shared handles ---

// Wakes the event loop. Clones share one callback; `wake` consumes the handle, `wake_by_ref` keeps it,
// `release` gives it up without waking and tells its release callback (a thread that ends says so).
// A default handle wakes nothing.
class WakeHandle {
 public:
  WakeHandle() = default;
  explicit WakeHandle(std::function<void()> wake, std::function<void()> release = {});
  WakeHandle clone() const { return *this; }
  void wake() &&;
  void wake_by_ref() const;
  void release() &&;

 private:
  std::shared_ptr<const std::function<void()>> wake_;
  std::shared_ptr<const std::function<void()>> release_;
};

// The layout context pages are laid out in. Holding the handle's lock is what allows laying out.
struct LayoutSlot {
  std::shared_ptr<canvas::CanvasFonts> fonts;
  const canvas::InlineContent* inline_content = nullptr;
};
using LayoutHandle = std::shared_ptr<notebook::Poisonable<LayoutSlot>>;

// --- The prefetch cache ---

// A prepared page: its section key and page. Every entry has a page; only requests lack one.
struct CacheKey {
  std::string section;
  std::optional<onestore::ExGuid> page;
  friend bool operator==(const CacheKey&, const CacheKey&) = default;
};
struct CacheEntry {
  CacheKey key;
  std::optional<canvas::PageEditor> editor;  // the laid-out page, none for pictures alone
  canvas::PagePictures pictures;
  std::uint64_t spare = 0;
  // The stored page `editor` was laid out from: a switch reuses the editor only for the same page.
  std::optional<onestore::Page> stored;
  // Every picture of the page's visible part is decoded; not asked for again.
  bool pictures_ready = false;
};
// Most recently inserted first; at most `limit` entries and kPictureBudget (prefetch.hpp) of pictures.
struct PrefetchCache {
  std::deque<CacheEntry> entries;
  std::size_t limit = 32;
};
using PrefetchCacheHandle = std::shared_ptr<notebook::Poisonable<PrefetchCache>>;
PrefetchCacheHandle make_prefetch_cache();

// How a switch's page was made ready.
enum class PageSource : std::uint64_t {
  LaidOut = 0,         // read, laid out, pictures read
  CachedPictures = 1,  // laid out, the cache's decoded pictures reused
  CachedPage = 2,      // the cache's laid-out page and pictures, no layout
};

// --- Results ---

// A laid-out page and what the window does around it.
namespace switch_target {
// The loaded section becomes the open one and shows the page.
struct Section {
  std::unique_ptr<LoadedSection> section;
};
// The same; then the window starts renaming the section.
struct NewSection {
  std::unique_ptr<LoadedSection> section;
};
// The open section stays; the page changes.
struct Page {
  onestore::ExGuid page;
};
// The open section stays and shows a stored version of the page.
struct PageVersion {
  onestore::ExGuid page;
  onestore::ExGuid version;
};
}  // namespace switch_target
using SwitchTarget =
    std::variant<switch_target::Section, switch_target::NewSection, switch_target::Page, switch_target::PageVersion>;

struct PageSwitch {
  canvas::OpenedPage page;
  PageSource source = PageSource::LaidOut;
  SwitchTarget target;
  JobInstant laid_out_at;
  JobInstant started_at;
};

// The title of a failed job's message, unless its head names another.
inline constexpr std::string_view kJobFailedTitle = "Couldn't open";

namespace job_outcome {
// The window takes up the library, and the section when a path is given.
struct Library {
  LibraryHandle library;
  std::optional<std::string> section;
};
struct Opened {
  std::unique_ptr<PageSwitch> page_switch;
};
struct Failed {
  std::string text;
  std::string title = std::string(kJobFailedTitle);  // of the message the window shows
};
}  // namespace job_outcome
using JobOutcome = std::variant<job_outcome::Library, job_outcome::Opened, job_outcome::Failed>;

struct JobResult {
  std::uint64_t job = 0;
  JobOutcome outcome;
};

using JobSender = notebook::FifoSender<JobResult>;
using JobReceiver = notebook::FifoReceiver<JobResult>;

// --- The prefetch thread's requests ---

// Reads the stored page from the section's owner thread.
using PageLoader = std::move_only_function<std::expected<onestore::Page, std::string>()>;

namespace prefetch_request {
// A page of the open section.
struct Page {
  std::string section;  // its section key
  onestore::ExGuid page;
  PageLoader loader;
};
// The remembered or first page of another section of the open library.
struct Section {
  std::string section_path;
  std::optional<onestore::ExGuid> page;
  LibraryHandle library;
  SectionEvents events;
};
}  // namespace prefetch_request
using PrefetchRequest = std::variant<prefetch_request::Page, prefetch_request::Section>;

using PrefetchSender = notebook::FifoSender<PrefetchRequest>;
using PrefetchReceiver = notebook::FifoReceiver<PrefetchRequest>;

// The targets sent to the prefetch thread, most recent first: a target still queued is not sent again.
struct PrefetchQueue {
  std::deque<CacheKey> jobs;
  std::size_t limit = 32;
};

// What the window keeps of its prefetch thread.
struct PrefetchHandle {
  PrefetchSender requests;
  PrefetchQueue queue;
  PrefetchCacheHandle cache;
  std::optional<CacheKey> around;  // the shown page whose neighbours were asked for last
};

// --- The window's record ---

// Section key → the page last shown in that section.
using LastPages = std::map<std::string, onestore::ExGuid, std::less<>>;

// What a location job was started for: the notebook folder or section file, and the section asked for.
struct LocationOpening {
  std::uint64_t job = 0;
  std::string location;
  std::optional<std::string> section;
};

struct WorkerState {
  WorkerState();

  std::uint64_t job_counter = 0;
  JobSender results;
  JobReceiver receiver;
  WakeHandle wake;
  LayoutHandle layout;
  PrefetchCacheHandle cache = make_prefetch_cache();
  // The key of the loaded section the window shows, none while it shows none.
  std::optional<std::string> shown_key;
  LastPages last_pages;

  // The laid-out page waiting to be shown, and since when a switch has been pending.
  std::unique_ptr<PageSwitch> pending_switch;
  std::optional<JobInstant> pending_since;
  // The location the last location job opens: under way while its job is the newest and unsettled.
  std::optional<LocationOpening> opening;
  // The newest library result, waiting for the window to take it up.
  std::optional<job_outcome::Library> pending_library;
  // The window's prefetch thread, started with its first frame; how the page shown last was made ready.
  std::optional<PrefetchHandle> prefetch;
  PageSource shown_source = PageSource::LaidOut;
  // When the command of the switch just shown ran, until a frame of its page is presented (the profile
  // line "switch presented").
  std::optional<JobInstant> shown_switch_started;
  // The jobs built and not yet ended.
  std::shared_ptr<std::atomic<int>> running = std::make_shared<std::atomic<int>>(0);

 private:
  explicit WorkerState(std::pair<JobSender, JobReceiver> channel);
};

}  // namespace quillmere
