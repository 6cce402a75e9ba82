#include "quillmere/app/services/jobs/prefetch.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "quillmere/app/state/app_state.hpp"
#include "quillmere/app/services/profile.hpp"
#include "quillmere/app/services/jobs/jobs.hpp"
#include "quillmere/app/services/library/library.hpp"
#include "quillmere/app/services/library/open_sections.hpp"
#include "quillmere/app/services/library/section_query.hpp"
#include "quillmere/app/services/search/search.hpp"
#include "quillmere/app/services/sync/sync_notifier.hpp"
#include "quillmere/app/services/window_title.hpp"

namespace quillmere {

namespace prefetch_detail {

constexpr const char* kLayoutFailed = "Page layout failed";
constexpr const char* kNoPages = "The section has no pages";

bool same_section(const CacheKey& key, std::string_view section) { return key.section == section; }

// The one rule of the bounded lists kept most recent first (the cache, the prefetch queue): `item` in
// front in place of any of the same key, then those past `limit`; what left, oldest last.
template <class T, class KeyOf>
std::vector<T> put_in_front(std::deque<T>& items, T item, std::size_t limit, KeyOf key_of) {
  std::vector<T> removed;
  const auto same = std::ranges::find(items, std::invoke(key_of, item), key_of);
  if (same != items.end()) {
    removed.push_back(std::move(*same));
    items.erase(same);
  }
  items.push_front(std::move(item));
  while (items.size() > limit) {
    removed.push_back(std::move(items.back()));
    items.pop_back();
  }
  return removed;
}

// The entries of the section taken out; the caller drops them outside the lock.
std::vector<CacheEntry> take_section(PrefetchCache& cache, std::string_view section) {
  std::vector<CacheEntry> taken;
  for (auto it = cache.entries.begin(); it != cache.entries.end();) {
    if (same_section(it->key, section)) {
      taken.push_back(std::move(*it));
      it = cache.entries.erase(it);
    } else {
      ++it;
    }
  }
  return taken;
}

// Whether the key is in the cache with its laid-out page: then it needs no second layout. An entry of
// pictures alone is laid out again, or a switch to it would lay out on its own road.
std::expected<bool, std::string> prepared_already(const PrefetchCacheHandle& cache, const CacheKey& key) {
  auto guard = cache->lock();
  if (guard.poisoned()) return std::unexpected(std::string(kPrefetchFailed));
  return std::any_of(guard->entries.begin(), guard->entries.end(),
                     [&](const CacheEntry& entry) { return entry.key == key && entry.editor; });
}

// The stored page laid out under the layout lock, then put into the cache under the cache lock, never
// both at once.
std::expected<void, std::string> lay_out_into_cache(onestore::Page stored, CacheKey key, const LayoutHandle& layout,
                                                    const PrefetchCacheHandle& cache) {
  if (!layout) return std::unexpected(std::string(kLayoutFailed));
  std::optional<canvas::OpenedPage> opened;
  onestore::Page kept = stored;
  {
    auto guard = [&] {
      const LayoutTurn turn;
      return layout->lock();
    }();
    if (guard.poisoned() || !guard->fonts) return std::unexpected(std::string(kLayoutFailed));
    const canvas::LayoutContext context{*guard->fonts, guard->inline_content};
    auto view = canvas::open_page_view(std::move(stored), context);
    if (!view) return std::unexpected(canvas::display_text(view.error()));
    opened.emplace(std::move(*view));
  }
  std::vector<CacheEntry> removed;
  auto guard = cache->lock();
  if (guard.poisoned()) return std::unexpected(std::string(kPrefetchFailed));
  // The pictures the window returned for this page stay decoded in the entry that replaces theirs.
  const auto returned = std::ranges::find(guard->entries, key, &CacheEntry::key);
  if (returned != guard->entries.end())
    adopt_decoded_pictures(opened->pictures, std::move(returned->pictures));
  removed = insert_cache_entry(*guard, CacheEntry{std::move(key), std::move(opened->editor),
                                                  std::move(opened->pictures), 0, std::move(kept), false});
  return {};
}

std::expected<void, std::string> step(prefetch_request::Page request, const LayoutHandle& layout,
                                      const PrefetchCacheHandle& cache) {
  CacheKey key{std::move(request.section), request.page};
  auto done = prepared_already(cache, key);
  if (!done) return std::unexpected(std::move(done.error()));
  if (*done) return {};
  if (!request.loader) return std::unexpected(std::string(kPrefetchFailed));
  auto stored = request.loader();
  if (!stored) return std::unexpected(std::move(stored.error()));
  return lay_out_into_cache(std::move(*stored), std::move(key), layout, cache);
}

// The section's remembered page when it still lists it, else its first.
std::expected<onestore::ExGuid, std::string> chosen_page(const std::vector<onestore::PageListEntry>& pages,
                                                         const std::optional<onestore::ExGuid>& remembered) {
  if (remembered && std::any_of(pages.begin(), pages.end(), [&](const auto& entry) { return entry.page == *remembered; }))
    return *remembered;
  if (pages.empty()) return std::unexpected(std::string(kNoPages));
  return pages.front().page;
}

std::expected<void, std::string> step(prefetch_request::Section request, const LayoutHandle& layout,
                                      const PrefetchCacheHandle& cache) {
  if (!request.library) return std::unexpected(std::string(kPrefetchFailed));
  const Library& library = *request.library;
  if (auto opened = preopen_library_section(library, request.section_path, request.events); !opened)
    return std::unexpected(std::move(opened.error().text));
  // The library keeps the opened section for the switch to it; it is borrowed only to read a page.
  std::optional<notebook::Section> section = take_kept_section(library, request.section_path);
  if (!section) return std::unexpected(std::string(kPrefetchFailed));
  using Read = std::optional<std::pair<CacheKey, onestore::Page>>;  // none: prepared already
  std::expected<Read, std::string> read = [&]() -> std::expected<Read, std::string> {
    auto pages = notebook::list_section_pages(*section);
    if (!pages) return std::unexpected(notebook::to_string(pages.error()));
    auto page = chosen_page(*pages, request.page);
    if (!page) return std::unexpected(std::move(page.error()));
    CacheKey key{compose_key(library, request.section_path), *page};
    auto done = prepared_already(cache, key);
    if (!done) return std::unexpected(std::move(done.error()));
    if (*done) return Read{};
    auto stored = notebook::load_page(*section, *page);
    if (!stored) return std::unexpected(notebook::to_string(stored.error()));
    return Read{std::pair{std::move(key), std::move(*stored)}};
  }();
  keep_open_section(library, request.section_path, std::move(*section));
  if (!read) return std::unexpected(std::move(read.error()));
  if (!*read) return {};
  return lay_out_into_cache(std::move((*read)->second), std::move((*read)->first), layout, cache);
}

// Asks the picture thread for the visible pictures of prepared pages; once all of an entry's are there
// it is not asked again.
void request_prefetched_pictures(AppState& state) {
  if (!state.canvas || !state.workers.cache) return;
  const canvas::PageColors colors = page_colors(state);
  const canvas::WakeHandle wake = picture_wake(state.workers.wake);
  std::vector<CacheEntry> removed;
  auto guard = state.workers.cache->lock();
  if (guard.poisoned()) return;
  for (CacheEntry& entry : guard->entries) {
    if (!entry.editor || entry.pictures_ready) continue;
    entry.pictures_ready = canvas::request_pictures_in_view(*state.canvas, entry.pictures, *entry.editor, {0, 0},
                                                            colors.background, colors.text, wake);
  }
  removed = trim_to_picture_budget(*guard);
}

void send(PrefetchHandle& handle, PrefetchRequest request) {
  // A thread that has ended takes nothing; there is no one to tell.
  (void)handle.requests.send(std::move(request));
}

}  // namespace prefetch_detail

using namespace prefetch_detail;

// --- The cache ---

std::uint64_t entry_picture_bytes(const CacheEntry& entry) { return canvas::picture_set_bytes(entry.pictures); }

std::vector<CacheEntry> trim_to_picture_budget(PrefetchCache& cache) {
  std::uint64_t total = 0;
  std::size_t keep = 0;
  for (; keep < cache.entries.size(); ++keep) {
    const std::uint64_t bytes = entry_picture_bytes(cache.entries[keep]);
    if (bytes > kPictureBudget - total) break;
    total += bytes;
  }
  std::vector<CacheEntry> removed;
  while (cache.entries.size() > keep) {
    removed.push_back(std::move(cache.entries.back()));
    cache.entries.pop_back();
  }
  return removed;
}

std::vector<CacheEntry> insert_cache_entry(PrefetchCache& cache, CacheEntry entry) {
  std::vector<CacheEntry> removed = put_in_front(cache.entries, std::move(entry), cache.limit, &CacheEntry::key);
  for (CacheEntry& trimmed : trim_to_picture_budget(cache)) removed.push_back(std::move(trimmed));
  return removed;
}

bool cache_has_prepared_page(const PrefetchCacheHandle& cache, const CacheKey& key) {
  if (!cache) return false;
  auto found = prepared_already(cache, key);
  return found && *found;
}

// --- The thread ---

std::expected<void, std::string> prefetch_step(PrefetchRequest request, const LayoutHandle& layout,
                                               const PrefetchCacheHandle& cache) {
  if (!cache) return std::unexpected(std::string(kPrefetchFailed));
  return std::visit([&](auto& r) { return step(std::move(r), layout, cache); }, request);
}

PrefetchHandle start_prefetch_thread(LayoutHandle layout, WakeHandle wake, PrefetchCacheHandle cache) {
  if (!cache) cache = make_prefetch_cache();
  auto [sender, receiver] = notebook::fifo_channel<PrefetchRequest>();
  auto body = [receiver = std::move(receiver), layout = std::move(layout), cache, wake = std::move(wake)]() mutable {
    // A failed step is dropped unreported: the page is laid out on the switch's own road instead.
    while (std::optional<PrefetchRequest> request = receiver.receive())
      if (prefetch_step(std::move(*request), layout, cache)) wake.wake_by_ref();
    // Every sender is gone: the window has no more use for the thread.
    std::move(wake).release();
  };
  if (auto spawned = notebook::spawn_detached_thread("prefetch", std::move(body)); !spawned) {
    std::fprintf(stderr, "The prefetch thread starts: %s\n", notebook::to_string(spawned.error()).c_str());
    std::abort();
  }
  return PrefetchHandle{std::move(sender), {}, std::move(cache), std::nullopt};
}

// --- The window's side ---

void requeue_prefetch_job(PrefetchQueue& queue, CacheKey job) {
  (void)put_in_front(queue.jobs, std::move(job), queue.limit, std::identity{});
}

bool take_prefetch_job(PrefetchQueue& queue, const CacheKey& target) { return std::erase(queue.jobs, target) > 0; }

bool note_prefetch_request(PrefetchHandle& handle, const CacheKey& key) {
  const bool queued = take_prefetch_job(handle.queue, key);
  requeue_prefetch_job(handle.queue, key);
  return !queued;
}

void forget_cached_section(const PrefetchCacheHandle& cache, std::string_view section) {
  if (!cache) return;
  std::vector<CacheEntry> removed;
  auto guard = cache->lock();
  if (guard.poisoned()) return;
  removed = take_section(*guard, section);
}

void forget_prefetched_section(PrefetchHandle& handle, std::string_view section) {
  forget_cached_section(handle.cache, section);
  std::erase_if(handle.queue.jobs, [&](const CacheKey& key) { return same_section(key, section); });
  if (handle.around && same_section(*handle.around, section)) handle.around.reset();
}

void forget_prefetched_pages(PrefetchHandle& handle, std::string_view section, std::span<const onestore::ExGuid> pages) {
  const auto changed = [&](const CacheKey& key) {
    return same_section(key, section) && (pages.empty() || (key.page && std::ranges::find(pages, *key.page) != pages.end()));
  };
  std::vector<canvas::PageEditor> dropped;  // dropped outside the lock
  if (handle.cache) {
    auto guard = handle.cache->lock();
    if (!guard.poisoned()) {
      for (CacheEntry& entry : guard->entries) {
        if (!changed(entry.key) || !entry.editor) continue;
        dropped.push_back(std::move(*entry.editor));
        entry.editor.reset();
        entry.stored.reset();
      }
    }
  }
  std::erase_if(handle.queue.jobs, changed);
  if (handle.around && same_section(*handle.around, section)) handle.around.reset();
}

namespace prefetch_detail {

// The key of `view`'s section when the shown library is its notebook; a section on its own is its own.
std::optional<std::string> view_key(const AppState& state, const SectionView& view) {
  const std::string& notebook = view.notebook.empty() ? view.path : view.notebook;
  if (!state.library || state.library->path != notebook) return std::nullopt;
  return compose_key(notebook, library_section_path(*state.library, view.path));
}

}  // namespace prefetch_detail

std::optional<std::string> shown_section_key(const AppState& state) {
  if (!state.section_view) return std::nullopt;
  return view_key(state, *state.section_view);
}

void return_pictures_to_cache(PrefetchHandle& handle, std::string section, const onestore::ExGuid& page,
                              canvas::PagePictures pictures) {
  CacheKey key{std::move(section), page};
  (void)take_prefetch_job(handle.queue, key);
  if (!handle.cache) return;
  std::vector<CacheEntry> removed;  // dropped outside the lock
  auto guard = handle.cache->lock();
  if (guard.poisoned()) return;
  removed = insert_cache_entry(*guard, CacheEntry{std::move(key), std::nullopt, std::move(pictures), 0, std::nullopt, false});
}

std::optional<CachedPage> take_cached_for_view(AppState& state, const SectionView& view, const onestore::Page& stored) {
  if (!view.current_page) return std::nullopt;
  const std::optional<std::string> key = view_key(state, view);
  if (!key) return std::nullopt;
  return take_cached_page(state.workers.cache, *key, *view.current_page, stored);
}

void queue_page_prefetch(AppState& state, const onestore::ExGuid& page) {
  if (!state.workers.prefetch || !state.section_view || !state.section_view->section) return;
  if (state.section_view->current_page == page) return;
  const std::optional<std::string> key = shown_section_key(state);
  if (!key) return;
  PrefetchHandle& handle = *state.workers.prefetch;
  if (!note_prefetch_request(handle, CacheKey{*key, page})) return;
  std::shared_ptr<notebook::Section> section = state.section_view->section;
  send(handle, prefetch_request::Page{*key, page, [section = std::move(section), page] {
                                        return query_section_object(*section, page);
                                      }});
}

void queue_section_prefetch(AppState& state, std::size_t index) {
  if (!state.workers.prefetch || !state.library || state.library->kind != ShownLibraryKind::NotebookFolder) return;
  if (!state.open_library || state.open_library->path != state.library->path) return;
  if (index >= state.library->sections.size() || index == state.library->current) return;
  const std::string path = state.library->sections[index].path;
  // The recycle bin's sections are written by the notebook itself: one kept open here would hold them.
  if (is_recycle_bin_path(path)) return;
  std::string key = compose_key(*state.open_library, path);
  PrefetchHandle& handle = *state.workers.prefetch;
  if (!note_prefetch_request(handle, CacheKey{key, std::nullopt})) return;
  // The section waits in `kept` until a switch takes it, its notifier with it: the callback then tells the
  // window of its news. Its worker, not the notebook's engine, hears of another writer's change to it, so
  // the search index is told here to read it again.
  send(handle, prefetch_request::Section{path, remembered_page(state.workers.last_pages, key), state.open_library,
                                         sync_events(callback_notifier([proxy = state.proxy, key] {
                                           (void)proxy.post(user_event::SyncNotice{});
                                           (void)proxy.post(user_event::JobDone{[key](AppState& app) {
                                             update_search_sources(app, false, {key});
                                             return std::expected<void, std::string>{};
                                           }});
                                         }))});
}

void queue_prefetch(AppState& state) {
  // A section on its own has pages beside the shown one too; sections beside it only a notebook has.
  if (!state.section_view) return;
  if (const std::optional<onestore::ExGuid> current = state.section_view->current_page) {
    // Copies of the neighbours: a request made from the list may change it.
    std::optional<onestore::ExGuid> next, previous;
    const auto& pages = state.section_view->pages;
    const auto found = std::find_if(pages.begin(), pages.end(),
                                    [&](const onestore::PageListEntry& entry) { return entry.page == *current; });
    if (found != pages.end()) {
      if (found + 1 != pages.end()) next = (found + 1)->page;
      if (found != pages.begin()) previous = (found - 1)->page;
    }
    if (next) queue_page_prefetch(state, *next);
    if (previous) queue_page_prefetch(state, *previous);
  }
  if (state.library && state.library->current < state.library->sections.size()) {
    const std::size_t current = state.library->current;
    queue_section_prefetch(state, current + 1);
    if (current > 0) queue_section_prefetch(state, current - 1);
  }
}

void run_prefetch_frame(AppState& state) {
  WorkerState& workers = state.workers;
  if (!workers.prefetch && workers.layout)
    workers.prefetch = start_prefetch_thread(workers.layout, workers.wake.clone(), workers.cache);
  if (!workers.prefetch) return;
  request_prefetched_pictures(state);
  const std::optional<std::string> key = shown_section_key(state);
  // Jobs look their pages up under the shown section's key, however the section came to be shown.
  if (key) workers.shown_key = key;
  std::optional<CacheKey> shown;
  if (key && state.section_view->current_page) shown = CacheKey{*key, *state.section_view->current_page};
  PrefetchHandle& handle = *workers.prefetch;
  if (shown == handle.around) return;
  // The page left may be asked for again from the next one.
  if (handle.around) (void)take_prefetch_job(handle.queue, *handle.around);
  handle.around = shown;
  if (shown) queue_prefetch(state);
}

bool page_switch_due(AppState& state) {
  PageSwitch* pending = state.workers.pending_switch.get();
  if (pending == nullptr || !state.canvas) return true;
  const canvas::PageColors colors = page_colors(state);
  const bool ready = canvas::request_pictures_in_view(*state.canvas, pending->page.pictures, pending->page.editor,
                                                     {0, 0}, colors.background, colors.text,
                                                     picture_wake(state.workers.wake));
  const auto waited = JobClock::now() - pending->laid_out_at;
  if (ready || waited >= kPictureWait) {
    profile_log("switch pictures", pending->laid_out_at);
    return true;
  }
  // Looked at again soon, and at the latest when the wait ends.
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(kPictureWait - waited);
  ui::ui_repaint_after(state.ui, std::min(left, std::chrono::milliseconds(8)));
  return false;
}

}  // namespace quillmere
