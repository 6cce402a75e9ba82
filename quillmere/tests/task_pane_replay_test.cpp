// The task pane in the running program: a notebook of two sections written by the notebook library,
// opened as `quillmere FOLDER`. A replay script types two paragraphs on the first page, the first tagged
// To Do with Ctrl+1, the second with a misspelt word, then switches the pane through its modes: Find
// Tags from the command palette (the tagged paragraph listed under its tag), Alt+O and a query typed into
// the pane's field (the page found and listed), Escape back to the page and F7 (the misspelt word and
// its suggestions), then Alt+O twice, which leaves the pane closed. The window's
// tree is dumped and a snapshot taken in each mode (kept in QUILLMERE_KEEP_SNAPSHOTS when that is set).
// A second program lists a note tagged today under each of the Tags Summary's date choices in turn.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "quillmere/tests/window_fixture.hpp"

namespace {
namespace task_pane_replay_test {

using namespace quillmere::testing;

std::string palette_command(const std::string& name) {
  return "modifiers control shift\nkey p\nmodifiers\nwait 150\ntype " + name + "\nwait 150\nkey Enter\n";
}

class TaskPaneReplay : public WindowProgram {};

TEST_F(TaskPaneReplay, ThePaneShowsTagsResultsAndTheSpellingCheck) {
  const bool dictionary = std::filesystem::exists("/usr/share/hunspell/en_US.dic");
  const std::string folder = two_section_notebook(path("Household"), path("listing"), "Archive", "Old notes");
  const std::string tags = path("tags.txt"), results = path("results.txt"), spelling = path("spelling.txt"),
                    closed = path("closed.txt");
  const std::string script = make_file(
      "pane.txt", "resize 1180 760\nwait 1500\n"
                  "move 500 400\npress\nrelease\ntype Buy seeds\n"
                  "modifiers control\nkey 1\nmodifiers\n"
                  "key Enter\ntype Water the tomatos\nwait 1500\n" +
                      palette_command("Find Tags") + "wait 1500\naccessibility " + tags + "\nsnapshot " +
                      path("tags.png") + "\nwait 300\n"
                      "modifiers alt\nkey o\nmodifiers\nwait 300\ntype seeds\nwait 1500\naccessibility " +
                      results + "\nsnapshot " + path("results.png") + "\nwait 300\n"
                      "key Escape\nwait 300\nkey F7\nwait 2500\naccessibility " + spelling + "\nsnapshot " + path("spelling.png") +
                      "\nwait 300\n" + "modifiers alt\nkey o\nmodifiers\nwait 300\nmodifiers alt\nkey o\nmodifiers\n"
                      "wait 800\naccessibility " + closed + "\nwait 200\nquit\n");
  const Outcome outcome = run({folder}, on_screen({{"QUILLMERE_REPLAY", script}, {"XDG_CACHE_HOME", path("cache")},
                                                   {"XDG_CONFIG_HOME", path("config")}}),
                              std::chrono::seconds(120));
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  // The snapshots are for looking at (a result row shows today's date): kept where the caller asks.
  if (const char* keep = std::getenv("QUILLMERE_KEEP_SNAPSHOTS"))
    for (const char* name : {"tags.png", "results.png", "spelling.png"}) {
      std::error_code failed;
      std::filesystem::copy_file(path(name), std::filesystem::path(keep) / name,
                                 std::filesystem::copy_options::overwrite_existing, failed);
      EXPECT_FALSE(failed) << name << ": " << failed.message();
    }

  const std::string tagged = slurp(tags);
  EXPECT_NE(tagged.find("Tags Summary"), std::string::npos) << tagged << outcome.err;
  EXPECT_NE(tagged.find("Group tags by:"), std::string::npos) << tagged;
  EXPECT_NE(tagged.find("To Do"), std::string::npos) << tagged;
  EXPECT_NE(tagged.find("Buy seeds"), std::string::npos) << tagged;
  EXPECT_NE(tagged.find("Show only unchecked items"), std::string::npos) << tagged;

  const std::string found = slurp(results);
  EXPECT_NE(found.find("Search Results"), std::string::npos) << found << outcome.err;
  EXPECT_NE(found.find("Sort by Date Modified"), std::string::npos) << found;
  EXPECT_NE(found.find("Spring garden"), std::string::npos) << found;
  EXPECT_EQ(found.find("Group tags by:"), std::string::npos) << found;

  if (dictionary) {
    const std::string checked = slurp(spelling);
    EXPECT_NE(checked.find("Current spelling:"), std::string::npos) << checked << outcome.err;
    EXPECT_NE(checked.find("tomatos"), std::string::npos) << checked;
    EXPECT_NE(checked.find("Add to Dictionary"), std::string::npos) << checked;
    EXPECT_EQ(checked.find("Sort by Date Modified"), std::string::npos) << checked;
  }
  // Alt+O opened Search Results over Spelling, and again closed it.
  const std::string none = slurp(closed);
  EXPECT_EQ(none.find("Search Results"), std::string::npos) << none << outcome.err;
  EXPECT_EQ(none.find("Current spelling:"), std::string::npos) << none;
}

// The Tags Summary's "Search:" choices by their days: a paragraph tagged To Do today is listed under
// "Today's notes" and "This week's notes", not under "Yesterday's notes" or "Older notes". Each choice is
// made in the combo's menu with the keyboard, counted from its first row.
TEST_F(TaskPaneReplay, TheTagsSummarysDateChoicesKeepTheNotesOfTheirDays) {
  const std::string folder = two_section_notebook(path("Household"), path("listing"), "Archive", "Old notes");
  const auto choose = [&](int downs, const std::string& dump) {
    std::string steps = "move 1050 735\npress\nrelease\nwait 400\nkey Home\n";
    for (int i = 0; i < downs; ++i) steps += "key Down\n";
    return steps + "key Enter\nwait 600\naccessibility " + path(dump) + "\n";
  };
  const std::string script = make_file(
      "dates.txt", "resize 1180 760\nwait 1500\n"
                   "move 500 400\npress\nrelease\ntype Buy seeds\nmodifiers control\nkey 1\nmodifiers\nwait 1500\n" +
                       palette_command("Find Tags") + "wait 1500\n" + choose(6, "yesterday.txt") +
                       choose(5, "today.txt") + choose(7, "week.txt") + choose(9, "older.txt") + "wait 200\nquit\n");
  const Outcome outcome = run({folder}, on_screen({{"QUILLMERE_REPLAY", script}, {"XDG_CACHE_HOME", path("cache")},
                                                   {"XDG_CONFIG_HOME", path("config")}}),
                              std::chrono::seconds(120));
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  struct Case {
    const char* dump;
    const char* choice;
    bool listed;
  };
  for (const Case& c : {Case{"yesterday.txt", "Yesterday's notes", false}, Case{"today.txt", "Today's notes", true},
                        Case{"week.txt", "This week's notes", true}, Case{"older.txt", "Older notes", false}}) {
    const std::string tree = slurp(path(c.dump));
    EXPECT_NE(tree.find(std::string("combo box Search = ") + c.choice), std::string::npos) << c.dump << "\n" << tree;
    EXPECT_EQ(tree.find("list item To Do Buy seeds") != std::string::npos, c.listed) << c.dump << "\n" << tree;
  }
}

}  // namespace task_pane_replay_test
}  // namespace
