// The recycle bin in the running program: a notebook of two sections, "Ideas" deleted into its recycle
// bin by the notebook library, opened as `quillmere FOLDER`. A replay script runs Notebook Recycle Bin
// from the command palette (the bin opens on a worker job at Ideas' page), then Empty Recycle Bin, whose
// question the tests' stand-in dialog program answers with Continue. The folder is read back through the
// notebook library: the bin holds nothing, Plans stays.
#include <gtest/gtest.h>

#include <thread>

#include "notebook/notebook.hpp"
#include "quillmere/tests/window_fixture.hpp"

namespace {
namespace recycle_replay_test {

using namespace quillmere::testing;
using Paths = std::vector<std::string>;

const std::string kStandIn = std::string(QUILLMERE_TESTDATA) + "/desktop/dialog-standin";
const std::string kBin(notebook::kRecycleBinFolder);
// Ctrl+Shift+P and a command's name, chosen with Enter.
std::string palette_command(const std::string& name) {
  return "modifiers control shift\nkey p\nmodifiers\nwait 150\ntype " + name + "\nwait 150\nkey Enter\n";
}

class RecycleReplay : public WindowProgram {
 protected:
  std::string notebook_folder() {
    const std::string folder =
        two_section_notebook(path("Work"), path("listing"), "Ideas", "Lighthouse idea");
    auto listed = notebook::list_notebook_folder(folder, path("listing"));
    EXPECT_TRUE(listed.has_value());
    if (!listed) return folder;
    auto deleted = notebook::delete_notebook_item(*listed, "Ideas.one");
    EXPECT_TRUE(deleted.has_value()) << notebook::to_string(deleted.error());
    return folder;
  }

  std::optional<std::pair<Paths, Paths>> read_back(const std::string& folder) {
    return sections_and_bin(folder, path("reading"));
  }
};

TEST_F(RecycleReplay, TheBinOpensWithItsPageAndIsEmptiedOnceTheQuestionIsAnswered) {
  const std::string folder = notebook_folder();
  const auto before = read_back(folder);
  ASSERT_TRUE(before.has_value());
  ASSERT_EQ(before->second, Paths{kBin + "/Ideas.one"});
  const std::string bin = path("bin.txt");
  const std::string after = path("after.txt");
  const std::string script = make_file("recycle.txt", "resize 900 600\n"
                                                      "wait 1500\n" +
                                                          palette_command("Notebook Recycle Bin") +
                                                          "wait 2500\n"
                                                          "accessibility " + bin + "\n"
                                                          "wait 300\n" +
                                                          palette_command("Empty Recycle Bin") +
                                                          "wait 5000\n"
                                                          "accessibility " + after + "\n"
                                                          "wait 200\n"
                                                          "quit\n");
  const Running program = start({folder}, on_screen({{"QUILLMERE_REPLAY", script},
                                                     {"XDG_CACHE_HOME", path("cache")},
                                                     {"XDG_CONFIG_HOME", path("config")},
                                                     {"QUILLMERE_DIALOG_PROGRAM", kStandIn},
                                                     {"QUILLMERE_STANDIN_STATUS", "0"},
                                                     {"QUILLMERE_STANDIN_LOG", path("standin.log")}}));
  const Outcome outcome = finish(program, std::chrono::seconds(100));
  EXPECT_EQ(outcome.status, 0) << outcome.err;

  // In the bin: the deleted section's page is the one shown, under the bin's heading.
  const std::string in_bin = slurp(bin);
  EXPECT_NE(in_bin.find("Lighthouse idea"), std::string::npos) << in_bin;
  EXPECT_NE(in_bin.find("Recycle Bin for"), std::string::npos) << in_bin;
  // The question was asked with its own texts.
  const std::string asked = slurp(path("standin.log"));
  EXPECT_NE(asked.find("--title=Are you sure you want to empty the Recycle Bin for this notebook?"), std::string::npos)
      << asked;
  EXPECT_NE(asked.find("--ok-label=Empty Recycle Bin"), std::string::npos) << asked;

  const auto last = read_back(folder);
  ASSERT_TRUE(last.has_value());
  EXPECT_EQ(last->first, Paths{"Plans.one"});
  EXPECT_EQ(last->second, Paths{}) << "the bin is empty";
  // The window left the emptied bin for the notebook's own section.
  const std::string shown = slurp(after);
  EXPECT_EQ(shown.find("Lighthouse idea"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Spring garden"), std::string::npos) << shown;
}

}  // namespace recycle_replay_test
}  // namespace
