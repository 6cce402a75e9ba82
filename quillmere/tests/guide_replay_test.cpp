// The guide notebook in the running program on the tests' own X screen: written by the program's guide
// writer, it opens as a notebook with its five section tabs, and each of its sections opens at its first
// page with its pages listed.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "quillmere/library/guide.hpp"
#include "quillmere/tests/window_fixture.hpp"

namespace {
namespace guide_replay_test {

using namespace quillmere::testing;
using namespace std::chrono_literals;

class GuideReplay : public WindowProgram {
 protected:
  std::string guide() {
    const std::filesystem::path folder = std::filesystem::path(path("Documents")) / std::string(quillmere::kGuideFolderName);
    std::filesystem::create_directories(folder.parent_path());
    const auto written = quillmere::write_guide_notebook(folder, "Ann");
    EXPECT_TRUE(written.has_value()) << (written ? "" : written.error().message);
    return folder.string();
  }

  // The window's tree after the program has started with `args` and settled.
  std::string tree_after(const std::string& name, std::vector<std::string> args) {
    const std::string script = make_file(name + ".txt", "resize 800 600\nwait 1500\naccessibility " +
                                                            path(name + "-tree.txt") + "\nwait 100\nquit\n");
    args.insert(args.end(), {"--cache", path("cache")});
    const Outcome outcome = run(args, on_screen({{"QUILLMERE_REPLAY", script}}), 90s);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    return slurp(path(name + "-tree.txt"));
  }
};

TEST_F(GuideReplay, ItOpensWithItsFiveSectionTabs) {
  const std::string folder = guide();
  const std::string tree = tree_after("notebook", {"--notebook", folder});
  for (const quillmere::GuideSection& section : quillmere::guide_sections()) {
    const std::string tab = std::filesystem::path(section.file).stem().string();
    EXPECT_NE(tree.find(tab), std::string::npos) << tab << "\n" << tree;
  }
  // The first section is shown at its first page.
  EXPECT_NE(tree.find("frame " + std::string(quillmere::guide_sections()[0].pages[0])), std::string::npos) << tree;
  // Its text and the line that links onwards are on the page.
  EXPECT_NE(tree.find("Quillmere keeps your notes in notebooks"), std::string::npos) << tree;
  EXPECT_NE(tree.find("Next: Keyboard shortcuts"), std::string::npos) << tree;
}

TEST_F(GuideReplay, EachSectionOpensAtItsFirstPageWithItsPagesListed) {
  const std::string folder = guide();
  std::size_t n = 0;
  for (const quillmere::GuideSection& section : quillmere::guide_sections()) {
    SCOPED_TRACE(section.file);
    const std::string first(section.pages[0]);
    const std::string tree =
        tree_after("section-" + std::to_string(n++), {"--section", folder + "/" + std::string(section.file), first});
    EXPECT_NE(tree.find("frame " + first), std::string::npos) << tree;
    for (const std::string_view page : section.pages)
      EXPECT_NE(tree.find(std::string(page)), std::string::npos) << page << "\n" << tree;
  }
}

// With no notebook open, the Help command of the command palette writes the guide into the Documents
// folder and opens it, as this build has no help site.
TEST_F(GuideReplay, TheHelpCommandWritesAndOpensTheGuide) {
  const std::string script =
      make_file("help.txt", "resize 800 600\nwait 300\nmodifiers control shift\nkey p\nmodifiers\nwait 100\n"
                            "type Quillmere Help\nwait 100\nkey Enter\nsettle\naccessibility " +
                                path("help-tree.txt") + "\nwait 100\nquit\n");
  const Outcome outcome = run({"--cache", path("cache")}, on_screen({{"QUILLMERE_REPLAY", script}}), 90s);
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const std::filesystem::path folder = std::filesystem::path(path("Documents")) / std::string(quillmere::kGuideFolderName);
  for (const quillmere::GuideSection& section : quillmere::guide_sections())
    EXPECT_TRUE(std::filesystem::exists(folder / std::string(section.file))) << section.file;
  const std::string tree = slurp(path("help-tree.txt"));
  EXPECT_NE(tree.find("frame " + std::string(quillmere::guide_sections()[0].pages[0])), std::string::npos)
      << tree << outcome.err;
}

// A guide that cannot be written (its Documents folder lies under a file) is told in the window, in the
// "Couldn't open" warning with the guide's name and the reason, as an opening's failure is.
TEST_F(GuideReplay, AGuideThatCannotBeWrittenIsToldInTheWindow) {
  make_file("papers", "a file where the Documents folder's parent would be");
  const std::string script =
      make_file("help.txt", "resize 800 600\nwait 300\nmodifiers control shift\nkey p\nmodifiers\nwait 100\n"
                            "type Quillmere Help\nwait 100\nkey Enter\nwait 2500\nquit\n");
  const std::string standin = std::string(QUILLMERE_TESTDATA) + "/desktop/dialog-standin";
  const Outcome outcome = run({"--cache", path("cache")},
                              on_screen({{"QUILLMERE_REPLAY", script},
                                         {"XDG_DOCUMENTS_DIR", path("papers/Documents")},
                                         {"QUILLMERE_DIALOG_PROGRAM", standin},
                                         {"QUILLMERE_STANDIN_LOG", path("standin.log")}}),
                              90s);
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const std::string log = fs::exists(path("standin.log")) ? slurp(path("standin.log")) : "";
  EXPECT_NE(log.find("--title=Couldn't open"), std::string::npos) << log << outcome.err;
  EXPECT_NE(log.find("--text=\u201C" + std::string(quillmere::kGuideFolderName) + "\u201D can\u2019t be opened.\n"),
            std::string::npos)
      << log;
}

// Asked for while a section is shown, the guide is opened away from the window, which goes on presenting
// frames: the placeholder stands in for the page until the guide's first page is shown. On a loaded
// machine the guide may take longer than the idle pause: the dump waits for it to be shown.
TEST_F(GuideReplay, TheHelpCommandOpensTheGuideBehindThePlaceholder) {
  const std::string section = section_copy("shown.one");
  const std::string dump = path("frames");
  fs::create_directories(dump);
  const std::string script =
      make_file("help.txt", "resize 800 600\nidle 1500\nmodifiers control shift\nkey p\nmodifiers\nwait 100\n"
                            "type Quillmere Help\nwait 100\nkey Enter\nidle 4000\nsettle\naccessibility " +
                                path("help-tree.txt") + "\nwait 100\nquit\n");
  const Outcome outcome = run({"--section", section, "Page 1: launch report data", "--cache", path("cache")},
                              on_screen({{"QUILLMERE_REPLAY", script}, {"QUILLMERE_FRAMES", dump}}), 90s);
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const std::string tree = slurp(path("help-tree.txt"));
  EXPECT_NE(tree.find("frame " + std::string(quillmere::guide_sections()[0].pages[0])), std::string::npos)
      << tree << outcome.err;
  std::size_t frames = 0, waiting = 0;
  for (const auto& entry : fs::directory_iterator(dump)) {
    if (entry.path().extension() != ".png") continue;
    ++frames;
    if (placeholder_shown(png(entry.path().string()))) ++waiting;
  }
  EXPECT_GT(waiting, 0u) << frames << " frames, none with the placeholder";
}

}  // namespace guide_replay_test
}  // namespace
