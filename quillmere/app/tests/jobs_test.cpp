// Worker jobs and the delivery of their results: numbers decide which result is shown, failures are
// always told, the layout and cache locks behave as their owners rely on.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>

#include "quillmere/app/state/app_state.hpp"
#include "quillmere/app/services/jobs/completion.hpp"
#include "quillmere/app/services/jobs/drain.hpp"
#include "quillmere/app/services/jobs/jobs.hpp"
#include "quillmere/app/views/page/placeholder.hpp"
#include "quillmere/app/services/library/open_sections.hpp"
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
    state.wake = WakeHandle([wakes = wakes] { ++*wakes; });
  }
  // Everything drained; the failures told, as (title, text).
  std::vector<std::pair<std::string, std::string>> drain() {
    std::vector<std::pair<std::string, std::string>> told;
    drain_job_results(state, [&](std::string_view title, std::string_view text) {
      told.emplace_back(std::string(title), std::string(text));
    });
    return told;
  }
  // Waits for the next result of a job on another thread and drains it with whatever came before.
  std::vector<std::pair<std::string, std::string>> drain_after_result() {
    std::optional<JobResult> next = state.receiver.receive();
    EXPECT_TRUE(next.has_value());
    if (next) (void)state.results.send(std::move(*next));  // back at the end, for the drain to take
    return drain();
  }
  WorkerState state;
  // Shared with the jobs' wakes, which may come after the test has looked.
  std::shared_ptr<std::atomic<int>> wakes = std::make_shared<std::atomic<int>>(0);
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
  EXPECT_EQ(*workers.wakes, 2);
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
  EXPECT_EQ(*workers.wakes, 1);
}

TEST(WorkerJobs, CachedPicturesLeaveTheCacheWithTheFirstJobThatTakesThem) {
  const PrefetchCacheHandle cache = make_prefetch_cache();
  {
    auto guard = cache->lock();
    canvas::PagePictures pictures;
    pictures.pictures[id(9)] = canvas::PagePicture{};
    guard->entries.push_back(CacheEntry{CacheKey{"nb\nA.one", id(1)}, std::nullopt, std::move(pictures), 0, std::nullopt, false});
  }
  EXPECT_FALSE(take_cached_pictures(cache, "nb\nA.one", id(2)).has_value());  // another page
  EXPECT_FALSE(take_cached_pictures(cache, "nb\nB.one", id(1)).has_value());  // another section
  auto taken = take_cached_pictures(cache, "nb\nA.one", id(1));
  ASSERT_TRUE(taken.has_value());
  EXPECT_TRUE(taken->pictures.contains(id(9)));
  EXPECT_FALSE(take_cached_pictures(cache, "nb\nA.one", id(1)).has_value());
  EXPECT_TRUE(cache->lock()->entries.empty());
}

TEST(WorkerJobs, WithoutAShownSectionAPageJobLooksNothingUpInTheCache) {
  Workers workers;  // no shown key
  workers.state.cache->lock()->entries.push_back(CacheEntry{CacheKey{"", id(1)}, std::nullopt, {}, 0, std::nullopt, false});
  finish_section_job(new_worker_job(workers.state), section_read::Page{stored_page(), id(1)});
  EXPECT_TRUE(workers.drain().empty());
  EXPECT_EQ(pending_page(workers.state), id(1));
  EXPECT_EQ(workers.state.cache->lock()->entries.size(), 1u);
}

TEST(WorkerJobs, APoisonedCacheIsAMiss) {
  const PrefetchCacheHandle cache = make_prefetch_cache();
  cache->lock()->entries.push_back(CacheEntry{CacheKey{"k", id(1)}, std::nullopt, {}, 0, std::nullopt, false});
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
  workers.state.cache->lock()->entries.push_back(CacheEntry{CacheKey{"nb\nA.one", id(1)}, std::nullopt, {}, 0, std::nullopt, false});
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
  EXPECT_EQ(*workers.wakes, 1);
}


TEST(WorkerJobs, ACompletionRunsOnlyWhileItsPageIsCurrent) {
  struct Case {
    const char* name;
    std::optional<onestore::ExGuid> current;
    bool runs;
  };
  const Case cases[] = {{"its page", id(1), true}, {"another page", id(2), false}, {"no section", std::nullopt, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto state = std::make_unique<AppState>();
    if (c.current) state->section_view = SectionView{"a.one", "", nullptr, {}, c.current};
    bool ran = false;
    auto done = completion_for_page(id(1), [&](AppState&) -> std::expected<void, std::string> {
      ran = true;
      return {};
    });
    EXPECT_TRUE(done.work(*state).has_value());
    EXPECT_EQ(ran, c.runs);
  }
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
    read();
  }
  // The library read afresh from the folder.
  void read() {
    library = std::make_shared<Library>(new_library(path, "Work", cache));
    auto listed = notebook::list_notebook_folder(path, cache);
    EXPECT_TRUE(listed.has_value());
    if (!listed) return;
    LibraryGroup root = library_tree(listed->tree);
    library->content = library_content::Notebook{std::move(*listed), std::move(root)};
  }
  std::shared_ptr<notebook::Section> open(std::string_view section) const {
    auto opened = open_library_section(*library, section, [] {});
    EXPECT_TRUE(opened.has_value()) << (opened ? "" : opened.error().text);
    return opened ? std::make_shared<notebook::Section>(std::move(*opened)) : nullptr;
  }
  // The titles of a section opened for the question and closed again.
  std::vector<std::string> titles(std::string_view section) const { return titles_of(*open(section)); }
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
  const std::string path = (folder / "Work").string();
  const std::string cache = (folder / "cache").string();
  std::shared_ptr<Library> library;
};

std::string shown_title(const WorkerState& state) {
  if (!state.pending_switch) return "(none)";
  const auto* section = std::get_if<switch_target::Section>(&state.pending_switch->target);
  if (!section) return "(not a section)";
  for (const onestore::PageListEntry& entry : section->section->pages)
    if (entry.page == section->section->page) return entry.title;
  return "(no title)";
}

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

TEST(SectionJobs, TheSidebarStartsNothingForTheNotebookAlreadyShown) {
  Notebook nb;
  struct Case {
    const char* name;
    std::string location;
    std::optional<std::string> section;
    bool starts;
  };
  const Case cases[] = {
      {"the shown notebook", nb.path, std::nullopt, false},
      {"its shown section", nb.path, "Plans.one", false},
      {"another of its sections", nb.path, "Ideas.one", true},
      {"another notebook", nb.path + "-other", std::nullopt, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Workers workers;
    const LibraryHandle listed[] = {nb.library};
    const SidebarContext context{listed, nb.library.get(), "Plans.one", nb.cache, [] {}};
    EXPECT_EQ(spawn_sidebar_job(workers.state, context, c.location, c.section), c.starts);
    EXPECT_EQ(workers.state.job_counter, c.starts ? 1u : 0u);
    if (c.starts) (void)workers.drain_after_result();
  }
}

TEST(SectionJobs, TheSidebarOpensTheWantedSectionOrTheFirstOfAListedLibrary) {
  Notebook nb;
  const struct {
    std::optional<std::string> wanted;
    std::string title;
  } cases[] = {{"Ideas.one", "Idea"}, {"Gone.one", "Plan"}, {std::nullopt, "Plan"}};
  for (const auto& c : cases) {
    Workers workers;
    const LibraryHandle listed[] = {nb.library};
    ASSERT_TRUE(spawn_sidebar_job(workers.state, SidebarContext{listed, nullptr, std::nullopt, nb.cache, [] {}},
                                  nb.path, c.wanted));
    EXPECT_TRUE(workers.drain_after_result().empty());
    EXPECT_EQ(shown_title(workers.state), c.title);
  }
}

TEST(SectionJobs, TheSidebarBuildsAFreshLibraryInPlaceOfAListedOneThatFailedToOpen) {
  Notebook nb;
  auto failed = std::make_shared<Library>(new_library(nb.path, "Work", nb.cache));
  failed->content = library_content::Unavailable{"The folder could not be read"};
  Workers workers;
  const LibraryHandle listed[] = {failed};
  ASSERT_TRUE(
      spawn_sidebar_job(workers.state, SidebarContext{listed, nullptr, std::nullopt, nb.cache, [] {}}, nb.path, {}));
  EXPECT_TRUE(workers.drain_after_result().empty());
  EXPECT_EQ(shown_title(workers.state), "Plan");
  const auto* shown = std::get_if<switch_target::Section>(&workers.state.pending_switch->target);
  ASSERT_NE(shown, nullptr);
  EXPECT_NE(shown->section->library, failed);
}

TEST(SectionJobs, ALockedSectionOpensOnceUnlockedThroughTheSameLibrary) {
  Notebook nb;
  {
    auto opened = notebook::list_notebook_folder(nb.path, nb.cache);
    ASSERT_TRUE(opened.has_value());
    ASSERT_TRUE(notebook::set_section_password(*opened, "Ideas.one", "pw", std::nullopt).has_value());
  }
  nb.read();
  Workers workers;
  spawn_open_section_at_job(workers.state, OpenSectionAtRequest{[] {}, nb.library, "Ideas.one", std::nullopt, nullptr});
  const auto refused = workers.drain_after_result();
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0].second, "The section is password protected");

  auto unlocked = with_library_notebook(*nb.library, [](notebook::Notebook& opened) {
    return notebook::unlock_section_caches(opened, "Ideas.one", "pw");
  });
  ASSERT_TRUE(unlocked && unlocked->has_value());
  remember_unlocked_section(*nb.library, "Ideas.one", **unlocked);
  spawn_open_section_at_job(workers.state, OpenSectionAtRequest{[] {}, nb.library, "Ideas.one", std::nullopt, nullptr});
  EXPECT_TRUE(workers.drain_after_result().empty());
  EXPECT_EQ(shown_title(workers.state), "Idea");
  EXPECT_EQ(workers.state.job_counter, 2u);
}

TEST(SectionJobs, AfterDeletingPagesTheCurrentPageOrItsNeighbourOrTheFirstSectionIsShown) {
  struct Case {
    const char* name;
    std::string section;
    std::vector<std::string> deleted;
    std::string current;
    std::optional<std::string> neighbour;
    std::string shown;  // a page title of the section, or "first:" and the page shown in the first section
  };
  const Case cases[] = {
      {"another page", "Plans.one", {"Second"}, "Plan", std::nullopt, "Plan"},
      {"the current page, with a neighbour", "Plans.one", {"Plan"}, "Plan", "Second", "Second"},
      {"the last page", "Ideas.one", {"Idea"}, "Idea", std::nullopt, "first:Plan"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Notebook nb;
    Workers workers;
    {
      const auto section = nb.open(c.section);
      const auto page = [&](const std::string& title) { return Notebook::page_titled(*section, title); };
      std::vector<onestore::ExGuid> deleted;
      for (const std::string& title : c.deleted) deleted.push_back(page(title));
      std::optional<onestore::ExGuid> neighbour;
      if (c.neighbour) neighbour = page(*c.neighbour);
      DeletePagesRequest request{[] {}, nb.library, section, page_removal::Pages{deleted}, {}, page(c.current), neighbour};
      spawn_section_job(workers.state, std::move(request), &delete_pages_job);
      const auto told = workers.drain_after_result();
      ASSERT_TRUE(told.empty()) << told[0].second;
    }
    ASSERT_TRUE(workers.state.pending_switch);
    if (c.shown.starts_with("first:")) {
      EXPECT_EQ(shown_title(workers.state), c.shown.substr(6));
    } else {
      const auto* target = std::get_if<switch_target::Page>(&workers.state.pending_switch->target);
      ASSERT_NE(target, nullptr);
      EXPECT_EQ(Notebook::page_titled(*nb.open(c.section), c.shown), target->page);
    }
  }
}

TEST(SectionJobs, AFolderIsMadeAbsoluteWithoutItsDotComponents) {
  const std::tuple<std::string_view, std::string_view> cases[] = {
      {"/home/u/Notes", "/home/u/Notes"},
      {"Notes", "/work/dir/Notes"},
      {"./a/./Notes/", "/work/dir/a/Notes"},
      {"/x/../y", "/x/../y"},  // only "." goes
      {"Notes\xFF\xC3", "/work/dir/Notes\xEF\xBF\xBD\xEF\xBF\xBD"},  // the path becomes text
  };
  for (const auto& [given, expected] : cases) EXPECT_EQ(absolute_folder(given, "/work/dir"), std::string(expected)) << given;
  EXPECT_EQ(absolute_folder("", "/work/dir").error(), kEmptyPathNotAbsolute);
}

TEST(SectionJobs, ANewNotebookOpensAtItsFirstPage) {
  bt::TempFolder folder;
  Workers workers;
  const std::string path = (folder / "deeper" / "Fresh").string();  // its parent is made too
  spawn_section_job(workers.state,
                    NewNotebookRequest{[] {}, path, bt::page_titled("Welcome", 1), (folder / "cache").string()},
                    &new_notebook_job);
  EXPECT_TRUE(workers.drain_after_result().empty());
  EXPECT_EQ(shown_title(workers.state), "Welcome");
  EXPECT_TRUE(std::filesystem::is_directory(path));
}

// Every file under `folder` with its bytes, to tell that a failed creation left them as they were.
std::map<std::string, std::string> files_under(const std::filesystem::path& folder) {
  std::map<std::string, std::string> files;
  if (!std::filesystem::exists(folder)) return files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) {
      files[entry.path().string()] = "(folder)";
      continue;
    }
    std::ifstream in(entry.path(), std::ios::binary);
    files[entry.path().string()] = std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return files;
}

TEST(SectionJobs, ANewNotebookWhereSomethingStandsFailsAndLeavesItAsItWas) {
  bt::TempFolder folder;
  Workers made;
  const std::string existing = (folder / "Kept").string();
  spawn_section_job(made.state, NewNotebookRequest{[] {}, existing, bt::page_titled("Kept page", 1), (folder / "cache").string()},
                    &new_notebook_job);
  ASSERT_TRUE(made.drain_after_result().empty());
  std::ofstream(folder / "Letter.txt") << "Dear Ann";
  struct Case {
    const char* name;
    std::string path;
    std::string told;  // the start of the message's text
  };
  const Case cases[] = {
      {"an existing notebook", existing, "There is already a notebook at " + existing + ". Choose another name."},
      {"a file in the way", (folder / "Letter.txt").string(),
       "There is already a file or folder at " + (folder / "Letter.txt").string()},
      {"a file where a folder above must be", (folder / "Letter.txt" / "Notes").string(),
       (folder / "Letter.txt").string() + " is a file, not a folder."},
      {"a folder nothing can be made in", "/proc/quillmere/My Notebook", "Cannot create the folder /proc/quillmere: "},
  };
  const std::map<std::string, std::string> before = files_under(folder.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Workers workers;
    spawn_section_job(workers.state, NewNotebookRequest{[] {}, c.path, bt::page_titled("New", 1), (folder / "cache2").string()},
                      &new_notebook_job);
    const auto told = workers.drain_after_result();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].first, kNewNotebookFailedTitle);
    EXPECT_TRUE(told[0].second.starts_with(c.told)) << told[0].second;
    EXPECT_FALSE(workers.state.pending_switch);
    EXPECT_EQ(files_under(folder.path()), before);
  }
}

TEST(SectionJobs, TheRecycleBinOpensItsFirstCandidateWithPages) {
  Notebook nb;
  {
    const auto ideas = nb.open("Ideas.one");
    const page_removal::Pages idea{{Notebook::page_titled(*ideas, "Idea")}};
    ASSERT_TRUE(delete_pages_in_section(*nb.library, *ideas, idea, {}, [] {}).has_value());
  }
  struct Case {
    const char* name;
    std::vector<std::string> candidates;
    std::string expected;  // the title shown, or the failure
  };
  const Case cases[] = {
      {"an empty one first", {"Ideas.one", "Plans.one"}, "Plan"},
      {"only empty ones", {"Ideas.one"}, kRecycleBinEmpty},
      {"one that cannot open", {"Gone.one", "Plans.one"}, "not listed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Workers workers;
    spawn_section_job(workers.state, RecycleBinRequest{[] {}, nb.library, c.candidates}, &recycle_bin_job);
    const auto told = workers.drain_after_result();
    if (c.expected == "not listed") {
      EXPECT_EQ(told.size(), 1u);  // the first failure ends the job; Plans is not tried
      EXPECT_FALSE(workers.state.pending_switch);
    } else if (c.expected == kRecycleBinEmpty) {
      ASSERT_EQ(told.size(), 1u);
      EXPECT_EQ(told[0].second, kRecycleBinEmpty);
    } else {
      EXPECT_TRUE(told.empty());
      EXPECT_EQ(shown_title(workers.state), c.expected);
    }
  }
}

}  // namespace section_pages_test

}  // namespace jobs_test
}  // namespace

TEST(Placeholder, TheBarsPulseBetweenTheirFaintAndStrongOpacityEveryPeriod) {
  struct Case {
    double since;
    float opacity;
  };
  for (const Case& c : {Case{0, 0.06f}, Case{0.8, 0.12f}, Case{1.6, 0.06f}, Case{0.4, 0.09f}}) {
    const auto bars = quillmere::page_placeholder({0.2f, 0.3f, 0.4f, 1}, c.since);
    ASSERT_EQ(bars.size(), 9u);
    for (const auto& bar : bars) {
      EXPECT_NEAR(bar.colour.a, c.opacity, 1e-5) << c.since;
      EXPECT_EQ(bar.colour.r, 0.2f);
      EXPECT_FLOAT_EQ(bar.rx, (bar.rect.y1 - bar.rect.y0) / 3);
    }
  }
}
