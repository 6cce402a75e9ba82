// The results workers hand back, applied to a headless window as the event loop applies them: what each
// kind shows or warns about, and the results dropped because the window moved on meanwhile.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "quillmere/app/content.hpp"
#include "quillmere/app/jobs/continuations.hpp"
#include "quillmere/app/switch_section.hpp"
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
  // What a worker that opened `name` would hand back, started while the window was at `place`.
  Continuation opened(const char* name, WindowPlace place) {
    return continuation::LocationOpened{notebook(name), std::move(place),
                                        open_path_content(notebook(name), state->cache_dir, state->proxy, std::nullopt)};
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
  const auto under_way = [](std::string location) {
    return [location](AppState& s) { s.openings.insert(location); };
  };
  const Case cases[] = {
      {"a folder opened while nothing else happened", under_way(work), [&] { return opened("Work", {}); }, work,
       std::nullopt, std::nullopt},
      {"a folder whose opening was given up", nullptr, [&] { return opened("Work", {}); }, std::nullopt,
       std::nullopt, std::nullopt},
      {"a folder opened for a window that shows another notebook now",
       [&](AppState& s) {
         bt::show_notebook(s, home);
         s.openings.insert(work);
       },
       [&] { return opened("Work", {}); }, home, std::nullopt, std::nullopt},
      {"a folder that names nothing to open", under_way(notebook("Nothing")),
       [&]() -> Continuation {
         return continuation::LocationOpened{notebook("Nothing"), {},
                                             std::unexpected(std::string(kUnusableOpenPath))};
       },
       std::nullopt, std::string(kCouldntOpenTitle) + "|" + std::string(kUnusableOpenPath), std::nullopt},
      {"a package that failed to unpack", nullptr,
       [] { return continuation::PackageUnpacked{std::unexpected(std::string("The package is damaged"))}; },
       std::nullopt, "Couldn't unpack the notebook|The package is damaged", std::nullopt},
      {"an unpacked package opens its folder", [](AppState& s) { s.history.run_jobs_in_place = true; },
       [&] { return continuation::PackageUnpacked{home}; }, home, std::nullopt, std::nullopt},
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
    EXPECT_EQ(shown_notebook(), c.shown);
    if (!c.shown) {
      EXPECT_EQ(window_place(*state), before) << "nothing else is shown";
    }
    EXPECT_TRUE(state->openings.empty()) << "no opening is left under way";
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

// Choosing the same folder twice before the first opening is done opens it once; closing the notebook
// that is being opened drops what arrives; a package and an unusable path need no worker.
TEST_F(Continuations, OpeningOnAWorkerIsNotRepeatedAndClosingDropsIt) {
  const std::string work = notebook("Work");
  open_path_in_background(*state, work);
  // Its table of contents names the same folder.
  fs::path toc;
  for (const fs::directory_entry& file : fs::directory_iterator(work))
    if (file.path().extension() == ".onetoc2") toc = file.path();
  ASSERT_FALSE(toc.empty());
  open_path_in_background(*state, toc.string());
  EXPECT_EQ(state->openings.size(), 1u);
  EXPECT_TRUE(posted_testing::run_completions(*state, 1).empty());
  EXPECT_EQ(shown_notebook(), work);
  EXPECT_EQ(bt::shown_page_title(*state), "Trip plans");
  EXPECT_TRUE(state->openings.empty());

  const std::string home = notebook("Home");
  open_path_in_background(*state, home);
  close_library(*state, std::make_shared<Library>(new_library(home, "", "")));
  EXPECT_TRUE(posted_testing::run_completions(*state, 1).empty());
  EXPECT_EQ(shown_notebook(), work) << "the closed notebook's opening shows nothing";

  std::ofstream(folder / "notes.txt") << "plain text";
  open_path_in_background(*state, (folder / "notes.txt").string());
  EXPECT_EQ(messages_when(1), std::vector<std::string>{std::string(kCouldntOpenTitle) + "|" + std::string(kUnusableOpenPath)});
  open_path_in_background(*state, (fs::path(QUILLMERE_TESTDATA) / "sample-notebook.onepkg").string());
  ASSERT_TRUE(state->dialogs.unpack.has_value()) << "offered for unpacking at once";
  EXPECT_EQ(state->dialogs.unpack->name, "sample-notebook");
  EXPECT_TRUE(state->openings.empty());
  EXPECT_TRUE(state->proxy.take().empty()) << "no worker was started";
  EXPECT_EQ(shown_notebook(), work);
}

}  // namespace continuations_test
}  // namespace
