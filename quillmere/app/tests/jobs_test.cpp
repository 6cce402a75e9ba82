// Worker jobs and the delivery of their results: numbers decide which result is shown, failures are
// always told, the layout and cache locks behave as their owners rely on.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

#include "quillmere/app/jobs/drain.hpp"
#include "quillmere/app/jobs/jobs.hpp"
#include "quillmere/app/main_window.hpp"
#include "quillmere/app/tests/body_fixture.hpp"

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


// --- Loading a section's pages and deleting pages ---

namespace section_pages_test {

using namespace quillmere;
namespace bt = quillmere::body_testing;

// The notebook "Work" of two sections: "Plans.one" with the pages "Plan" and "Second", "Ideas.one" with
// "Idea"; and a library over it.
struct Notebook {
  Notebook() {
    bt::write_notebook(folder, "Work", {{"Plans.one", "Plan", std::nullopt}, {"Ideas.one", "Idea", std::nullopt}});
    bt::add_page(folder / "Work" / "Plans.one", "Second", 10);
    const std::string path = (folder / "Work").string();
    const std::string cache = (folder / "cache").string();
    library = std::make_shared<Library>(new_library(path, "Work", cache));
    auto listed = notebook::list_notebook_folder(path, cache);
    EXPECT_TRUE(listed.has_value());
    if (!listed) return;
    LibraryGroup root = library_tree(listed->tree);
    library->content = library_content::Notebook{std::move(*listed), std::move(root)};
  }
  std::shared_ptr<notebook::Section> open(std::string_view path) const {
    auto opened = open_library_section(*library, path, [] {});
    EXPECT_TRUE(opened.has_value()) << (opened ? "" : opened.error().text);
    return opened ? std::make_shared<notebook::Section>(std::move(*opened)) : nullptr;
  }
  // The titles of a section opened for the question and closed again.
  std::vector<std::string> titles(std::string_view path) const { return titles_of(*open(path)); }
  static std::vector<std::string> titles_of(const notebook::Section& section) {
    std::vector<std::string> out;
    auto pages = notebook::list_section_pages(section);
    EXPECT_TRUE(pages.has_value());
    if (pages)
      for (const onestore::PageListEntry& entry : *pages) out.push_back(entry.title);
    return out;
  }
  static onestore::ExGuid page_titled(const notebook::Section& section, std::string_view title) {
    auto pages = notebook::list_section_pages(section);
    if (pages)
      for (const onestore::PageListEntry& entry : *pages)
        if (entry.title == title) return entry.page;
    ADD_FAILURE() << "no page " << title;
    return {};
  }
  bt::TempFolder folder;
  std::shared_ptr<Library> library;
};

TEST(SectionPages, GroupOfASectionPath) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"Plans.one", ""}, {"Group/Plans.one", "Group"}, {"A/B/C.one", "A/B"}, {"", ""}};
  for (const auto& [path, group] : cases) EXPECT_EQ(section_group(path), group) << path;
}

TEST(SectionPages, LoadsTheWantedPageOrTheFirstAndFailsOutsideTheNotebook) {
  Notebook nb;
  const onestore::ExGuid second = Notebook::page_titled(*nb.open("Plans.one"), "Second");
  struct Case {
    const char* name;
    std::string path;
    std::optional<onestore::ExGuid> wanted;
    std::variant<std::string, const char*> expected;  // the chosen page's title, or the failure
  };
  const Case cases[] = {
      {"no page wanted", "Plans.one", std::nullopt, std::string("Plan")},
      {"the wanted page", "Plans.one", second, std::string("Second")},
      {"a wanted page gone", "Plans.one", id(200), std::string("Plan")},
      {"a section not listed", "Nope.one", std::nullopt, kSectionNotInNotebook},
      {"a group not listed", "Group/Plans.one", std::nullopt, kSectionNotInNotebook},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto loaded = load_section_pages(nb.open("Plans.one"), nb.library, c.path, c.wanted);
    if (const auto* failure = std::get_if<const char*>(&c.expected)) {
      ASSERT_FALSE(loaded.has_value());
      EXPECT_EQ(loaded.error(), *failure);
      continue;
    }
    ASSERT_TRUE(loaded.has_value()) << loaded.error();
    EXPECT_EQ(loaded->page.title, std::get<std::string>(c.expected));
    const LoadedSection& section = *loaded->section;
    ASSERT_EQ(section.pages.size(), 2u);
    EXPECT_EQ(section.entries[section.index].path, "Plans.one");
    EXPECT_EQ(loaded_section_key(section), compose_key(*nb.library, "Plans.one"));
  }
}

TEST(SectionPages, DeletingNoPagesSubmitsNothingAndDeletingEveryPageLeavesASectionThatCannotLoad) {
  Notebook nb;
  const auto plans = nb.open("Plans.one");
  ASSERT_TRUE(delete_pages_in_section(*nb.library, *plans, page_removal::Pages{}, {}, [] {}).has_value());
  auto queued = notebook::queued_edits(*plans);
  ASSERT_TRUE(queued.has_value());
  EXPECT_TRUE(queued->empty());

  const page_removal::Pages all{{Notebook::page_titled(*plans, "Plan"), Notebook::page_titled(*plans, "Second")}};
  ASSERT_TRUE(delete_pages_in_section(*nb.library, *plans, all, {}, [] {}).has_value());
  for (const bool wanted : {false, true}) {
    auto loaded = load_section_pages(plans, nb.library, "Plans.one",
                                     wanted ? std::optional(all.pages[0]) : std::nullopt);
    ASSERT_FALSE(loaded.has_value());
    EXPECT_EQ(loaded.error(), kSectionHasNoPages);
  }
}

TEST(SectionPages, AMovedPageReachesItsTargetBeforeItLeaves) {
  struct Case {
    const char* name;
    bool into_open_target;
    std::vector<std::string> left_in_plans;
  };
  const Case cases[] = {{"moved", false, {"Second"}}, {"copied into an open target", true, {"Plan", "Second"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Notebook nb;
    {
      const auto plans = nb.open("Plans.one");
      const page_removal::Move move{"Ideas.one", Notebook::page_titled(*plans, "Plan"), c.into_open_target};
      auto moved = delete_pages_in_section(*nb.library, *plans, move, {}, [] {});
      ASSERT_TRUE(moved.has_value()) << moved.error();
    }
    EXPECT_EQ(nb.titles("Plans.one"), c.left_in_plans);
    EXPECT_EQ(nb.titles("Ideas.one"), (std::vector<std::string>{"Idea", "Plan"}));
  }
}

TEST(SectionPages, AMoveToASectionNotListedFailsAndKeepsThePage) {
  Notebook nb;
  {
    const auto plans = nb.open("Plans.one");
    const page_removal::Move move{"Nope.one", Notebook::page_titled(*plans, "Plan"), false};
    EXPECT_FALSE(delete_pages_in_section(*nb.library, *plans, move, {}, [] {}).has_value());
  }
  EXPECT_EQ(nb.titles("Plans.one"), (std::vector<std::string>{"Plan", "Second"}));
}

}  // namespace section_pages_test

}  // namespace jobs_test
}  // namespace
