// The prefetch cache keeps its bounds, pages beside the shown one are prepared by the prefetch thread,
// and a switch to a prepared page shows it without laying it out again.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <thread>

#include "quillmere/app/services/jobs/jobs.hpp"
#include "quillmere/app/services/jobs/prefetch.hpp"
#include "onestore/read/tests/section_fixture.hpp"
#include "quillmere/app/tests/body_fixture.hpp"

namespace {
namespace prefetch_test {

using namespace quillmere;
namespace bt = quillmere::body_testing;

onestore::ExGuid id(std::uint8_t n) {
  onestore::ExGuid made;
  made.guid.bytes[0] = 0x7E;
  made.n = n;
  return made;
}

// An entry of page `n` whose decoded pictures claim `mib` MiB (a 1 × 1 image standing for them).
CacheEntry entry(std::uint8_t n, std::uint32_t mib) {
  CacheEntry made{CacheKey{"nb\nA.one", id(n)}, std::nullopt, {}, 0, std::nullopt, false};
  if (mib > 0) {
    canvas::PagePicture picture;
    picture.decoded = canvas::PagePicture::Decoded{draw::testing::solid_picture(1, 1, {0, 0, 0, 255}), 512, mib * 512};
    made.pictures.pictures[id(200)] = std::move(picture);
  }
  return made;
}

TEST(PrefetchCache, KeepsItsThirtyTwoNewestEntriesWithinTheirPictureBudget) {
  struct Fill {
    std::uint8_t page;
    std::uint32_t mib;
  };
  struct Case {
    const char* name;
    std::vector<Fill> fills;
    std::vector<std::uint8_t> kept;  // newest first
  };
  std::vector<Fill> thirty_three;
  for (std::uint8_t n = 1; n <= 33; ++n) thirty_three.push_back({n, 0});
  std::vector<std::uint8_t> newest_thirty_two;
  for (std::uint8_t n = 33; n >= 2; --n) newest_thirty_two.push_back(n);
  const Case cases[] = {
      {"a thirty-third entry pushes out the oldest", thirty_three, newest_thirty_two},
      {"a key inserted again replaces its entry in front", {{1, 0}, {2, 0}, {1, 0}}, {1, 2}},
      {"exactly the budget stays", {{1, 64}, {2, 64}}, {2, 1}},
      {"the entry passing the budget goes with every older one", {{1, 40}, {2, 40}, {3, 40}, {4, 40}}, {4, 3, 2}},
      {"pictures over the budget alone go at once with all before them", {{1, 1}, {2, 0}, {3, 129}}, {}},
      {"entries without pictures add nothing", {{1, 100}, {2, 0}, {3, 28}}, {3, 2, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PrefetchCache cache;
    for (const Fill& fill : c.fills) (void)insert_cache_entry(cache, entry(fill.page, fill.mib));
    std::vector<std::uint8_t> kept;
    for (const CacheEntry& held : cache.entries) kept.push_back(static_cast<std::uint8_t>(held.key.page->n));
    EXPECT_EQ(kept, c.kept);
    std::uint64_t bytes = 0;
    for (const CacheEntry& held : cache.entries) bytes += entry_picture_bytes(held);
    EXPECT_LE(bytes, kPictureBudget);
  }
}

TEST(PrefetchCache, ARequestIsSentOnceUntilThirtyTwoOthersPushedItOut) {
  auto channel = notebook::fifo_channel<PrefetchRequest>();
  PrefetchHandle handle{std::move(channel.first), {}, make_prefetch_cache(), std::nullopt};
  const CacheKey first{"nb\nA.one", id(1)};
  EXPECT_TRUE(note_prefetch_request(handle, first));
  EXPECT_FALSE(note_prefetch_request(handle, first));
  for (std::uint8_t n = 2; n <= 33; ++n) EXPECT_TRUE(note_prefetch_request(handle, CacheKey{"nb\nA.one", id(n)}));
  EXPECT_EQ(handle.queue.jobs.size(), 32u);
  EXPECT_TRUE(note_prefetch_request(handle, first));
}

TEST(PrefetchQueue, AJobGoesToTheFrontOnceAndTheOldestLeavePastTheLimit) {
  const auto key = [](std::uint8_t n) { return CacheKey{"nb\nA.one", id(n)}; };
  const CacheKey section{"nb\nB.one", std::nullopt};
  struct Case {
    const char* name;
    std::vector<CacheKey> queued;  // in the order requeued
    std::size_t limit;
    std::vector<CacheKey> expected;  // most recent first
  };
  const Case cases[] = {
      {"newest first", {key(1), key(2), key(3)}, 32, {key(3), key(2), key(1)}},
      {"a target queued again moves to the front, once", {key(1), key(2), key(1)}, 32, {key(1), key(2)}},
      {"a section and its pages are different targets", {section, key(1)}, 32, {key(1), section}},
      {"the oldest past the limit leave", {key(1), key(2), key(3), key(4)}, 2, {key(4), key(3)}},
      {"requeued before the limit bites, it stays", {key(1), key(2), key(1), key(3)}, 2, {key(3), key(1)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PrefetchQueue queue;
    queue.limit = c.limit;
    for (const CacheKey& job : c.queued) requeue_prefetch_job(queue, job);
    EXPECT_EQ(queue.jobs, std::deque<CacheKey>(c.expected.begin(), c.expected.end()));
  }
  PrefetchQueue queue;
  requeue_prefetch_job(queue, key(1));
  requeue_prefetch_job(queue, key(2));
  EXPECT_TRUE(take_prefetch_job(queue, key(1)));
  EXPECT_FALSE(take_prefetch_job(queue, key(1))) << "taken already";
  EXPECT_FALSE(take_prefetch_job(queue, section)) << "never queued";
  EXPECT_EQ(queue.jobs, std::deque<CacheKey>{key(2)});
}

// Pages another program changed lose what was laid out of them and their recent keys; their pictures
// stay, and so does everything of other pages and other sections.
TEST(PrefetchCache, ChangedPagesLoseTheirLaidOutPageAndRecentKey) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> changed;  // none: the whole section
    std::vector<std::uint8_t> laid_out;  // the pages of section A still laid out afterwards
    std::size_t recent;  // recent keys left, of the five
  };
  const Case cases[] = {
      {"one page", {2}, {1, 3}, 4},
      {"two pages", {1, 3}, {2}, 3},
      {"a page the cache holds nothing of", {9}, {1, 2, 3}, 4},
      {"the whole section", {}, {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto channel = notebook::fifo_channel<PrefetchRequest>();
    PrefetchHandle handle{std::move(channel.first), {}, make_prefetch_cache(), CacheKey{"nb\nA.one", id(1)}};
    {
      auto guard = handle.cache->lock();
      for (std::uint8_t n = 1; n <= 3; ++n) {
        CacheEntry made = entry(n, 1);
        made.editor = canvas::PageEditor{};
        made.stored = onestore::Page{};
        (void)note_prefetch_request(handle, made.key);
        (void)insert_cache_entry(*guard, std::move(made));
      }
      CacheEntry other = entry(1, 0);
      other.key.section = "nb\nB.one";
      other.editor = canvas::PageEditor{};
      (void)note_prefetch_request(handle, other.key);
      (void)insert_cache_entry(*guard, std::move(other));
    }
    (void)note_prefetch_request(handle, CacheKey{"nb\nA.one", id(9)});
    std::vector<onestore::ExGuid> changed;
    for (std::uint8_t n : c.changed) changed.push_back(id(n));
    forget_prefetched_pages(handle, "nb\nA.one", changed);

    std::vector<std::uint8_t> laid_out;
    auto guard = handle.cache->lock();
    ASSERT_EQ(guard->entries.size(), 4u) << "no entry leaves";
    for (const CacheEntry& held : guard->entries) {
      if (held.key.section != "nb\nA.one") {
        EXPECT_TRUE(held.editor.has_value()) << "another section keeps its page";
        continue;
      }
      EXPECT_EQ(entry_picture_bytes(held), std::uint64_t{1} << 20) << "the pictures stay";
      if (held.editor) laid_out.push_back(static_cast<std::uint8_t>(held.key.page->n));
      EXPECT_EQ(held.editor.has_value(), held.stored.has_value());
    }
    std::ranges::sort(laid_out);
    EXPECT_EQ(laid_out, c.laid_out);
    EXPECT_EQ(handle.queue.jobs.size(), c.recent);
    EXPECT_FALSE(handle.around.has_value()) << "the shown page's neighbours are asked for again";
  }
}

// A notebook folder of one section of 2,000 pages ("Page 1" … "Page 2000"), built by the store's writer.
void write_long_notebook(const bt::TempFolder& folder) {
  onestore::testing::SectionSpec spec;
  for (int n = 1; n <= 2000; ++n) {
    onestore::testing::PageSpec page;
    page.title = "Page " + std::to_string(n);
    spec.pages.push_back(std::move(page));
  }
  const auto image = onestore::testing::build_section(spec).image;
  std::filesystem::create_directories(folder / "Long");
  std::ofstream out(folder / "Long" / "Pages.one", std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
}

onestore::ExGuid page_at(const AppState& state, std::size_t index) { return state.section_view->pages.at(index).page; }

// Frames' prefetch steps until the page is prepared (10 s at most).
bool prepared(AppState& state, const onestore::ExGuid& page) {
  const CacheKey key{*shown_section_key(state), page};
  for (int i = 0; i < 5000; ++i) {
    if (cache_has_prepared_page(state.workers.cache, key)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

TEST(PrefetchThread, TheNextPageOfALongSectionIsShownFromTheCache) {
  bt::TempFolder folder;
  write_long_notebook(folder);
  auto state = bt::headless_state(false);
  state->cache_dir = folder / "cache";
  bt::show_notebook(*state, (folder / "Long").string());
  bt::settle(*state, {900, 620}, 1);
  ASSERT_TRUE(state->section_view.has_value());
  ASSERT_TRUE(shown_section_key(*state).has_value());
  ASSERT_EQ(state->section_view->pages.size(), 2000u);
  ASSERT_EQ(bt::shown_page_title(*state), "Page 1");

  // The first page has no page before it and the notebook no other section: only the next is asked for.
  run_prefetch_frame(*state);
  ASSERT_TRUE(state->workers.prefetch.has_value());
  const std::string key = *shown_section_key(*state);
  EXPECT_EQ(state->workers.prefetch->queue.jobs, (std::deque<CacheKey>{CacheKey{key, page_at(*state, 1)}}));
  ASSERT_TRUE(prepared(*state, page_at(*state, 1)));

  // The page list's road: the prepared page itself is shown, and it leaves the cache.
  ASSERT_TRUE(show_section_page(*state, page_at(*state, 1)).has_value());
  bt::finish_jobs(*state);
  EXPECT_EQ(bt::shown_page_title(*state), "Page 2");
  EXPECT_EQ(state->workers.shown_source, PageSource::CachedPage);
  EXPECT_FALSE(cache_has_prepared_page(state->workers.cache, CacheKey{key, page_at(*state, 1)}));

  // From the second page both neighbours are asked for; the job road takes the third page from the cache.
  run_prefetch_frame(*state);
  ASSERT_TRUE(prepared(*state, page_at(*state, 2)));
  spawn_open_page_job(state->workers, SectionQuery{std::nullopt, state->section_view->section, page_at(*state, 2)});
  state->workers.pending_since = JobClock::now();  // as the page list's click marks it
  bt::finish_jobs(*state);
  EXPECT_EQ(bt::shown_page_title(*state), "Page 3");
  EXPECT_EQ(state->workers.shown_source, PageSource::CachedPage);

  // A page not prepared is laid out as before.
  ASSERT_TRUE(show_section_page(*state, page_at(*state, 1999)).has_value());
  bt::finish_jobs(*state);
  EXPECT_EQ(bt::shown_page_title(*state), "Page 2000");
  EXPECT_EQ(state->workers.shown_source, PageSource::LaidOut);
}

// The thread lives as long as its senders: a step that fails wakes no one, and once every sender is gone
// the thread gives its wake-up back and ends.
TEST(PrefetchThread, EndsOnceEverySenderIsGone) {
  std::atomic<int> wakes{0};
  std::promise<void> released;
  std::future<void> ended = released.get_future();
  PrefetchHandle handle =
      start_prefetch_thread(LayoutHandle{}, WakeHandle([&] { ++wakes; }, [&] { released.set_value(); }), nullptr);
  // The receiver takes it: nothing comes back.
  ASSERT_FALSE(handle.requests
                   .send(prefetch_request::Page{"key", onestore::ExGuid{},
                                                [] {
                                                  return std::expected<onestore::Page, std::string>(
                                                      std::unexpected(std::string("gone")));
                                                }})
                   .has_value());
  { PrefetchSender last = std::move(handle.requests); }
  ASSERT_EQ(ended.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_EQ(wakes.load(), 0);
}

}  // namespace prefetch_test
}  // namespace
