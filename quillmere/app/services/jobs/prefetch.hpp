// Pages prepared before the user turns to them. After a page is shown the window guesses where the user
// goes next (the pages before and after it, the sections beside its section) and the window's "prefetch"
// thread reads and lays those pages out into the prefetch cache. A page switch takes what it finds there:
// the laid-out page itself when it was laid out from the very page the switch reads, else only its
// decoded pictures (worker.hpp, `take_cached_page`).
//
// What stays true:
// - The cache holds at most `PrefetchCache::limit` (32) entries and kPictureBudget bytes of decoded
//   pictures; every insertion trims it, newest kept.
// - The prefetch thread holds the layout lock or the cache lock, never both; jobs take the cache lock
//   inside the layout lock, so no cycle arises.
// - `queue` lives on the UI thread only; a key asked for again is not sent again until 32 newer keys
//   pushed it out or the page was left.
// - A section that locks leaves no prepared page or picture behind (`forget_prefetched_section`).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "quillmere/app/services/jobs/worker.hpp"
#include "quillmere/app/state/jobs_state.hpp"
#include "quillmere/library/open_section.hpp"

namespace quillmere {

struct AppState;
struct SectionView;

// The most bytes of decoded pictures the cache keeps.
inline constexpr std::uint64_t kPictureBudget = std::uint64_t{128} << 20;
// How long a laid-out page waits for the pictures of its visible part before it is shown without them.
inline constexpr std::chrono::milliseconds kPictureWait{200};

inline constexpr const char* kPrefetchFailed = "Prefetch failed";

// --- Requests ---

// `job` put at the front in place of any queued job of its target; the jobs past the limit dropped.
void requeue_prefetch_job(PrefetchQueue& queue, CacheKey job);
// The job of `target` taken out of the queue; whether there was one.
bool take_prefetch_job(PrefetchQueue& queue, const CacheKey& target);

// --- The cache ---

// Four bytes a pixel over the entry's decoded pictures.
std::uint64_t entry_picture_bytes(const CacheEntry& entry);
// `entry` put in front in place of any entry of its key, then the cache trimmed to its limit and its
// picture budget; what left, for the caller to drop outside the lock.
[[nodiscard]] std::vector<CacheEntry> insert_cache_entry(PrefetchCache& cache, CacheEntry entry);
// From the front, the longest run of entries whose decoded pictures stay within kPictureBudget is kept;
// the entry that passes it and every one after it leave.
[[nodiscard]] std::vector<CacheEntry> trim_to_picture_budget(PrefetchCache& cache);
// Whether an entry of `key` still has its laid-out page.
bool cache_has_prepared_page(const PrefetchCacheHandle& cache, const CacheKey& key);

// --- The thread ---

// The cache made and the "prefetch" thread started over `requests`; it ends when every sender is gone.
// A thread that cannot be started ends the program.
PrefetchHandle start_prefetch_thread(LayoutHandle layout, WakeHandle wake, PrefetchCacheHandle cache);
// The work of the thread for one request: the page read, laid out and put into the cache.
[[nodiscard]] std::expected<void, std::string> prefetch_step(PrefetchRequest request, const LayoutHandle& layout,
                                                             const PrefetchCacheHandle& cache);

// --- The window's side (UI thread) ---

// Moves `key` to the front of the handle's queue; true when it was not queued.
bool note_prefetch_request(PrefetchHandle& handle, const CacheKey& key);
// Every entry and recent key of the section gone.
void forget_prefetched_section(PrefetchHandle& handle, std::string_view section);
// The same for the cache alone (a window without a prefetch thread yet).
void forget_cached_section(const PrefetchCacheHandle& cache, std::string_view section);
// Pages of the section another program changed: what was laid out of them goes (their decoded pictures
// stay, a switch checks them by their bytes), and so do their recent keys, so that the next frame asks
// for the changed neighbours of the shown page again. No pages: every page of the section.
void forget_prefetched_pages(PrefetchHandle& handle, std::string_view section, std::span<const onestore::ExGuid> pages);
// The pages before and after the shown one and the sections beside the shown section, asked for.
void queue_prefetch(AppState& state);
// The shown section's page `page` asked for (the page list's row under the pointer calls this too).
void queue_page_prefetch(AppState& state, const onestore::ExGuid& page);
// The section at `index` of the shown notebook's sections asked for (its tab under the pointer too).
void queue_section_prefetch(AppState& state, std::size_t index);
// The section key of the shown section: of its notebook, or of the section file for a section on its
// own (which is its own notebook); none when none is shown.
std::optional<std::string> shown_section_key(const AppState& state);
// The decoded pictures of a page the window leaves, kept in the cache under (section, page) for a return
// to it; the key leaves the recent ones, so that the prefetch asks for the page again.
void return_pictures_to_cache(PrefetchHandle& handle, std::string section, const onestore::ExGuid& page,
                              canvas::PagePictures pictures);

// What the cache holds for the page `view` is about to show, taken out of it (see `take_cached_page`).
std::optional<CachedPage> take_cached_for_view(AppState& state, const SectionView& view, const onestore::Page& stored);

// Once a frame: the prefetch thread started when it is not yet, the pictures of prepared pages asked
// for, and the neighbours of a page that just became the shown one asked for.
void run_prefetch_frame(AppState& state);
// Whether the waiting page switch may be shown now: the pictures of its visible part are ready, or it
// has waited kPictureWait since its layout (a repaint is asked for when the wait ends).
bool page_switch_due(AppState& state);

}  // namespace quillmere
