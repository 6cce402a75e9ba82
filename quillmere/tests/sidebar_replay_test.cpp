// The sidebar in the running program, on the tests' own X screen: a notebook "Household" written by the
// notebook library (Plans and Recipes at the top level, the group Garden with Beds and, in its group
// Old, Seeds; Ideas deleted into the recycle bin) opened as `quillmere FOLDER`. A replay script shows the
// notebook list from the command palette, folds and unfolds Garden, opens Seeds from its row, drags
// Recipes onto Garden's row, and opens the recycle bin, whose bar is over Ideas' page. The folder is
// read back through the notebook library: Recipes lies in Garden.
#include <gtest/gtest.h>

#include <algorithm>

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

// A row's menu opened with a secondary click, then `downs` presses of Down from its first row that can be
// chosen, then `last` ("Enter", or "Right" into a sub-menu).
std::string menu_row(const std::string& at, int downs, const std::string& last = "Enter") {
  // The pointer then leaves the menu, so that no row it rests on opens or closes a sub-menu.
  // Down and Up put the highlight on the first row whether the menu opened with one or none.
  std::string keys = "move " + at + "\npress right\nrelease right\nwait 400\nmove 890 590\nwait 100\n"
                     "key Down\nkey Up\n";
  for (int i = 0; i < downs; ++i) keys += "key Down\n";
  return keys + "key " + last + "\nwait 300\n";
}
std::string sub_row(int downs) {
  std::string keys;
  for (int i = 0; i < downs; ++i) keys += "key Down\n";
  return keys + "key Enter\n";
}

// The rows' menus in the running program, each row's effect read back from the notebook's files once
// the program has ended. At 900 × 600 with the notebook list shown the rows lie 26 points apart from the
// notebook's at y 75; the page list's first row is at (780, 94).
TEST_F(SidebarReplay, EveryKindOfRowsMenuActsOnTheNotebooksFiles) {
  const std::string folder = notebook_folder();
  const std::string plans = "120 101", recipes = "120 127", garden = "120 153", beds = "120 179";
  const std::string household = "120 75", first_page = "780 94";
  const std::string script = make_file(
      "menus.txt",
      "resize 900 600\nwait 1500\n" + palette_command("Notebook List") + "wait 800\n" +
          // Recipes: Section Color, Teal (the fourteenth colour).
          menu_row(recipes, 7, "Right") + "wait 300\n" + sub_row(13) + "wait 1500\n" +
          // Beds: Delete, answered Delete by the stand-in: into the bin. The rows below it move up.
          menu_row(beds, 2) + "wait 2500\n" +
          // Garden: New Section inside it ("Move" has nowhere to go), its name field left as it is.
          menu_row(garden, 2) + "wait 2500\nkey Escape\nwait 300\n" +
          // The notebook (its sync line first): New Section Group at the top level, then its link copied.
          menu_row(household, 6) + "wait 2000\n" + menu_row(household, 4) + "wait 300\n" +
          // Plans: Theme…, its last row; the themes dialog it opens is closed again.
          menu_row(plans, 9) + "wait 600\nkey Escape\nwait 300\n" +
          // Recipes: Move, into Garden/Old (the second group offered).
          menu_row(recipes, 3, "Right") + "wait 300\n" + sub_row(1) + "wait 2500\n" +
          // The new section's page: New Subpage.
          menu_row(first_page, 5) + "wait 1500\n" +
          // Garden, a row higher now that Recipes has left the top level: Rename, to Yard.
          menu_row("120 127", 0) + "wait 300\ntype Yard\nkey Enter\nwait 2500\n" +
          "accessibility " + path("after.txt") + "\nwait 200\nquit\n");
  const Running program =
      start({folder}, on_screen({{"QUILLMERE_REPLAY", script},
                                 {"XDG_CACHE_HOME", path("cache")},
                                 {"XDG_CONFIG_HOME", path("config")},
                                 {"QUILLMERE_TRACE_ACTIONS", "1"},
                                 {"QUILLMERE_DIALOG_PROGRAM", std::string(QUILLMERE_TESTDATA) + "/desktop/dialog-standin"},
                                 {"QUILLMERE_STANDIN_STATUS", "0"},
                                 {"QUILLMERE_STANDIN_LOG", path("standin.log")}}));
  const Outcome outcome = finish(program, std::chrono::seconds(120));
  EXPECT_EQ(outcome.status, 0) << outcome.err;

  auto listed = notebook::list_notebook_folder(folder, path("reading"));
  ASSERT_TRUE(listed.has_value());
  Paths sections, groups, binned;
  std::optional<std::uint32_t> recipes_colour;
  std::string subpage_section;
  const auto walk = [&](auto&& self, const auto& group) -> void {
    for (const auto& section : group.sections) {
      if (section.path.starts_with(notebook::kRecycleBinFolder)) {
        if (!section.path.ends_with(notebook::kDeletedPagesFile)) binned.push_back(section.path);
        continue;
      }
      sections.push_back(section.path);
      if (const auto* readable = std::get_if<notebook::section_state::Readable>(&section.state);
          readable && section.path.ends_with("Recipes.one"))
        recipes_colour = readable->color;
    }
    for (const auto& child : group.groups) {
      groups.push_back(child.path);
      self(self, child);
    }
  };
  walk(walk, listed->tree);
  EXPECT_EQ(sections, (Paths{"Plans.one", "Yard/New Section 1.one", "Yard/Old/Seeds.one", "Yard/Old/Recipes.one"}))
      << outcome.err;
  std::ranges::sort(groups);
  EXPECT_EQ(groups, (Paths{"New Section Group", std::string(notebook::kRecycleBinFolder), "Yard", "Yard/Old"}));
  EXPECT_EQ(binned, (Paths{"OneNote_RecycleBin/Ideas.one", "OneNote_RecycleBin/Beds.one"}));
  EXPECT_EQ(recipes_colour, std::optional<std::uint32_t>(0xCABC4D)) << "Teal, as the file keeps it";

  // The new section's first page has its subpage under it.
  auto section = notebook::open_standalone_section(folder + "/Yard/New Section 1.one", path("alone"), std::nullopt, nullptr);
  ASSERT_TRUE(section.has_value());
  auto pages = notebook::list_section_pages(*section);
  ASSERT_TRUE(pages.has_value());
  ASSERT_EQ(pages->size(), 2u);
  EXPECT_EQ((*pages)[0].level, 1u);
  EXPECT_EQ((*pages)[1].level, 2u);

  // What has no file to change: the question asked, the link copied, the theme's scope.
  const std::string asked = slurp(path("standin.log"));
  EXPECT_NE(asked.find("Are you sure you want to move this section to this notebook's Recycle Bin?"), std::string::npos)
      << asked;
  EXPECT_NE(outcome.err.find("Action copy-link link=onenote:///" + folder + "\n"), std::string::npos) << outcome.err;
  EXPECT_NE(outcome.err.find("Action themes scope=1 "), std::string::npos) << outcome.err;
}

}  // namespace sidebar_replay_test
}  // namespace
