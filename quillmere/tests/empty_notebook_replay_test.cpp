// Notebooks without pages in the real program. Each sample package, unpacked from the window, opens into
// its notebook: its sections' tabs, the notice of a section without pages, and New Page puts a page into
// the section's file. A notebook without sections, chosen in the Open Notebook dialog, shows the
// empty-notebook notice, and its New Section row makes a section that is then shown. A section file on its
// own without pages opens on the same notice.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "onestore/onestore.hpp"
#include "quillmere/tests/window_fixture.hpp"

namespace {
namespace empty_notebook_replay_test {

using namespace quillmere::testing;

class EmptyNotebookReplay : public WindowProgram {
 protected:
  void SetUp() override {
    WindowProgram::SetUp();
    fs::create_directories(path("Documents"));
  }
  Outcome replay(const std::vector<std::string>& args, const std::string& steps,
                 std::map<std::string, std::optional<std::string>> env = {}) {
    env["QUILLMERE_REPLAY"] = make_file("script.txt", "resize 800 600\nwait 400\n" + steps + "wait 1500\nquit\n");
    return run(args, on_screen(std::move(env)));
  }
};

TEST_F(EmptyNotebookReplay, ASamplePackageUnpackedOpensItsEmptySectionAndTakesANewPage) {
  const char* const packages[] = {"sample-notebook", "sample-folders"};
  for (const char* package : packages) {
    SCOPED_TRACE(package);
    const std::string name = std::string("Unpacked ") + package;
    const std::string opened = path(std::string(package) + "-opened.txt");
    const std::string added = path(std::string(package) + "-added.txt");
    const std::string snapshot = path(std::string(package) + ".png");
    const Outcome outcome =
        replay({"--cache", path("cache"), std::string(QUILLMERE_TESTDATA) + "/" + package + ".onepkg"},
               "type " + name + "\nkey Enter\nwait 3000\nsnapshot " + snapshot + "\naccessibility " + opened +
                   "\nmodifiers control\nkey n\nmodifiers\nwait 1500\naccessibility " + added + "\n");
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const std::string folder = path("Documents/" + name);
    ASSERT_TRUE(fs::is_regular_file(folder + "/A.one")) << outcome.err;
    // The notebook is shown: its sections' tabs and the notice of its first section, which has no pages.
    const std::string tree = slurp(opened);
    EXPECT_EQ(tree.find("Unpack Notebook"), std::string::npos) << tree;
    for (const char* tab : {"A", "B"}) EXPECT_NE(tree.find("tab " + std::string(tab)), std::string::npos) << tree;
    EXPECT_NE(tree.find("No pages in this section"), std::string::npos) << tree;
    EXPECT_TRUE(draw::testing::matches_reference("empty-section-replay", png(snapshot), kAllowed, "../app"));
    // New Page: the notice gives way to the new page, which the section's file keeps.
    EXPECT_EQ(slurp(added).find("No pages in this section"), std::string::npos) << slurp(added);
    const auto stored = read_stored_section(folder + "/A.one");
    ASSERT_TRUE(stored.has_value()) << stored.error();
    EXPECT_EQ(stored->pages.size(), 1u);
    EXPECT_EQ(outcome.err.find("Cannot open"), std::string::npos) << outcome.err;
  }
}

// A section file on its own, given on the command line, opens when it has no pages, as one in a notebook
// does: before, the window stayed on "No notebooks open" and said only that it could not be opened.
TEST_F(EmptyNotebookReplay, ALooseSectionWithoutPagesOpensOnItsNoticeAndTakesANewPage) {
  auto image = onestore::create_section_image("Empty.one", std::nullopt);
  ASSERT_TRUE(image.has_value()) << onestore::to_string(image.error());
  const std::string file = make_file("Empty.one", std::string(image->begin(), image->end()));
  const Outcome outcome = replay({"--cache", path("cache"), file},
                                 "wait 2500\naccessibility " + path("opened.txt") +
                                     "\nmodifiers control\nkey n\nmodifiers\nwait 1500\naccessibility " +
                                     path("added.txt") + "\n",
                                 {kDialogStandIn, {"QUILLMERE_STANDIN_LOG", path("standin.log")}});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const std::string opened = slurp(path("opened.txt"));
  EXPECT_NE(opened.find("No pages in this section"), std::string::npos) << opened;
  EXPECT_EQ(opened.find("No notebooks open"), std::string::npos) << opened;
  EXPECT_EQ(slurp(path("added.txt")).find("No pages in this section"), std::string::npos) << slurp(path("added.txt"));
  EXPECT_EQ(slurp(path("standin.log")), "") << "no dialog: nothing failed";
  const auto stored = read_stored_section(file);
  ASSERT_TRUE(stored.has_value()) << stored.error();
  EXPECT_EQ(stored->pages.size(), 1u) << outcome.err;
}

TEST_F(EmptyNotebookReplay, ANotebookWithoutSectionsShowsItsNoticeAndItsNewSectionRowMakesOne) {
  const std::string folder = path("Bare");
  fs::create_directories(folder);
  auto toc = onestore::create_toc_image("Open Notebook.onetoc2", {});
  ASSERT_TRUE(toc.has_value()) << onestore::to_string(toc.error());
  make_file("Bare/Open Notebook.onetoc2", std::string(toc->begin(), toc->end()));
  // The New Section row stands at (400, 302) in the 800 × 600 window, below the title's two lines: its place in the notice's snapshot.
  const Outcome outcome =
      replay({"--cache", path("cache")},
             "modifiers control\nkey o\nmodifiers\nwait 2500\nsnapshot " + path("bare.png") + "\naccessibility " +
                 path("bare.txt") + "\nmove 400 302\npress\nrelease\nwait 2500\naccessibility " + path("made.txt") + "\n",
             {kDialogStandIn,
              {"QUILLMERE_STANDIN_ANSWER", folder + "/Open Notebook.onetoc2"},
              {"QUILLMERE_STANDIN_LOG", path("standin.log")}});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const std::string tree = slurp(path("bare.txt"));
  EXPECT_NE(tree.find("No sections in this notebook"), std::string::npos) << tree;
  EXPECT_NE(tree.find("New Section"), std::string::npos) << tree;
  EXPECT_TRUE(draw::testing::matches_reference("empty-notebook-replay", png(path("bare.png")), kAllowed, "../app"));
  // The new section is in the folder and shown.
  std::vector<std::string> sections;
  for (const fs::directory_entry& file : fs::directory_iterator(folder))
    if (file.path().extension() == ".one") sections.push_back(file.path().filename().string());
  EXPECT_EQ(sections, std::vector<std::string>{"New Section 1.one"}) << outcome.err;
  const std::string made = slurp(path("made.txt"));
  EXPECT_EQ(made.find("No sections in this notebook"), std::string::npos) << made;
  EXPECT_NE(made.find("tab New Section 1"), std::string::npos) << made;
}

}  // namespace empty_notebook_replay_test
}  // namespace
