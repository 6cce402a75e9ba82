// Worker jobs and the delivery of their results: numbers decide which result is shown, failures are
// always told, the layout and cache locks behave as their owners rely on.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

#include "quillmere/app/jobs/drain.hpp"
#include "quillmere/app/main_window.hpp"

namespace {
namespace jobs_test {

using namespace quillmere;

canvas::CanvasFonts& fonts() {
  static canvas::CanvasFonts shared = canvas::register_font_substitutes();
  return shared;
}

onestore::ExGuid id(std::uint8_t n) {
  onestore::ExGuid made;
  made.guid.bytes[0] = 0x70;
  made.n = n;
  return made;
}

onestore::Page stored_page() {
  auto page = temporary_page({}, 480, 0);
  EXPECT_TRUE(page.has_value());
  return page ? std::move(*page) : onestore::Page{};
}

// A worker state whose layout is the test's fonts and whose wake counts.
struct Workers {
  Workers() {
    state.layout = make_layout_handle(std::shared_ptr<canvas::CanvasFonts>(&fonts(), [](canvas::CanvasFonts*) {}),
                                      &canvas::equation_content());
    state.wake = WakeHandle([this] { ++wakes; });
  }
  // Everything drained; the failures told, as (title, text).
  std::vector<std::pair<std::string, std::string>> drain() {
    std::vector<std::pair<std::string, std::string>> told;
    drain_job_results(state, [&](std::string_view title, std::string_view text) {
      told.emplace_back(std::string(title), std::string(text));
    });
    return told;
  }
  WorkerState state;
  std::atomic<int> wakes = 0;
};

std::optional<onestore::ExGuid> pending_page(const WorkerState& state) {
  if (!state.pending_switch) return std::nullopt;
  const auto* target = std::get_if<switch_target::Page>(&state.pending_switch->target);
  if (!target) return std::nullopt;
  return target->page;
}

TEST(WorkerJobs, OnlyTheNewestJobsPageIsShownWhicheverFinishesLast) {
  Workers workers;
  WorkerJob first = new_worker_job(workers.state);
  WorkerJob second = new_worker_job(workers.state);
  EXPECT_EQ(first.job, 1u);
  EXPECT_EQ(second.job, 2u);
  // The second finishes first; the first, superseded, finishes last.
  finish_section_job(std::move(second), section_read::Page{stored_page(), id(2)});
  finish_section_job(std::move(first), section_read::Page{stored_page(), id(1)});
  EXPECT_EQ(workers.wakes, 2);
  EXPECT_TRUE(workers.drain().empty());
  EXPECT_EQ(pending_page(workers.state), id(2));
  EXPECT_FALSE(workers.state.receiver.try_receive().has_value());
}

TEST(WorkerJobs, FailuresAreToldWhateverTheirNumberAndOnlyTheNewestEndsThePendingSwitch) {
  struct Case {
    const char* name;
    bool from_newest;
    bool still_pending;
  };
  const Case cases[] = {{"superseded", false, true}, {"newest", true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Workers workers;
    WorkerJob older = new_worker_job(workers.state);
    WorkerJob newer = new_worker_job(workers.state);
    workers.state.pending_since = JobClock::now();
    finish_section_job(c.from_newest ? std::move(newer) : std::move(older),
                       std::unexpected(std::string("The section has no pages")));
    const auto told = workers.drain();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], (std::pair<std::string, std::string>{"Couldn't open", "The section has no pages"}));
    EXPECT_EQ(workers.state.pending_since.has_value(), c.still_pending);
    EXPECT_FALSE(workers.state.pending_switch);
  }
}

TEST(WorkerJobs, APoisonedLayoutFailsEveryLaterJob) {
  Workers workers;
  try {
    auto held = workers.state.layout->lock();
    throw std::runtime_error("a layout thread ends abnormally");
  } catch (const std::runtime_error&) {
  }
  for (std::uint8_t n = 1; n <= 2; ++n) {
    finish_section_job(new_worker_job(workers.state), section_read::Page{stored_page(), id(n)});
    const auto told = workers.drain();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].second, "Page layout failed");
  }
  EXPECT_FALSE(workers.state.pending_switch);
}

TEST(WorkerJobs, ALibraryReadIsPostedWithoutLayout) {
  Workers workers;
  workers.state.layout.reset();  // no layout is needed for it
  finish_section_job(new_worker_job(workers.state), section_read::LibraryOnly{nullptr});
  EXPECT_TRUE(workers.drain().empty());
  ASSERT_TRUE(workers.state.pending_library.has_value());
  EXPECT_FALSE(workers.state.pending_library->section.has_value());
  EXPECT_EQ(workers.wakes, 1);
}

TEST(WorkerJobs, CachedPicturesLeaveTheCacheWithTheFirstJobThatTakesThem) {
  const PrefetchCacheHandle cache = make_prefetch_cache();
  {
    auto guard = cache->lock();
    canvas::PagePictures pictures;
    pictures.pictures[id(9)] = canvas::PagePicture{};
    guard->entries.push_back(CacheEntry{CacheKey{"nb\nA.one", id(1)}, std::nullopt, std::move(pictures), 0});
  }
  EXPECT_FALSE(take_cached_pictures(cache, "nb\nA.one", id(2)).has_value());  // another page
  EXPECT_FALSE(take_cached_pictures(cache, "nb\nB.one", id(1)).has_value());  // another section
  auto taken = take_cached_pictures(cache, "nb\nA.one", id(1));
  ASSERT_TRUE(taken.has_value());
  EXPECT_TRUE(taken->pictures.contains(id(9)));
  EXPECT_FALSE(take_cached_pictures(cache, "nb\nA.one", id(1)).has_value());
  EXPECT_TRUE(cache->lock()->entries.empty());
}

TEST(WorkerJobs, APoisonedCacheIsAMiss) {
  const PrefetchCacheHandle cache = make_prefetch_cache();
  cache->lock()->entries.push_back(CacheEntry{CacheKey{"k", id(1)}, std::nullopt, {}, 0});
  try {
    auto held = cache->lock();
    throw std::runtime_error("a prefetch step ends abnormally");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(take_cached_pictures(cache, "k", id(1)).has_value());
}

TEST(WorkerJobs, AJobForAPageOfTheShownSectionTakesItsCachedPictures) {
  Workers workers;
  workers.state.shown_key = "nb\nA.one";
  workers.state.cache->lock()->entries.push_back(CacheEntry{CacheKey{"nb\nA.one", id(1)}, std::nullopt, {}, 0});
  finish_section_job(new_worker_job(workers.state), section_read::Page{stored_page(), id(1)});
  EXPECT_TRUE(workers.drain().empty());
  EXPECT_EQ(pending_page(workers.state), id(1));
  EXPECT_TRUE(workers.state.cache->lock()->entries.empty());
}

TEST(WorkerJobs, AWindowThatHasGoneTakesNothingAndTheJobStillWakes) {
  Workers workers;
  WorkerJob job = new_worker_job(workers.state);
  workers.state.receiver = JobReceiver{};
  finish_section_job(std::move(job), section_read::Page{stored_page(), id(1)});
  EXPECT_EQ(workers.wakes, 1);
}

}  // namespace jobs_test
}  // namespace
