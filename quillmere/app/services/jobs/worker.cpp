#include "quillmere/app/services/jobs/worker.hpp"

#include <algorithm>
#include <atomic>
#include <thread>

#include "quillmere/app/services/profile.hpp"

namespace quillmere {

WakeHandle proxy_wake(EventProxy proxy) {
  // A post after the loop has ended fails; there is no one left to tell.
  return WakeHandle([proxy = std::move(proxy)] { (void)proxy.post(user_event::Repaint{}); });
}

canvas::WakeHandle picture_wake(const WakeHandle& wake) {
  return canvas::WakeHandle([wake = wake.clone()] { wake.wake_by_ref(); });
}

LayoutHandle make_layout_handle(std::shared_ptr<canvas::CanvasFonts> fonts, const canvas::InlineContent* inline_content) {
  return std::make_shared<notebook::Poisonable<LayoutSlot>>(LayoutSlot{std::move(fonts), inline_content});
}

namespace worker_detail {

// The entry of (key, page) out of the cache; none on a miss or a poisoned cache.
std::optional<CacheEntry> take_entry(const PrefetchCacheHandle& cache, std::string_view key,
                                     const onestore::ExGuid& page) {
  if (!cache) return std::nullopt;
  auto guard = cache->lock();
  if (guard.poisoned()) return std::nullopt;
  const CacheKey wanted{std::string(key), page};
  auto found = std::find_if(guard->entries.begin(), guard->entries.end(),
                            [&](const CacheEntry& entry) { return entry.key == wanted; });
  if (found == guard->entries.end()) return std::nullopt;
  std::optional<CacheEntry> taken(std::move(*found));
  guard->entries.erase(found);
  return taken;
}

}  // namespace worker_detail

std::optional<canvas::PagePictures> take_cached_pictures(const PrefetchCacheHandle& cache, std::string_view key,
                                                         const onestore::ExGuid& page) {
  // The laid-out page goes with the entry, outside the lock: freeing it is not free.
  std::optional<CacheEntry> taken = worker_detail::take_entry(cache, key, page);
  if (!taken) return std::nullopt;
  return std::optional<canvas::PagePictures>(std::move(taken->pictures));
}

std::optional<CachedPage> take_cached_page(const PrefetchCacheHandle& cache, std::string_view key,
                                           const onestore::ExGuid& page, const onestore::Page& stored) {
  std::optional<CacheEntry> taken = worker_detail::take_entry(cache, key, page);
  if (!taken) return std::nullopt;
  CachedPage cached{std::move(taken->pictures), std::nullopt};
  // A page changed since it was prepared is laid out again; only its decoded pictures still serve.
  if (taken->editor && taken->stored && *taken->stored == stored) cached.editor = std::move(taken->editor);
  return cached;
}

std::expected<std::pair<canvas::OpenedPage, PageSource>, std::string> open_with_cached(
    std::optional<CachedPage> cached, onestore::Page stored, const canvas::LayoutContext& context) {
  using Opened = std::pair<canvas::OpenedPage, PageSource>;
  if (cached && cached->editor)
    return Opened{canvas::OpenedPage{std::move(cached->pictures), std::move(*cached->editor)}, PageSource::CachedPage};
  if (cached) {
    auto editor = canvas::open_page(std::move(stored), context);
    if (!editor) return std::unexpected(canvas::display_text(editor.error()));
    auto attached = attach_prefetched_pictures(std::move(cached->pictures), std::move(*editor), context);
    if (!attached) return std::unexpected(canvas::display_text(attached.error()));
    return Opened{std::move(*attached), PageSource::CachedPictures};
  }
  auto view = canvas::open_page_view(std::move(stored), context);
  if (!view) return std::unexpected(canvas::display_text(view.error()));
  return Opened{std::move(*view), PageSource::LaidOut};
}

void adopt_decoded_pictures(canvas::PagePictures& pictures, canvas::PagePictures cached) {
  for (auto& [id, picture] : pictures.pictures) {
    auto found = cached.pictures.find(id);
    if (found == cached.pictures.end() || !found->second.decoded || !(found->second.bytes == picture.bytes)) continue;
    picture.decoded = std::move(found->second.decoded);
    picture.pending.reset();
  }
}

std::expected<canvas::OpenedPage, canvas::PageError> attach_prefetched_pictures(canvas::PagePictures cached,
                                                                                canvas::PageEditor editor,
                                                                                const canvas::LayoutContext& context) {
  auto pictures = canvas::load_page_pictures(editor.objects, &editor);
  if (!pictures) return std::unexpected(pictures.error());
  adopt_decoded_pictures(*pictures, std::move(cached));
  if (auto prepared = canvas::prepare_page_objects(*pictures, editor.objects, context); !prepared)
    return std::unexpected(canvas::page_error_from(prepared.error()));
  return canvas::OpenedPage{std::move(*pictures), std::move(editor)};
}

namespace {
std::atomic<int> g_layout_waiters{0};
}  // namespace

LayoutTurn::LayoutTurn() { g_layout_waiters.fetch_add(1); }
LayoutTurn::~LayoutTurn() { g_layout_waiters.fetch_sub(1); }

void let_layout_waiters_in(std::chrono::milliseconds at_most) {
  const auto until = JobClock::now() + at_most;
  while (g_layout_waiters.load() > 0 && JobClock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

namespace worker_detail {

constexpr const char* kLayoutFailed = "Page layout failed";

// The part of a read the common road lays out: where its pictures may be cached, which page, the stored
// page itself, and the target the window is given.
struct LayoutInput {
  std::optional<std::string> key;  // none for a section without pages: nothing of it is prepared
  onestore::ExGuid page;
  onestore::Page stored;
  SwitchTarget target;
  // A stored version's changes are marked against the version before it (none: every paragraph).
  bool marks_changes = false;
  std::optional<onestore::Page> earlier;
};

LayoutInput layout_input(SectionRead read, const std::optional<std::string>& current_section) {
  return std::visit(
      onestore::overloaded{
          [&](section_read::Section& r) {
            std::optional<std::string> key;
            if (r.section->page) key = loaded_section_key(*r.section);
            const onestore::ExGuid page = r.section->page.value_or(onestore::ExGuid{});
            return LayoutInput{std::move(key), page, std::move(r.page), switch_target::Section{std::move(r.section)},
                               false, std::nullopt};
          },
          [&](section_read::NewSection& r) {
            std::optional<std::string> key;
            if (r.section->page) key = loaded_section_key(*r.section);
            const onestore::ExGuid page = r.section->page.value_or(onestore::ExGuid{});
            return LayoutInput{std::move(key), page, std::move(r.page), switch_target::NewSection{std::move(r.section)},
                               false, std::nullopt};
          },
          [&](section_read::Page& r) {
            return LayoutInput{current_section, r.id, std::move(r.page), switch_target::Page{r.id}, false, std::nullopt};
          },
          [&](section_read::PageVersion& r) {
            return LayoutInput{current_section, r.id, std::move(r.page), switch_target::PageVersion{r.id, r.version},
                               true, std::move(r.earlier)};
          },
          [&](section_read::LibraryOnly&) -> LayoutInput {
            onestore::end_on_broken("a library read reaches layout", "it is posted before the layout lock");
          },
      },
      read);
}

JobOutcome lay_out(const WorkerJob& job, SectionReadResult read, std::string_view failure_title) {
  if (!read) return job_outcome::Failed{std::move(read.error()), std::string(failure_title)};
  profile_log("switch read", job.started_at);
  if (auto* only = std::get_if<section_read::LibraryOnly>(&*read))
    return job_outcome::Library{std::move(only->library), std::nullopt};
  if (!job.layout) return job_outcome::Failed{kLayoutFailed};
  auto guard = [&] {
    const LayoutTurn turn;
    return job.layout->lock();
  }();
  if (guard.poisoned() || !guard->fonts) return job_outcome::Failed{kLayoutFailed};
  const JobInstant layout_start = JobClock::now();
  LayoutInput input = layout_input(std::move(*read), job.current_section);
  std::optional<CachedPage> cached;
  if (input.key) cached = take_cached_page(job.cache, *input.key, input.page, input.stored);
  const canvas::LayoutContext context{*guard->fonts, guard->inline_content};
  auto opened = open_with_cached(std::move(cached), std::move(input.stored), context);
  if (!opened) return job_outcome::Failed{std::move(opened.error())};
  if (input.marks_changes) {
    std::optional<canvas::PageEditor> earlier;
    if (input.earlier) {
      auto before = canvas::open_page(std::move(*input.earlier), context);
      if (!before) return job_outcome::Failed{canvas::display_text(before.error())};
      earlier = std::move(*before);
    }
    canvas::highlight_page_changes(opened->first.editor, earlier ? &*earlier : nullptr);
  }
  profile_log("switch layout", layout_start);
  auto page_switch = std::make_unique<PageSwitch>(
      PageSwitch{std::move(opened->first), opened->second, std::move(input.target), JobClock::now(), job.started_at});
  return job_outcome::Opened{std::move(page_switch)};
}

}  // namespace worker_detail

void finish_section_job(WorkerJob job, SectionReadResult read, std::string_view failure_title) {
  JobOutcome outcome = worker_detail::lay_out(job, std::move(read), failure_title);
  // A window that has gone takes nothing; the job still wakes the loop and ends.
  (void)job.results.send(JobResult{job.job, std::move(outcome)});
  std::move(job.wake).wake();
}

}  // namespace quillmere
