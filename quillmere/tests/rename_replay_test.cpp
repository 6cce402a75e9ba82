// Renaming a section from its tab in the running program: a notebook of three sections opened as
// `quillmere FOLDER`, a replay script that double-clicks the second tab, types a new name over the old
// one (the field starts with it selected) and presses Enter. The file is renamed on the notebook's
// section-file job; the folder, read through the notebook library, then lists the section under its new
// name in the same place.
//
// The places are the tab row's at 900 × 600: the second tab's middle.
#include <gtest/gtest.h>

#include <thread>

#include "notebook/notebook.hpp"
#include "quillmere/tests/window_fixture.hpp"

namespace {
namespace rename_replay_test {

using namespace quillmere::testing;
using Paths = std::vector<std::string>;

const char* const kSections[] = {"Plans", "Ideas", "Trips"};

class Rename : public WindowProgram {
 protected:
  std::string notebook_folder() { return sections_notebook(path("Work"), path("listing"), kSections, "Plan"); }

  // The top level's sections, read with a cache of the test's own; none while the program is half way
  // through a change.
  std::optional<Paths> read_back(const std::string& folder) {
    auto listed = notebook::list_notebook_folder(folder, path("reading"));
    if (!listed) return std::nullopt;
    Paths read;
    for (const auto& section : listed->tree.sections) read.push_back(section.path);
    return read;
  }

  // Polls the folder until it reads as `wanted`, for up to 20 s.
  bool reaches(const std::string& folder, const Paths& wanted) {
    for (int i = 0; i < 200; ++i) {
      if (read_back(folder) == wanted) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
};

TEST_F(Rename, ADoubleClickedTabTakesTheTypedName) {
  const std::string folder = notebook_folder();
  const std::string script = make_file("rename.txt",
                                       "resize 900 600\n"
                                       "wait 1500\n"
                                       "move 114 63\n"
                                       "press\n"
                                       "release\n"
                                       "press\n"
                                       "release\n"
                                       "wait 600\n"
                                       "type Notes\n"
                                       "key Enter\n"
                                       "wait 6000\n"
                                       "quit\n");
  const Running program =
      start({folder}, on_screen({{"QUILLMERE_REPLAY", script}, {"XDG_CACHE_HOME", path("cache")},
                                 {"XDG_CONFIG_HOME", path("config")}}));
  const bool renamed = reaches(folder, {"Plans.one", "Notes.one", "Trips.one"});
  const Outcome outcome = finish(program, std::chrono::seconds(120));
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_TRUE(renamed) << "renamed in its place\n" << outcome.err;
  EXPECT_EQ(read_back(folder), (std::optional<Paths>(Paths{"Plans.one", "Notes.one", "Trips.one"})));
}

}  // namespace rename_replay_test
}  // namespace
