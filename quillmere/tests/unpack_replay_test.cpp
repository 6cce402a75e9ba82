// The Unpack Notebook dialog in the real program: a package on the command line opens it; a name typed
// and Enter trace the unpacking job and make the notebook folder in the Documents folder; Escape and
// Cancel trace nothing and make nothing; a refused name keeps the dialog open and warns through the
// desktop's dialog program (the tests' stand-in). A notebook folder chosen in the Open Notebook dialog is
// shown.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "notebook/notebook.hpp"
#include "quillmere/app/services/action_trace.hpp"
#include "quillmere/tests/window_fixture.hpp"

namespace {
namespace unpack_replay_test {

using namespace quillmere::testing;

const std::string kStandIn = std::string(QUILLMERE_TESTDATA) + "/desktop/dialog-standin";

class UnpackReplay : public WindowProgram {
 protected:
  void SetUp() override {
    WindowProgram::SetUp();
    fs::create_directories(path("Documents"));
    write_package();
  }
  // A notebook of one section with the page "Packing list", made by the notebook library and packed by
  // its package writer as "Trip.onepkg".
  void write_package() {
    const std::string folder = path("made/Trip");
    fs::create_directories(path("made"));
    onestore::PageCreation page;
    page.guid.bytes = {0x7A, 0x11, 0x00, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    page.series_guid.bytes = {0x7A, 0x11, 0x00, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    page.title = "Packing list";
    page.author = "Ann";
    page.created = 1'400'000'000;
    auto made = notebook::create_notebook(folder, path("listing"), 0x00E4A88A, page);
    ASSERT_TRUE(made.has_value()) << notebook::to_string(made.error());
    std::vector<notebook::PackageEntry> entries;
    for (const fs::directory_entry& file : fs::directory_iterator(folder)) {
      const std::string name = file.path().filename().string();
      if (!file.is_regular_file() || !(name.ends_with(".one") || name.ends_with(".onetoc2"))) continue;
      const std::string bytes = slurp(file.path().string());
      entries.push_back({name, std::vector<std::uint8_t>(bytes.begin(), bytes.end())});
    }
    // The table of contents first, as a package lists a folder.
    std::stable_partition(entries.begin(), entries.end(),
                          [](const notebook::PackageEntry& entry) { return entry.name.ends_with(".onetoc2"); });
    auto image = notebook::build_package(std::move(entries));
    ASSERT_TRUE(image.has_value()) << notebook::to_string(image.error());
    make_file("Trip.onepkg", std::string(image->begin(), image->end()));
  }
  // The program started with the package, the script run, the jobs traced and the warnings logged.
  Outcome replay(const std::string& steps) {
    const std::string script = make_file("script.txt", "resize 800 600\nwait 400\n" + steps + "quit\n");
    return run({"--cache", path("cache"), path("Trip.onepkg")},
               on_screen({{"QUILLMERE_REPLAY", script},
                          {"QUILLMERE_TRACE_ACTIONS", "1"},
                          {"QUILLMERE_DIALOG_PROGRAM", kStandIn},
                          {"QUILLMERE_STANDIN_LOG", path("standin.log")}}));
  }
  // The name field opens with its text selected: what is typed takes its place.
  static std::string retype(const std::string& name) { return "type " + name + "\n"; }
  std::string standin_log() const { return slurp(path("standin.log")); }
};

TEST_F(UnpackReplay, ANameTypedAndEnterUnpackTheNotebookIntoDocuments) {
  const Outcome outcome =
      replay(retype("Garden Book") + "key Enter\nwait 2500\naccessibility " + path("opened.txt") + "\n");
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const std::string target = path("Documents/Garden Book");
  EXPECT_EQ(quillmere::traced_actions(outcome.err),
            (std::vector<std::string>{"Action unpack package=" + path("Trip.onepkg") + " target=\"" + target +
                                      "\" name=\"Garden Book\" colour=\"\""}))
      << outcome.err;
  EXPECT_TRUE(fs::is_directory(target)) << outcome.err;
  EXPECT_EQ(outcome.err.find("Cannot open"), std::string::npos) << outcome.err;
  // The new notebook is shown: its page is in the window.
  const std::string tree = slurp(path("opened.txt"));
  EXPECT_NE(tree.find("Packing list"), std::string::npos) << tree;
  EXPECT_EQ(tree.find("Unpack Notebook"), std::string::npos) << tree;
  EXPECT_EQ(standin_log(), "") << "no warning";
}

TEST_F(UnpackReplay, EscapeAndCancelTraceNothingAndMakeNothing) {
  struct Case {
    const char* what;
    std::string steps;
  };
  // Cancel stands at (484, 359) in the 800 × 600 window: the dialog's place in its reference image.
  const Case cases[] = {
      {"escape", "key Escape\nwait 300\n"},
      {"cancel", "move 484 359\npress\nrelease\nwait 300\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome outcome = replay(retype("Kept Out") + c.steps + "accessibility " + path("after.txt") + "\n");
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_TRUE(quillmere::traced_actions(outcome.err).empty()) << outcome.err;
    EXPECT_FALSE(fs::exists(path("Documents/Kept Out")));
    EXPECT_FALSE(fs::exists(path("Documents/Trip")));
    EXPECT_EQ(slurp(path("after.txt")).find("Unpack Notebook"), std::string::npos) << slurp(path("after.txt"));
  }
}

TEST_F(UnpackReplay, ARefusedNameWarnsAndKeepsTheDialogOpen) {
  const Outcome outcome = replay(retype("a/b") + "key Enter\nwait 500\naccessibility " + path("tree.txt") + "\n");
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_TRUE(quillmere::traced_actions(outcome.err).empty()) << outcome.err;
  const std::string log = standin_log();
  EXPECT_NE(log.find("--title=Couldn't unpack the notebook"), std::string::npos) << log;
  EXPECT_NE(log.find("--text=Give the notebook a name."), std::string::npos) << log;
  const std::string tree = slurp(path("tree.txt"));
  EXPECT_NE(tree.find("Unpack Notebook"), std::string::npos) << tree;
  EXPECT_NE(tree.find("a/b"), std::string::npos) << "the name kept:\n" << tree;
  EXPECT_FALSE(fs::exists(path("Documents/a")));
}

// A package that is none: the job is traced, then its failure comes back as a warning, and nothing is made.
TEST_F(UnpackReplay, AFailedUnpackingWarnsWithItsReason) {
  make_file("Trip.onepkg", "MSCF and then nothing a cabinet holds");
  const Outcome outcome = replay(retype("Broken") + "key Enter\nwait 1500\n");
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(quillmere::traced_actions(outcome.err).size(), 1u) << outcome.err;
  const std::string log = standin_log();
  EXPECT_NE(log.find("--title=Couldn't unpack the notebook"), std::string::npos) << log;
  EXPECT_EQ(log.find("--text=Give the notebook a name."), std::string::npos) << log;
  EXPECT_FALSE(fs::exists(path("Documents/Broken")));
}

// Open Notebook (Ctrl+O) asks the dialog program for a path; the folder it answers is read on a worker
// and the window then shows the notebook's page.
TEST_F(UnpackReplay, AFolderChosenInTheOpenDialogIsShown) {
  const std::string script = make_file("open.txt", "resize 800 600\nwait 400\nmodifiers control\nkey o\nmodifiers\n"
                                                   "wait 2500\naccessibility " + path("opened.txt") + "\nquit\n");
  const Outcome outcome = run({"--cache", path("cache")},
                              on_screen({{"QUILLMERE_REPLAY", script},
                                         kDialogStandIn,
                                         {"QUILLMERE_STANDIN_ANSWER", path("made/Trip")},
                                         {"QUILLMERE_STANDIN_LOG", path("standin.log")}}));
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.err.find("Cannot open"), std::string::npos) << outcome.err;
  const std::string log = standin_log();
  EXPECT_NE(log.find("--title=Open Notebook"), std::string::npos) << log;
  EXPECT_EQ(log.find("--warning"), std::string::npos) << log;
  const std::string tree = slurp(path("opened.txt"));
  EXPECT_NE(tree.find("Packing list"), std::string::npos) << tree;
}

}  // namespace unpack_replay_test
}  // namespace
