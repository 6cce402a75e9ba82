// The sidebar in the running program, on the tests' own X screen: a notebook "Household" written by the
// notebook library (Plans and Recipes at the top level, the group Garden with Beds and, in its group
// Old, Seeds; Ideas deleted into the recycle bin) opened as `quillmere FOLDER`. A replay script shows the
// notebook list from the command palette, folds and unfolds Garden, opens Seeds from its row, drags
// Recipes onto Garden's row, and opens the recycle bin, whose bar is over Ideas' page. The folder is
// read back through the notebook library: Recipes lies in Garden.
#include <gtest/gtest.h>

#include "notebook/notebook.hpp"
#include "quillmere/tests/window_fixture.hpp"

namespace {
namespace sidebar_replay_test {

using namespace quillmere::testing;
using Paths = std::vector<std::string>;

std::string palette_command(const std::string& name) {
  return "modifiers control shift\nkey p\nmodifiers\nwait 150\ntype " + name + "\nwait 150\nkey Enter\n";
}
std::string click_at(const std::string& at) { return "move " + at + "\npress left\nrelease left\n"; }

// Where the rows lie in a 900 × 600 window (points), with Garden unfolded.
const std::string kGardenFold = "31 153";
const std::string kSeedsRow = "120 231";
const std::string kRecipesRow = "120 127";
const std::string kGardenRow = "120 153";

class SidebarReplay : public WindowProgram {
 protected:
  std::string notebook_folder() {
    const std::string folder = two_section_notebook(path("Household"), path("listing"), "Recipes", "Lentil soup");
    auto listed = notebook::list_notebook_folder(folder, path("listing"));
    EXPECT_TRUE(listed.has_value());
    if (!listed) return folder;
    EXPECT_TRUE(notebook::create_section(*listed, "", "Ideas", page_called("Lighthouse idea", 3)).has_value());
    EXPECT_TRUE(notebook::create_section_group(*listed, "", "Garden").has_value());
    EXPECT_TRUE(notebook::create_section(*listed, "Garden", "Beds", page_called("Raised beds", 4)).has_value());
    EXPECT_TRUE(notebook::create_section_group(*listed, "Garden", "Old").has_value());
    EXPECT_TRUE(notebook::create_section(*listed, "Garden/Old", "Seeds", page_called("Seed list", 5)).has_value());
    auto deleted = notebook::delete_notebook_item(*listed, "Ideas.one");
    EXPECT_TRUE(deleted.has_value()) << notebook::to_string(deleted.error());
    return folder;
  }

  // The sections the folder lists, each group's before its groups', the recycle bin left out.
  Paths read_back(const std::string& folder) {
    auto listed = notebook::list_notebook_folder(folder, path("reading"));
    EXPECT_TRUE(listed.has_value());
    Paths out;
    if (!listed) return out;
    const auto walk = [&](auto&& self, const auto& group) -> void {
      for (const auto& section : group.sections) out.push_back(section.path);
      for (const auto& child : group.groups)
        if (child.path != notebook::kRecycleBinFolder) self(self, child);
    };
    walk(walk, listed->tree);
    return out;
  }
};

TEST_F(SidebarReplay, RowsFoldOpenAndTakeADraggedSectionAndTheBinShowsItsBar) {
  const std::string folder = notebook_folder();
  ASSERT_EQ(read_back(folder), (Paths{"Plans.one", "Recipes.one", "Garden/Beds.one", "Garden/Old/Seeds.one"}));
  // The drag: pressed on Recipes, moved in steps onto the middle of Garden's row, which has moved up
  // one row while Recipes is lifted.
  const std::string drag = "move " + kRecipesRow + "\npress left\nwait 100\nmove 120 133\nwait 100\nmove 120 140\n"
                           "wait 100\nmove 120 128\nwait 300\nsnapshot " + path("dragging.png") + "\nrelease left\n";
  const std::string script = make_file(
      "sidebar.txt", "resize 900 600\nwait 1500\n" + palette_command("Notebook List") + "wait 800\n" +
                         "snapshot " + path("shown.png") + "\naccessibility " + path("shown.txt") + "\n" +
                         click_at(kGardenFold) + "wait 400\naccessibility " + path("folded.txt") + "\n" +
                         click_at(kGardenFold) + "wait 400\n" + click_at(kSeedsRow) + "wait 2000\n" +
                         "accessibility " + path("seeds.txt") + "\n" + drag + "wait 3000\n" +
                         "snapshot " + path("moved.png") + "\n" + palette_command("Notebook Recycle Bin") +
                         "wait 2500\nsnapshot " + path("bin.png") + "\naccessibility " + path("bin.txt") +
                         "\nwait 200\nquit\n");
  const Running program = start({folder}, on_screen({{"QUILLMERE_REPLAY", script},
                                                     {"XDG_CACHE_HOME", path("cache")},
                                                     {"XDG_CONFIG_HOME", path("config")}}));
  const Outcome outcome = finish(program, std::chrono::seconds(120));
  EXPECT_EQ(outcome.status, 0) << outcome.err;

  const std::string shown = slurp(path("shown.txt"));
  EXPECT_NE(shown.find("tree item Seeds"), std::string::npos) << shown;
  const std::string folded = slurp(path("folded.txt"));
  EXPECT_NE(folded.find("tree item Garden"), std::string::npos) << folded;
  EXPECT_EQ(folded.find("tree item Seeds"), std::string::npos) << "a folded group's rows are gone\n" << folded;
  const std::string seeds = slurp(path("seeds.txt"));
  EXPECT_NE(seeds.find("Seed list"), std::string::npos) << "the row's click opened Seeds\n" << seeds;

  EXPECT_EQ(read_back(folder), (Paths{"Plans.one", "Garden/Beds.one", "Garden/Recipes.one", "Garden/Old/Seeds.one"}));

  const std::string bin = slurp(path("bin.txt"));
  EXPECT_NE(bin.find("Lighthouse idea"), std::string::npos) << bin;
  EXPECT_NE(bin.find("To restore a page or section, right-click it and choose Restore To."), std::string::npos) << bin;
  EXPECT_NE(bin.find("Content here is deleted after 60 days."), std::string::npos) << bin;

  for (const char* name : {"shown", "dragging", "moved", "bin"})
    EXPECT_TRUE(draw::testing::matches_reference(std::string("sidebar-replay-") + name,
                                                 png(path(std::string(name) + ".png")), kAllowed, "../app"))
        << name;
}

}  // namespace sidebar_replay_test
}  // namespace
