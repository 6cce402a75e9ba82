// The results workers hand back, applied to a headless window as the event loop applies them: what each
// kind shows or warns about, and the results dropped because the window moved on meanwhile.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "quillmere/app/services/content.hpp"
#include "quillmere/app/services/jobs/continuations.hpp"
#include "quillmere/app/services/switch_section.hpp"
#include "quillmere/app/tests/body_fixture.hpp"
#include "quillmere/app/tests/posted_work.hpp"
#include "quillmere/desktop/tests/standin.hpp"

namespace {
namespace continuations_test {

using namespace quillmere;
namespace bt = quillmere::body_testing;
namespace fs = std::filesystem;

class Continuations : public desktop_testing::StandInTest {
 protected:
  void SetUp() override {
    StandInTest::SetUp();
    books.emplace();
    bt::write_notebook(*books, "Work", {{"Plans.one", "Trip plans", std::nullopt}});
    bt::write_notebook(*books, "Home", {{"Garden.one", "Roses", std::nullopt}});
    state = bt::headless_state(false);
    state->cache_dir = folder / "cache";
    // What workers post waits here for the test to take it up.
    state->proxy = EventProxy::unwoken();
  }
  void TearDown() override {
    state.reset();
    books.reset();
    StandInTest::TearDown();
  }
  std::string notebook(const char* name) const { return (*books / name).string(); }
  // The jobs shown and those whose result is dropped alike run to their end (10 s at most).
  void end_jobs() {
    bt::finish_jobs(*state);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!jobs_settled(state->workers) && std::chrono::steady_clock::now() < until) {
      drain_job_results(state->workers, {});
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(jobs_settled(state->workers)) << "a job did not end";
  }
  std::optional<std::string> shown_notebook() const {
    if (!state->section_view) return std::nullopt;
    return state->section_view->notebook;
  }

  std::optional<bt::TempFolder> books;
  std::unique_ptr<AppState> state;
};

TEST_F(Continuations, EachKindShowsWarnsOrDropsAsItsWindowNowIs) {
  struct Case {
    const char* name;
    std::function<void(AppState&)> before;  // the window as the result finds it
    std::function<Continuation()> result;
    std::optional<std::string> shown;        // the notebook shown afterwards
    std::optional<std::string> warning;      // "title|text" of the one message (a warning or a notice), if any
    std::optional<std::string> error;        // what the loop's handler is given
  };
  const std::string work = notebook("Work");
  const std::string home = notebook("Home");
  const Case cases[] = {
      {"a package that failed to unpack", nullptr,
       [] { return continuation::PackageUnpacked{std::unexpected(std::string("The package is damaged"))}; },
       std::nullopt, "Couldn't unpack the notebook|The package is damaged", std::nullopt},
      {"an unpacked package opens its folder", nullptr, [&] { return continuation::PackageUnpacked{home}; }, home,
       std::nullopt, std::nullopt},
      {"a copy saved", nullptr, [] { return continuation::CopySaved{}; }, std::nullopt, std::nullopt, std::nullopt},
      {"a copy that could not be saved", nullptr,
       [] { return continuation::CopySaved{std::unexpected(std::string("Disk full"))}; }, std::nullopt,
       "Couldn't save|Disk full", "Disk full"},
      {"a print that failed", nullptr,
       [] {
         return continuation::Printed{PrintOutcome{printed::Failed{"Page layout failed"}, "Trip plans", kCouldNotPrint}};
       },
       std::nullopt, "Couldn't print|Page layout failed", std::nullopt},
      {"an export written by its worker", nullptr,
       [] {
         return continuation::Printed{
             PrintOutcome{printed::Exported{"/home/u/Trip plans.pdf"}, "Trip plans", kCouldNotExport}};
       },
       std::nullopt, "Exported as PDF|Saved as /home/u/Trip plans.pdf", std::nullopt},
      {"a colour that could not be written", nullptr,
       [&] { return continuation::NotebookColoured{work, std::unexpected(std::string("Couldn't colour the notebook"))}; },
       std::nullopt, "Couldn't open|Couldn't colour the notebook", "Couldn't colour the notebook"},
  };
  std::size_t warned = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    state = bt::headless_state(false);
    state->cache_dir = folder / "cache";
    if (c.before) c.before(*state);
    const WindowPlace before = window_place(*state);
    const auto applied = apply_continuation(*state, c.result());
    EXPECT_EQ(applied ? std::nullopt : std::optional<std::string>(applied.error()), c.error);
    // What it started (the unpacked folder's location job) runs to its end.
    bt::finish_jobs(*state);
    EXPECT_EQ(shown_notebook(), c.shown);
    if (!c.shown) {
      EXPECT_EQ(window_place(*state), before) << "nothing else is shown";
    }
    EXPECT_EQ(location_under_way(state->workers), nullptr) << "no opening is left under way";
    if (c.warning) ++warned;
    const std::vector<std::string> shown = messages_when(warned);
    ASSERT_EQ(shown.size(), warned);
    if (c.warning) {
      EXPECT_EQ(shown.back(), *c.warning);
    }
  }
}

// The colour's continuation reads the shown notebook's listing again: a section added meanwhile by
// another program is listed; a notebook the window no longer shows is left alone.
TEST_F(Continuations, AColourWrittenRefreshesTheShownNotebooksListing) {
  const std::string work = notebook("Work");
  bt::show_notebook(*state, work);
  bt::frame(*state, {800, 600});
  ASSERT_TRUE(state->library.has_value());
  ASSERT_EQ(state->library->sections.size(), 1u);
  auto listed = notebook::list_notebook_folder(work, (folder / "elsewhere").string());
  ASSERT_TRUE(listed.has_value());
  ASSERT_TRUE(notebook::create_section(*listed, "", "Budget", bt::page_titled("Costs", 7)).has_value());
  ASSERT_TRUE(apply_continuation(*state, continuation::NotebookColoured{notebook("Home"), {}}).has_value());
  EXPECT_EQ(state->library->sections.size(), 1u) << "another notebook's colour reads nothing";
  ASSERT_TRUE(apply_continuation(*state, continuation::NotebookColoured{work, {}}).has_value());
  ASSERT_EQ(state->library->sections.size(), 2u);
  EXPECT_EQ(state->library->sections[1].name, "Budget");
  EXPECT_EQ(state->library->current, 0u) << "the shown section stays current";
}

// Choosing the same folder twice before the first opening is done opens it once, on its location job;
// closing the notebook that is being opened, or opening another place meanwhile, drops what arrives; a
// package and an unusable path need no job.
TEST_F(Continuations, OpeningOnItsJobIsNotRepeatedAndClosingDropsIt) {
  const std::string work = notebook("Work");
  open_path_in_background(*state, work);
  // Its table of contents names the same folder.
  fs::path toc;
  for (const fs::directory_entry& file : fs::directory_iterator(work))
    if (file.path().extension() == ".onetoc2") toc = file.path();
  ASSERT_FALSE(toc.empty());
  open_path_in_background(*state, toc.string());
  EXPECT_EQ(state->workers.job_counter, 1u) << "one job opens it";
  ASSERT_NE(location_under_way(state->workers), nullptr);
  EXPECT_TRUE(state->workers.pending_since.has_value()) << "the placeholder waits for it";
  bt::finish_jobs(*state);
  EXPECT_EQ(shown_notebook(), work);
  EXPECT_EQ(bt::shown_page_title(*state), "Trip plans");
  // The job lets go of its count just after its result is posted.
  for (int i = 0; i < 5000 && state->workers.running->load() != 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(location_under_way(state->workers), nullptr);

  const std::string home = notebook("Home");
  open_path_in_background(*state, home);
  close_library(*state, std::make_shared<Library>(new_library(home, "", "")));
  end_jobs();
  EXPECT_EQ(shown_notebook(), work) << "the closed notebook's opening shows nothing";

  // Another place asked for meanwhile: the newer opening is the one shown.
  const std::string other = notebook("Other");
  bt::write_notebook(*books, "Other", {{"Pond.one", "Fish", std::nullopt}});
  open_path_in_background(*state, home);
  open_path_in_background(*state, other);
  end_jobs();
  EXPECT_EQ(shown_notebook(), other);
  EXPECT_EQ(bt::shown_page_title(*state), "Fish");

  const std::uint64_t jobs = state->workers.job_counter;
  std::ofstream(folder / "notes.txt") << "plain text";
  open_path_in_background(*state, (folder / "notes.txt").string());
  EXPECT_EQ(messages_when(1), std::vector<std::string>{std::string(kCouldntOpenTitle) + "|" + std::string(kUnusableOpenPath)});
  open_path_in_background(*state, (fs::path(QUILLMERE_TESTDATA) / "sample-notebook.onepkg").string());
  ASSERT_TRUE(state->dialogs.unpack.has_value()) << "offered for unpacking at once";
  EXPECT_EQ(state->dialogs.unpack->name, "sample-notebook");
  EXPECT_EQ(state->workers.job_counter, jobs) << "no job was started";
  EXPECT_EQ(location_under_way(state->workers), nullptr);
  EXPECT_EQ(shown_notebook(), other);
}

}  // namespace continuations_test
}  // namespace
