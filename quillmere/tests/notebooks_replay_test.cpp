// Several notebooks open in the running program, on the tests' own X screen: "Household" (Plans and
// Recipes) and "Work" (Plans and Tasks), both written by the notebook library and named by the settings
// file, Work the one shown last. Started with no path, the window shows Work and lists both notebooks in
// the sidebar in their saved order; a click on Household's Recipes opens it through Household, which
// stayed open; Household's menu moves it below Work and then closes it, and Work's first section is
// shown. The settings file keeps the open notebooks in their order at each step.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "quillmere/tests/window_fixture.hpp"

namespace {
namespace notebooks_replay_test {

using namespace quillmere::testing;

std::string click_at(const std::string& at) { return "move " + at + "\npress left\nrelease left\n"; }
// The rows of a 900 × 600 window with the notebook list shown: 24 points apart, the first notebook's
// middle at y 88.
std::string row_at(int index) { return "120 " + std::to_string(88 + 24 * index); }
std::string menu_row(const std::string& at, int count) {
  std::string keys = "move " + at + "\npress right\nrelease right\nwait 400\n" + kFirstMenuRow;
  for (int i = 0; i < count; ++i) keys += "key Down\n";
  return keys + "key Enter\nwait 300\n";
}

class NotebooksReplay : public WindowProgram {};

TEST_F(NotebooksReplay, SavedNotebooksAreListedTogetherOpenedMovedAndClosed) {
  const std::string household = two_section_notebook(path("Household"), path("listing"), "Recipes", "Lentil soup");
  const std::string work = two_section_notebook(path("Work"), path("listing"), "Tasks", "Call list");
  fs::create_directories(path("config/quillmere"));
  make_file("config/quillmere/settings.json", "{\"notebooks\": [\"" + household + "\", \"" + work +
                                                  "\"], \"current\": \"" + work + "\", \"sidebar\": true}\n");
  // Rows: Household, its Plans and Recipes, then Work, its Plans and Tasks. The notebook menu's rows
  // that can be chosen: the sync line, Rename…, Save As…, Close This Notebook (3), …, New Notebook… (7),
  // then Move Down (8) for the first of two.
  const std::string script = make_file(
      "notebooks.txt", "resize 900 600\nwait 2500\nsnapshot " + path("listed.png") + "\naccessibility " +
                           path("listed.txt") + "\n" + click_at(row_at(2)) + "wait 2500\naccessibility " +
                           path("recipes.txt") + "\n" + menu_row(row_at(0), 8) + "wait 1000\naccessibility " +
                           path("moved.txt") + "\n" + menu_row(row_at(3), 3) + "wait 2500\naccessibility " +
                           path("closed.txt") + "\nwait 200\nquit\n");
  const Running program = start({}, on_screen({{"QUILLMERE_REPLAY", script},
                                                {"XDG_CACHE_HOME", path("cache")},
                                                {"XDG_CONFIG_HOME", path("config")}}));
  const Outcome outcome = finish(program, std::chrono::seconds(300));
  EXPECT_EQ(outcome.status, 0) << outcome.err;

  // Both notebooks listed in their saved order, Work's section shown.
  const std::string listed = slurp(path("listed.txt"));
  const std::size_t first = listed.find("tree item Household"), second = listed.find("tree item Work");
  EXPECT_TRUE(first != std::string::npos && second != std::string::npos && first < second) << listed;
  EXPECT_NE(listed.find("tree item Tasks"), std::string::npos) << listed;
  EXPECT_NE(listed.find("tree item Recipes"), std::string::npos) << listed;
  EXPECT_NE(listed.find("Spring garden"), std::string::npos) << "Work's first page is shown\n" << listed;
  const std::string recipes = slurp(path("recipes.txt"));
  EXPECT_NE(recipes.find("Lentil soup"), std::string::npos) << "Household's section opened\n" << recipes;
  EXPECT_NE(recipes.find("tree item Work"), std::string::npos) << "Work stays listed\n" << recipes;
  // Household moved below Work.
  const std::string moved = slurp(path("moved.txt"));
  const std::size_t work_row = moved.find("tree item Work"), household_row = moved.find("tree item Household");
  EXPECT_TRUE(work_row != std::string::npos && household_row != std::string::npos && work_row < household_row) << moved;
  // Closed: gone from the list, and Work's first section is shown in its place.
  const std::string closed = slurp(path("closed.txt"));
  EXPECT_EQ(closed.find("tree item Household"), std::string::npos) << closed;
  EXPECT_EQ(closed.find("Lentil soup"), std::string::npos) << closed;
  EXPECT_NE(closed.find("tree item Work"), std::string::npos) << closed;
  EXPECT_NE(closed.find("Spring garden"), std::string::npos) << closed;

  const std::string settings = slurp(path("config/quillmere/settings.json"));
  EXPECT_NE(settings.find("\"notebooks\": [\n    \"" + work + "\"\n  ]"), std::string::npos) << settings;

  EXPECT_TRUE(draw::testing::matches_reference("notebooks-replay-listed", png(path("listed.png")), kAllowed, "../app"));
}

// Two notebooks handed to the running window by a second start, one after the other: the one named
// last is shown, even when its section file is held by another program for a while and the first one
// is read long before it.
TEST_F(NotebooksReplay, OfTwoNotebooksHandedOverTheLastNamedIsShown) {
  const std::string first = sections_notebook(path("First"), path("listing"), std::vector<const char*>{"Trips"}, "Harbour walk");
  const std::string last = sections_notebook(path("Last"), path("listing"), std::vector<const char*>{"Ideas"}, "Lighthouse");
  const std::string script = make_file("handed.txt", "resize 900 600\nwait 7000\naccessibility " + path("shown.txt") +
                                                         "\nwait 200\nquit\n");
  const auto env = on_screen({{"QUILLMERE_REPLAY", script}, {"XDG_CACHE_HOME", path("cache")},
                              {"XDG_CONFIG_HOME", path("config")}});
  const Running program = start({}, env);
  std::this_thread::sleep_for(std::chrono::seconds(2));
  // Another program reads the last one's section for a second and a half.
  const int holder = ::open((last + "/Ideas.one").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
  std::thread reader([holder] {
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    ::close(holder);
  });
  const Outcome second = run({first, last}, on_screen({{"XDG_CACHE_HOME", path("cache")}, {"XDG_CONFIG_HOME", path("config")}}));
  reader.join();
  EXPECT_EQ(second.status, 0) << second.err;
  const Outcome outcome = finish(program, std::chrono::seconds(120));
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const std::string shown = slurp(path("shown.txt"));
  EXPECT_NE(shown.find("frame Lighthouse"), std::string::npos) << shown << outcome.err;
  EXPECT_EQ(shown.find("frame Harbour walk"), std::string::npos) << shown;
}

// The notebook's menu offers New iCloud Notebook… last; its dialog suggests a name, and Create (or Enter
// in the name) only says how to turn iCloud Drive on, as this desktop has none: the dialog stays with
// the name kept, the answer stays while a name is typed, and nothing is made in the folder.
TEST_F(NotebooksReplay, NewICloudNotebookIsOfferedAndSaysToTurnOnICloudDrive) {
  const std::string household = two_section_notebook(path("Household"), path("listing"), "Recipes", "Lentil soup");
  fs::create_directories(path("config/quillmere"));
  make_file("config/quillmere/settings.json",
            "{\"notebooks\": [\"" + household + "\"], \"current\": \"" + household + "\", \"sidebar\": true}\n");
  // The menu's rows that can be chosen: the sync line, Rename…, …, Properties… (11), New iCloud Notebook… (12).
  std::string menu = "move " + row_at(0) + "\npress right\nrelease right\nwait 400\n" + kFirstMenuRow;
  for (int i = 0; i < 12; ++i) menu += "key Down\n";
  const std::string script = make_file(
      "cloud.txt", "resize 900 600\nwait 2500\n" + menu + "wait 300\naccessibility " + path("menu.txt") +
                       "\nkey Enter\nwait 600\naccessibility " + path("opened.txt") +
                       "\nkey Enter\nwait 400\naccessibility " + path("created.txt") + "\ntype s\nwait 300\n" +
                       "accessibility " + path("typed.txt") + "\nkey Escape\nwait 400\naccessibility " +
                       path("closed.txt") + "\nquit\n");
  const std::vector<fs::path> before = {fs::directory_iterator(path("")), fs::directory_iterator()};
  const Outcome outcome = finish(start({}, on_screen({{"QUILLMERE_REPLAY", script},
                                                       {"XDG_CACHE_HOME", path("cache")},
                                                       {"XDG_CONFIG_HOME", path("config")}})),
                                 std::chrono::seconds(300));
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  const std::string listed = slurp(path("menu.txt"));
  const std::size_t properties = listed.find("menu item Properties"),
                    cloud = listed.find("menu item New iCloud Notebook… [selected]");
  EXPECT_TRUE(properties != std::string::npos && cloud != std::string::npos && properties < cloud) << listed;
  const std::string opened = slurp(path("opened.txt"));
  EXPECT_NE(opened.find("dialog New iCloud Notebook"), std::string::npos) << opened;
  EXPECT_NE(opened.find("entry Name = iCloud Notebook [focused]"), std::string::npos) << opened;
  const std::string answer = "Turn on iCloud Drive in System Settings.";
  EXPECT_EQ(opened.find(answer), std::string::npos) << opened;
  const std::string created = slurp(path("created.txt"));
  EXPECT_NE(created.find(answer), std::string::npos) << created;
  EXPECT_NE(created.find("entry Name = iCloud Notebook"), std::string::npos) << created;
  const std::string typed = slurp(path("typed.txt"));
  EXPECT_NE(typed.find(answer), std::string::npos) << typed;
  // Create gives the field the focus back with its name selected, so the letter replaced it.
  EXPECT_NE(typed.find("entry Name = s [focused]"), std::string::npos) << typed;
  EXPECT_EQ(slurp(path("closed.txt")).find("New iCloud Notebook"), std::string::npos) << slurp(path("closed.txt"));
  // Only the replay's own files came since (and the run's hidden output files).
  for (const auto& entry : fs::directory_iterator(path(""))) {
    if (std::ranges::find(before, entry.path()) != before.end() || entry.path().filename().string().starts_with("."))
      continue;
    EXPECT_TRUE(entry.path().extension() == ".txt" || entry.path().filename() == "cache") << entry.path();
  }
  EXPECT_FALSE(fs::exists(path("iCloud Notebook"))) << "nothing is made";
}

}  // namespace notebooks_replay_test
}  // namespace
