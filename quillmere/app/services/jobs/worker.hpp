// Long commands that end by showing a section or page not in memory yet run on a one-shot worker thread
// each. A job is built on the UI thread from clones of the state's shared handles (`new_worker_job`),
// does the slow part on its own thread and posts exactly one `JobResult` on the job channel, then wakes
// the event loop. The UI thread drains the channel at the start of every frame (drain.hpp) and applies a
// page or library result only when its number is the job counter's value, so of two clicks only the
// second target is shown. Superseded jobs are never cancelled: they finish and their result is dropped.
//
// What stays true:
// - A job posts before it wakes, so the frame the wake causes finds the result.
// - Lock order: a thread that lays out takes the layout handle's mutex first and the prefetch cache's
//   only inside it, briefly; nothing takes them the other way round.
// - A poisoned layout mutex (a holder unwound through it) fails every later layout with
//   "Page layout failed"; a poisoned cache mutex is a cache miss.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <variant>

#include "canvas/canvas.hpp"
#include "notebook/notebook.hpp"
#include "onestore/onestore.hpp"
#include "quillmere/app/state/section_view.hpp"
#include "quillmere/app/state/jobs_state.hpp"
#include "quillmere/app/state/user_event.hpp"

namespace quillmere {

// --- Starting threads ---

// Jobs start on `spawn_detached` (quillmere/library), counted so that the program lets them end.

// --- Shared handles ---

// Posts a repaint through `proxy`; a loop that has ended is not woken, and no one is told.
WakeHandle proxy_wake(EventProxy proxy);
// The handle the picture thread wakes the window by when a picture it decoded is ready to be drawn.
canvas::WakeHandle picture_wake(const WakeHandle& wake);

// A job's wait for the layout lock, held while it waits. The UI thread takes the lock back as soon as it
// has waited for events, which with frames coming one after another is at once: it lets waiting jobs in
// first (`let_layout_waiters_in`), or they would wait as long as the frames keep coming.
struct LayoutTurn {
  LayoutTurn();
  ~LayoutTurn();
  LayoutTurn(const LayoutTurn&) = delete;
  LayoutTurn& operator=(const LayoutTurn&) = delete;
};
// Sleeps in 1 ms steps while a job waits for the layout lock, `at_most` in all.
void let_layout_waiters_in(std::chrono::milliseconds at_most);
LayoutHandle make_layout_handle(std::shared_ptr<canvas::CanvasFonts> fonts, const canvas::InlineContent* inline_content);

// --- The prefetch cache ---

// The picture set of the cached page `page` of section `key`, taken out of the cache. Its laid-out page,
// if it still has one, is dropped: a job always lays the page out again. None on a miss or a poisoned
// cache.
std::optional<canvas::PagePictures> take_cached_pictures(const PrefetchCacheHandle& cache, std::string_view key,
                                                         const onestore::ExGuid& page);

// What a switch takes from the cache for a page: its pictures and, when it was laid out from the same
// stored page the switch reads, the laid-out page.
struct CachedPage {
  canvas::PagePictures pictures;
  std::optional<canvas::PageEditor> editor;
};
// The cached page `page` of section `key`, taken out of the cache; its laid-out page is kept only when it
// was laid out from `stored` (dropped outside the lock otherwise). None on a miss or a poisoned cache.
std::optional<CachedPage> take_cached_page(const PrefetchCacheHandle& cache, std::string_view key,
                                           const onestore::ExGuid& page, const onestore::Page& stored);

// Each decoded picture of `cached` whose identity and bytes are those of one of `pictures` moves into it.
void adopt_decoded_pictures(canvas::PagePictures& pictures, canvas::PagePictures cached);
// A freshly laid-out editor completed with its pictures, reusing each decoded picture of `cached` whose
// identity and bytes are the same.
[[nodiscard]] std::expected<canvas::OpenedPage, canvas::PageError> attach_prefetched_pictures(
    canvas::PagePictures cached, canvas::PageEditor editor, const canvas::LayoutContext& context);

// The stored page opened for showing with what the cache had of it: the prepared page as it is when
// there is one, else a fresh layout with the cached pictures, else a fresh layout and pictures.
[[nodiscard]] std::expected<std::pair<canvas::OpenedPage, PageSource>, std::string> open_with_cached(
    std::optional<CachedPage> cached, onestore::Page stored, const canvas::LayoutContext& context);

// --- What a job's head hands to the common road ---

namespace section_read {
struct Section {
  std::unique_ptr<LoadedSection> section;
  onestore::Page page;
};
struct NewSection {
  std::unique_ptr<LoadedSection> section;
  onestore::Page page;
};
// A page of the section open in the window.
struct Page {
  onestore::Page page;
  onestore::ExGuid id;
};
struct PageVersion {
  onestore::Page page;
  onestore::ExGuid id;
  onestore::ExGuid version;
  // The version stored before it, against which its changes are marked; none for the oldest, all of
  // whose paragraphs are its own.
  std::optional<onestore::Page> earlier;
};
struct LibraryOnly {
  LibraryHandle library;
};
}  // namespace section_read
using SectionRead = std::variant<section_read::Section, section_read::NewSection, section_read::Page,
                                 section_read::PageVersion, section_read::LibraryOnly>;
using SectionReadResult = std::expected<SectionRead, std::string>;

// --- Jobs ---

// What every section-opening job gets besides its own inputs, moved into its thread.
struct WorkerJob {
  std::uint64_t job = 0;
  JobSender results;
  WakeHandle wake;
  JobInstant started_at;
  std::optional<std::string> current_section;  // the key of the section shown when the job was built
  LayoutHandle layout;
  PrefetchCacheHandle cache;
  // Held while the job lasts: the window counts its jobs running by it.
  std::shared_ptr<void> running;
};

// The common road: lays the read page out (with cached pictures when the prefetch thread decoded them),
// posts one result and wakes the event loop. Profile lines "switch read" and "switch layout".
void finish_section_job(WorkerJob job, SectionReadResult read, std::string_view failure_title = kJobFailedTitle);

}  // namespace quillmere
