// A notebook a job read, taken up by the window from the jobs' channel in each state the window can be
// in; and the open notebook rebuilt after the window changed its files, keeping its engine.
#include "quillmere/app/services/switch_section.hpp"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "quillmere/app/commands/body_actions.hpp"
#include "quillmere/app/commands/queued_actions.hpp"
#include "quillmere/app/services/settings/saved_settings.hpp"
#include "quillmere/app/services/jobs/continuations.hpp"
#include "quillmere/app/services/saving.hpp"
#include "quillmere/app/services/undo/undo_steps.hpp"
#include "quillmere/app/tests/body_fixture.hpp"
#include "quillmere/app/services/undo/notebook_jobs.hpp"

namespace {
namespace switch_section_test {

namespace bt = quillmere::body_testing;
using namespace quillmere;
using Paths = std::vector<std::string>;

constexpr ui::WindowSize kWindow{900, 600};

// Two notebooks: "Work" (Plans, Trips) and "Home" (Garden), and a window over them without a window.
struct TwoNotebooks {
  bt::TempFolder folder;
  std::unique_ptr<AppState> state;
  std::string work;
  std::string home;

  TwoNotebooks() {
    bt::write_notebook(folder, "Work", {{"Plans.one", "Plan", std::nullopt}, {"Trips.one", "Trip", std::nullopt}});
    bt::write_notebook(folder, "Home", {{"Garden.one", "Beds", std::nullopt}});
    work = (folder / "Work").string();
    home = (folder / "Home").string();
    state = bt::headless_state(false);
    state->cache_dir = folder / "cache";
    state->user_name = "Ann";
  }

  LibraryHandle read(const std::string& notebook) const {
    auto library = read_folder_library(notebook, state->cache_dir.string());
    EXPECT_TRUE(library.has_value()) << (library ? "" : library.error());
    return library ? std::move(*library) : nullptr;
  }
  // The notebook at `notebook` as a job reads one that lists no section.
  static LibraryHandle without_sections(const std::string& notebook) {
    auto library = std::make_shared<Library>(new_library(notebook, "Empty", ""));
    library->content = library_content::Notebook{notebook::Notebook{}, LibraryGroup{}};
    return library;
  }

  // As a job posts it and the frame takes it up.
  std::expected<void, std::string> deliver(LibraryHandle library) {
    finish_section_job(new_worker_job(state->workers), section_read::LibraryOnly{std::move(library)});
    drain_job_results(state->workers, {});
    return take_up_pending_library(*state);
  }

  std::string shown_section() const { return state->section_view ? state->section_view->path : ""; }
  std::string idle() const { return state->sectionless && !state->section_view ? state->sectionless->path : ""; }
  // The sections the queued actions open, as notebook and section.
  std::vector<std::pair<std::string, std::string>> queued_openings() const {
    std::vector<std::pair<std::string, std::string>> out;
    for (const ActionRecord& record : state->outcomes)
      if (const auto* library = std::get_if<action::Library>(&record))
        if (const auto* open = std::get_if<library_action::OpenSection>(&library->request))
          out.emplace_back(open->notebook, open->section);
    return out;
  }
  void run_queued() {
    std::vector<ActionRecord> taken = std::exchange(state->outcomes, {});
    for (ActionRecord& record : taken) {
      auto ran = run_body_action(*state, record);
      ASSERT_TRUE(ran.has_value()) << ran.error();
    }
    bt::frame(*state, kWindow);
  }
};

enum class Before { WorkSectionOpen, HomeSectionOpen, NothingShown, HomeShownWithoutSection };
enum class Posted { Work, WorkWithoutSections };

TEST(SwitchToSection, EachShownStateTakesUpTheNotebookAsItShould) {
  struct Case {
    const char* name;
    Before before;
    Posted posted;
    bool takes_it;             // the posted library becomes the open one
    std::string shown;         // the open section afterwards, relative to the folder ("" none)
    std::string idle;          // which notebook is shown without a section: "Work", "Home" or ""
    bool opens_first_section;  // Plans.one is queued and then shown
  };
  const Case cases[] = {
      {"another notebook's section stays open", Before::HomeSectionOpen, Posted::Work, false, "Home/Garden.one", "",
       false},
      {"the open section's notebook is shown anew at its first section", Before::WorkSectionOpen, Posted::Work, true,
       "", "Work", true},
      {"the open section's notebook, now without sections, stays shown without one", Before::WorkSectionOpen,
       Posted::WorkWithoutSections, true, "", "Work", false},
      {"with nothing shown the notebook becomes the shown one", Before::NothingShown, Posted::Work, true, "", "Work",
       true},
      {"another notebook shown without a section stays so", Before::HomeShownWithoutSection, Posted::Work, false, "",
       "Home", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TwoNotebooks window;
    AppState& state = *window.state;
    switch (c.before) {
      case Before::WorkSectionOpen: bt::show_notebook(state, window.work); break;
      case Before::HomeSectionOpen: bt::show_notebook(state, window.home); break;
      case Before::NothingShown: break;
      case Before::HomeShownWithoutSection: {
        ASSERT_NO_FATAL_FAILURE(show_library(state, window.read(window.home)));
        state.outcomes.clear();  // Home's first section is not opened here
        break;
      }
    }
    bt::frame(state, kWindow);
    const LibraryHandle held = state.open_library;
    LibraryHandle posted = c.posted == Posted::Work ? window.read(window.work) : TwoNotebooks::without_sections(window.work);
    ASSERT_TRUE(posted);

    auto taken = window.deliver(posted);
    ASSERT_TRUE(taken.has_value()) << taken.error();
    EXPECT_FALSE(state.workers.pending_library.has_value());
    EXPECT_EQ(state.open_library, c.takes_it ? posted : held);
    const std::string folder = window.folder.path().string() + "/";
    EXPECT_EQ(window.shown_section(), c.shown.empty() ? "" : folder + c.shown);
    EXPECT_EQ(window.idle(), c.idle.empty() ? "" : folder + c.idle);
    EXPECT_EQ(idle_library(state) != nullptr, !c.idle.empty());
    using Openings = std::vector<std::pair<std::string, std::string>>;
    const Openings first{{window.work, "Plans.one"}};
    EXPECT_EQ(window.queued_openings(), c.opens_first_section ? first : Openings{});
    if (!c.idle.empty()) {
      ASSERT_TRUE(state.library.has_value());
      EXPECT_EQ(state.library->path, folder + c.idle);
    }
    if (!c.opens_first_section) continue;
    // The section opens in a following frame, through the library taken up.
    ASSERT_NO_FATAL_FAILURE(window.run_queued());
    EXPECT_EQ(window.shown_section(), window.work + "/Plans.one");
    EXPECT_EQ(state.open_library, posted);
    ASSERT_TRUE(state.library.has_value());
    Paths tabs;
    for (const ShownSection& section : state.library->sections) tabs.push_back(section.path);
    EXPECT_EQ(tabs, (Paths{"Plans.one", "Trips.one"}));
  }
}

// The shown page holds a change its section refuses, and neither the cache folder nor the data folder
// can keep its text: the save fails, so the section stays open; only the open notebook's handle moved.
TEST(SwitchToSection, AFailingSaveStopsBeforeTheSectionCloses) {
  TwoNotebooks window;
  AppState& state = *window.state;
  bt::show_notebook(state, window.work);
  bt::frame(state, kWindow);
  ASSERT_TRUE(state.section_view);
  const LibraryHandle posted = window.read(window.work);
  const std::filesystem::path blocker = window.folder / "not a folder";
  std::ofstream(blocker) << "x";
  state.cache_dir = blocker / "cache";
  const char* data_home = std::getenv("XDG_DATA_HOME");
  const std::optional<std::string> kept_data_home = data_home ? std::optional<std::string>(data_home) : std::nullopt;
  ::setenv("XDG_DATA_HOME", (blocker / "data").c_str(), 1);
  auto& pending = std::get<canvas::pending_changes::Ok>(state.canvas->editor.pending).ops;
  pending.emplace_back(onestore::page_op::Delete{onestore::ExGuid{onestore::Guid{{0xEE}}, 99}});

  ::testing::internal::CaptureStderr();
  auto taken = window.deliver(posted);
  (void)::testing::internal::GetCapturedStderr();
  if (kept_data_home) ::setenv("XDG_DATA_HOME", kept_data_home->c_str(), 1);
  else ::unsetenv("XDG_DATA_HOME");

  ASSERT_FALSE(taken.has_value());
  EXPECT_NE(taken.error().find("could not be kept"), std::string::npos) << taken.error();
  EXPECT_EQ(window.shown_section(), window.work + "/Plans.one");
  EXPECT_EQ(state.open_library, posted);
  EXPECT_EQ(window.idle(), "");
  EXPECT_TRUE(state.outcomes.empty());
}

// A change of the notebook's files made from the window: the open notebook is rebuilt over them rather
// than opened anew, so its engine and unlocked sections carry on, it is still watched, and the tab row
// lists what the files now hold.
TEST(RebuiltLibrary, TheWindowsOwnChangesKeepTheEngineAndTheTabsFollow) {
  struct Case {
    const char* name;
    std::function<LibraryAction(const std::string&)> change;
    Paths tabs;
    Paths names;
    std::string shown;
  };
  const Case cases[] = {
      {"a rename",
       [](const std::string& work) { return library_action::RenameSection{work, "Plans.one", "Goals"}; },
       {"Goals.one", "Trips.one"}, {"Goals", "Trips"}, "Goals.one"},
      {"a new order",
       [](const std::string& work) {
         return library_action::ReorderSections{work, "", {"Trips.one", "Plans.one"}};
       },
       {"Trips.one", "Plans.one"}, {"Trips", "Plans"}, "Plans.one"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TwoNotebooks window;
    AppState& state = *window.state;
    state.history.run_jobs_in_place = true;
    bt::show_notebook(state, window.work);
    bt::frame(state, kWindow);
    const LibraryHandle before = state.open_library;
    ASSERT_TRUE(before && before->background);
    ASSERT_TRUE(before->watcher);

    ActionRecord record = action::Library{c.change(window.work)};
    auto ran = run_body_action(state, record);
    ASSERT_TRUE(ran.has_value()) << ran.error();
    bt::frame(state, kWindow);

    ASSERT_TRUE(state.open_library);
    EXPECT_NE(state.open_library, before);
    ASSERT_TRUE(state.open_library->background);
    EXPECT_EQ(state.open_library->background->shared.get(), before->background->shared.get());
    EXPECT_TRUE(state.open_library->watcher) << "the local notebook is watched afresh";
    EXPECT_EQ(state.open_library->unlocked.get(), before->unlocked.get());
    ASSERT_TRUE(state.library.has_value());
    Paths tabs;
    Paths names;
    for (const ShownSection& section : state.library->sections) {
      tabs.push_back(section.path);
      names.push_back(section.name);
    }
    EXPECT_EQ(tabs, c.tabs);
    EXPECT_EQ(names, c.names);
    EXPECT_EQ(window.shown_section(), window.work + "/" + c.shown);
  }
}

// On the job road the notebook goes to the window with the job's report; what the job posts on the
// channel must not be taken up as the notebook read anew, which would close the shown section and queue
// the first one in its place.
TEST(RebuiltLibrary, TheSectionFileJobsChannelResultLeavesTheShownSectionOpen) {
  TwoNotebooks window;
  AppState& state = *window.state;
  // Trips alone is opened: a section of the file renamed would still be at work on it as the test ends.
  open_path_in_background(state, window.work + "/Trips.one");
  bt::finish_jobs(state);
  bt::frame(state, kWindow);
  ASSERT_EQ(window.shown_section(), window.work + "/Trips.one");

  ActionRecord record = action::Library{library_action::RenameSection{window.work, "Plans.one", "Goals"}};
  auto ran = run_body_action(state, record);
  ASSERT_TRUE(ran.has_value()) << ran.error();
  ASSERT_TRUE(library_testing::eventually([&] {
    drain_job_results(state.workers, {});
    return state.workers.pending_library.has_value();
  }));
  auto taken = take_up_pending_library(state);
  ASSERT_TRUE(taken.has_value()) << taken.error();
  EXPECT_EQ(window.shown_section(), window.work + "/Trips.one");
  EXPECT_EQ(window.idle(), "");
  EXPECT_TRUE(state.outcomes.empty());
}

// The shown page's undo steps outlive its section's closing: the notebook taken up anew opens at the
// same page, whose editor comes back with its journal.
TEST(SwitchToSection, TheClosedSectionsPageKeepsItsUndoSteps) {
  TwoNotebooks window;
  AppState& state = *window.state;
  bt::show_notebook(state, window.work);
  bt::frame(state, kWindow);
  for (const canvas::EditableOutline& outline : state.canvas->editor.outlines)
    if (!outline.title) (void)canvas::focus_outline(state.canvas->editor, outline.identity);
  record_outcome(state, canvas::type_text(*state.canvas, "more words"));
  ASSERT_TRUE(commit_page_edit(state));
  ASSERT_FALSE(state.canvas->editor.undo.empty());
  const onestore::ExGuid page = *state.section_view->current_page;

  auto taken = window.deliver(window.read(window.work));
  ASSERT_TRUE(taken.has_value()) << taken.error();
  ASSERT_EQ(window.shown_section(), "");
  ASSERT_NO_FATAL_FAILURE(window.run_queued());
  ASSERT_EQ(window.shown_section(), window.work + "/Plans.one");
  ASSERT_EQ(state.section_view->current_page, page);
  EXPECT_FALSE(state.canvas->editor.undo.empty()) << "the page's journal came back with it";
  EXPECT_TRUE(history_can_step(state, HistoryDirection::Undo));
}

// Closing a notebook: its undo entries go in every case, those of other notebooks stay; the window
// shows nothing of it afterwards and the settings are written without it.
TEST(CloseLibrary, TheClosedNotebookLeavesTheWindowAndTheSettings) {
  struct Case {
    const char* name;
    bool home_open;        // Home was opened before Work
    bool close_home;       // Home is closed rather than Work, the one shown
    std::string after;     // the section still shown afterwards, relative to the folder ("" none)
    std::vector<std::pair<std::string, std::string>> opens;  // the openings queued, relative names
    std::vector<std::string> saved;                            // the saved notebooks, relative names
  };
  const Case cases[] = {
      {"the only open notebook, shown", false, false, "", {}, {}},
      {"the shown one of two: the other's first section opens", true, false, "", {{"Home", "Garden.one"}}, {"Home"}},
      {"one open but not shown", true, true, "Work/Plans.one", {}, {"Work"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TwoNotebooks window;
    AppState& state = *window.state;
    if (c.home_open) bt::show_notebook(state, window.home);
    bt::show_notebook(state, window.work);
    bt::frame(state, kWindow);
    ASSERT_EQ(state.open_libraries.size(), c.home_open ? 2u : 1u);
    state.settings_path = window.folder / "settings.json";
    state.settings.notebooks = {window.home, window.work};
    const auto entry = [](const std::string& library) {
      return HistoryEntry{history_entry::Structural{library, undo_op::SectionEntry{"Old", "New", {}}, std::nullopt}};
    };
    state.history.undo = {entry(window.work), entry(window.home)};
    state.history.redo = {entry(window.work)};
    const std::string closed = c.close_home ? window.home : window.work;

    ActionRecord close = action::CloseLibrary{closed};
    auto ran = run_queued_action(state, close);
    ASSERT_TRUE(ran.has_value()) << ran.error();

    const std::string folder = window.folder.path().string() + "/";
    EXPECT_EQ(window.shown_section(), c.after.empty() ? "" : folder + c.after);
    std::vector<std::pair<std::string, std::string>> opens;
    for (const auto& [notebook, section] : c.opens) opens.emplace_back(folder + notebook, section);
    EXPECT_EQ(window.queued_openings(), opens);
    EXPECT_EQ(state.history.undo, std::vector<HistoryEntry>{entry(c.close_home ? window.work : window.home)});
    EXPECT_EQ(state.history.redo.empty(), !c.close_home);
    std::vector<std::string> left;
    for (const LibraryHandle& open : state.open_libraries) left.push_back(open->path);
    std::vector<std::string> saved_paths;
    for (const std::string& name : c.saved) saved_paths.push_back(folder + name);
    EXPECT_EQ(left, saved_paths);
    if (c.opens.empty() && c.after.empty()) {
      EXPECT_FALSE(state.open_library);
    }
    std::ifstream in(*state.settings_path);
    const std::string written{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The closed notebook leaves the list of notebooks; its visited places stay among the recent ones.
    const auto saved = parse_settings(written);
    ASSERT_TRUE(saved.has_value()) << saved.error();
    EXPECT_EQ(saved->notebooks, saved_paths) << written;
  }
}

TEST(OpenNotebooks, TheyStayOpenInTheirOrderAndMoveUpAndDown) {
  TwoNotebooks window;
  AppState& state = *window.state;
  bt::show_notebook(state, window.home);
  bt::show_notebook(state, window.work);
  bt::frame(state, kWindow);
  const auto order = [&] {
    std::vector<std::string> paths;
    for (const LibraryHandle& open : state.open_libraries) paths.push_back(open->path);
    return paths;
  };
  // Home stays open, its engine with it, while Work's section is shown.
  EXPECT_EQ(order(), (std::vector<std::string>{window.home, window.work}));
  ASSERT_TRUE(state.open_library);
  EXPECT_EQ(state.open_library->path, window.work);
  EXPECT_EQ(find_open_library(state, window.home), state.open_libraries.front());
  // Opening Home again takes its place; it does not come twice.
  bt::show_notebook(state, window.home);
  EXPECT_EQ(order(), (std::vector<std::string>{window.home, window.work}));
  EXPECT_EQ(state.open_library->path, window.home);

  EXPECT_FALSE(move_open_library(state, window.home, true));   // already first
  EXPECT_FALSE(move_open_library(state, window.work, false));  // already last
  EXPECT_TRUE(move_open_library(state, window.work, true));
  EXPECT_EQ(order(), (std::vector<std::string>{window.work, window.home}));
  EXPECT_FALSE(move_open_library(state, "/nowhere", true));

  // Work chosen again in Open Notebook while Home is shown: its section opens through the open handle,
  // with no second reading of the folder.
  state.outcomes.clear();
  open_path_in_background(state, window.work);
  EXPECT_EQ(window.queued_openings(), (std::vector<std::pair<std::string, std::string>>{{window.work, "Plans.one"}}));
  EXPECT_EQ(location_under_way(state.workers), nullptr);

  // The saved list follows the open list, whatever it said before.
  state.settings.notebooks = {"/gone"};
  EXPECT_EQ(gathered_settings(state).notebooks, (std::vector<std::string>{window.work, window.home}));
  // A notebook still being read at the start keeps its saved place meanwhile.
  state.settings.notebooks = {window.work, "/later", window.home};
  state.restoring = {"/later"};
  EXPECT_EQ(gathered_settings(state).notebooks, (std::vector<std::string>{window.work, "/later", window.home}));
}

TEST(OpenNotebooks, TheSavedOnesAreRestoredInTheirPlacesAndAnUnreadableOneStaysListed) {
  TwoNotebooks window;
  AppState& state = *window.state;
  bt::show_notebook(state, window.work);
  const std::string missing = (window.folder / "Gone").string();
  state.settings.notebooks = {window.home, window.work, missing};
  restore_open_libraries(state, true);
  std::vector<std::string> paths;
  for (const LibraryHandle& open : state.open_libraries) paths.push_back(open->path);
  EXPECT_EQ(paths, (std::vector<std::string>{window.home, window.work, missing}));
  EXPECT_TRUE(state.restoring.empty());
  EXPECT_EQ(state.open_library->path, window.work);  // the shown one stays current
  ASSERT_EQ(state.open_libraries.size(), 3u);
  EXPECT_NE(unavailable_text(*state.open_libraries[2]), nullptr);
  EXPECT_EQ(unavailable_text(*state.open_libraries[0]), nullptr);
}

TEST(CloseLibrary, ANotebookTheWindowDoesNotHoldIsRefused) {
  TwoNotebooks window;
  AppState& state = *window.state;
  ActionRecord close = action::CloseLibrary{window.work};
  auto closed = run_queued_action(state, close);
  ASSERT_FALSE(closed.has_value());
  EXPECT_EQ(closed.error(), "No notebook is open");
}

// A section whose page the reader refuses fails to open and the shown one stays; then each tab opens at
// once, the shown one too: nothing of the failed opening is held, and the shown section is not opened a
// second time beside itself (its cache admits one connection).
TEST(SwitchToSection, AfterASectionFailsEveryTabOpensAtOnce) {
  TwoNotebooks two;
  std::filesystem::copy_file(std::string(QUILLMERE_TESTDATA) + "/sample-section.one",
                             std::filesystem::path(two.work) / "Refused.one");
  bt::show_notebook(*two.state, two.work);
  bt::frame(*two.state, kWindow);
  ASSERT_EQ(two.shown_section(), two.work + "/Plans.one");
  const auto open = [&](const std::string& section) {
    two.state->outcomes.emplace_back(action::Library{library_action::OpenSection{two.work, section}});
    const auto start = std::chrono::steady_clock::now();
    two.run_queued();
    bt::finish_jobs(*two.state);
    return std::chrono::steady_clock::now() - start;
  };
  ::testing::internal::CaptureStderr();
  (void)open("Refused.one");
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(two.shown_section(), two.work + "/Plans.one") << said;
  // Told in words; the reader's own refusal goes to standard error only.
  EXPECT_NE(said.find("Quillmere can\u2019t read this section. The file may be damaged.\n"), std::string::npos) << said;
  EXPECT_FALSE(two.state->workers.pending_since.has_value());
  struct Case {
    std::string section;
  };
  for (const Case& c : {Case{"Plans.one"}, Case{"Trips.one"}, Case{"Plans.one"}}) {
    SCOPED_TRACE(c.section);
    ::testing::internal::CaptureStderr();
    const auto took = open(c.section);
    const std::string failed = ::testing::internal::GetCapturedStderr();
    EXPECT_LT(took, std::chrono::seconds(3)) << failed;
    EXPECT_EQ(two.shown_section(), two.work + "/" + c.section) << failed;
    EXPECT_EQ(failed.find("locked"), std::string::npos) << failed;
  }
}

}  // namespace switch_section_test
}  // namespace
