// Deleting a section from its tab in the running program: a notebook of three sections opened as
// `quillmere FOLDER`, a replay script that right-clicks the second tab and chooses the menu's "Delete"
// with the keys; the question before it is answered "Delete" by the dialog program's stand-in.
// The change runs on the notebook's section-file job and comes back to the window as its completion;
// the notebook folder, read through the notebook library, then holds the section in its recycle bin, and
// the window's tab row, read from its accessibility tree, no longer has the section's tab.
//
// The place is the tab row's at 900 × 600 (the same as the window tests' headless frames draw it): the
// second tab's middle.
#include <gtest/gtest.h>

#include <sstream>
#include <thread>

#include "notebook/notebook.hpp"
#include "quillmere/tests/window_fixture.hpp"

namespace {
namespace section_delete_replay_test {

using namespace quillmere::testing;
using Paths = std::vector<std::string>;

const char* const kSections[] = {"Plans", "Ideas", "Trips"};

class SectionDelete : public WindowProgram {
 protected:
  std::string notebook_folder() { return sections_notebook(path("Work"), path("listing"), kSections, "Plan"); }

  std::optional<std::pair<Paths, Paths>> read_back(const std::string& folder) {
    return sections_and_bin(folder, path("reading"));
  }

  // Polls the folder until it reads as `wanted`, for up to 20 s.
  bool reaches(const std::string& folder, const std::pair<Paths, Paths>& wanted) {
    for (int i = 0; i < 200; ++i) {
      if (read_back(folder) == wanted) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
};

// The section tabs' names in a dump of the window's accessibility tree, left to right.
Paths tab_names(const std::string& dump) {
  Paths names;
  std::istringstream lines(dump);
  std::string line;
  while (std::getline(lines, line)) {
    const std::size_t depth = line.find_first_not_of(' ');
    if (depth == std::string::npos) continue;
    std::string node = line.substr(depth);
    if (!node.starts_with("page tab ") || node.starts_with("page tab list")) continue;
    node.erase(0, 9);
    if (const auto mark = node.find(" ["); mark != std::string::npos) node.resize(mark);
    names.push_back(node);
  }
  return names;
}

TEST_F(SectionDelete, TheTabsMenuDeletesTheSectionIntoTheRecycleBin) {
  const std::string folder = notebook_folder();
  const std::string dump = path("after.txt");
  const std::string script = make_file("delete.txt",
                                       kSecondTabMenu + kFirstMenuRow +
                                       "key Down\nkey Down\nkey Enter\n"  // Delete, the third row
                                       "wait 12000\n"
                                       "accessibility " + dump + "\n"
                                       "wait 200\n"
                                       "quit\n");
  const Running program =
      start({folder}, on_screen({{"QUILLMERE_REPLAY", script}, {"XDG_CACHE_HOME", path("cache")},
                                 {"XDG_CONFIG_HOME", path("config")}, kDialogStandIn}));
  const bool deleted = reaches(folder, {{"Plans.one", "Trips.one"}, {"OneNote_RecycleBin/Ideas.one"}});
  const Outcome outcome = finish(program, std::chrono::seconds(120));
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_TRUE(deleted) << "into the recycle bin\n" << outcome.err;
  const auto last = read_back(folder);
  ASSERT_TRUE(last.has_value());
  EXPECT_EQ(last->first, (Paths{"Plans.one", "Trips.one"}));
  EXPECT_EQ(last->second, Paths{"OneNote_RecycleBin/Ideas.one"});
  EXPECT_EQ(tab_names(slurp(dump)), (Paths{"Plans", "Trips"})) << "the deleted section's tab goes";
}

// A notebook's last section goes into the recycle bin as any other does; the notebook then has no tab.
TEST_F(SectionDelete, TheLastSectionGoesIntoTheRecycleBinToo) {
  const char* const only[] = {"Plans"};
  const std::string folder = sections_notebook(path("Alone"), path("listing"), only, "Plan");
  const std::string dump = path("after.txt");
  const std::string script = make_file("delete.txt",
                                       "resize 900 600\nwait 1500\nmove 40 63\npress right\nrelease right\n"
                                       "wait 600\n" + kFirstMenuRow +
                                       "key Down\nkey Down\nkey Enter\n"  // Delete, the third row
                                       "wait 8000\n"
                                       "accessibility " + dump + "\n"
                                       "snapshot " + path("after.png") + "\n"
                                       "wait 200\n"
                                       "quit\n");
  const Running program =
      start({folder}, on_screen({{"QUILLMERE_REPLAY", script}, {"XDG_CACHE_HOME", path("cache")},
                                 {"XDG_CONFIG_HOME", path("config")}, kDialogStandIn}));
  const bool deleted = reaches(folder, {{}, {"OneNote_RecycleBin/Plans.one"}});
  const Outcome outcome = finish(program, std::chrono::seconds(120));
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_TRUE(deleted) << "into the recycle bin\n" << outcome.err;
  EXPECT_EQ(read_back(folder), (std::pair<Paths, Paths>{{}, {"OneNote_RecycleBin/Plans.one"}}));
  EXPECT_EQ(tab_names(slurp(dump)), Paths{}) << slurp(dump);
}

}  // namespace section_delete_replay_test
}  // namespace
