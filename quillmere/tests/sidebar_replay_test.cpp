// The sidebar in the running program, on the tests' own X screen: a notebook "Household" written by the
// notebook library (Plans and Recipes at the top level, the group Garden with Beds and, in its group
// Old, Seeds; Ideas deleted into the recycle bin) opened as `quillmere FOLDER`. A replay script shows the
// notebook list from the command palette, folds and unfolds Garden, opens Seeds from its row, drags
// Recipes onto Garden's row and the group Old out to the top level, and opens the recycle bin, whose bar
// is over Ideas' page. The folder is read back through the notebook library: Recipes lies in Garden, Old
// at the top level with Seeds. A second replay goes through the
// rows' menus of every kind, down to the welcome view's, and reads each effect back from the files; a
// third the rows it leaves alone and the recycle bin's.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <utility>

#include "notebook/notebook.hpp"
#include "onestore/read/header.hpp"
#include "onestore/read/tests/section_fixture.hpp"
#include "quillmere/tests/window_fixture.hpp"

namespace {
namespace sidebar_replay_test {

using namespace quillmere::testing;
using Paths = std::vector<std::string>;

std::string palette_command(const std::string& name) {
  return "modifiers control shift\nkey p\nmodifiers\nwait 150\ntype " + name + "\nwait 150\nkey Enter\n";
}
std::string click_at(const std::string& at) { return "move " + at + "\npress left\nrelease left\n"; }

// Where the rows lie in a 900 × 600 window (points): their middles 24 points apart from the notebook's
// at y 88, the fold arrow of a group at the top level at x 186. `part` moves the point down in the row.
std::string row_at(int index, int part = 0) { return "120 " + std::to_string(88 + 24 * index + part); }
const std::string kGardenFold = "186 160";
const std::string kSeedsRow = row_at(6);
const std::string kRecipesRow = row_at(2);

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

  // The program's environment for a replay of the rows' menus: `script`, a cache and settings of the
  // test's own, the actions traced, and every question and dialog put to the dialogs' stand-in, which
  // answers with its first choice and logs what it was asked; then `more`.
  std::map<std::string, std::optional<std::string>> menus_env(const std::string& script,
                                                              std::map<std::string, std::optional<std::string>> more = {}) {
    more.insert({{"QUILLMERE_REPLAY", script},
                 {"XDG_CACHE_HOME", path("cache")},
                 {"XDG_CONFIG_HOME", path("config")},
                 {"QUILLMERE_TRACE_ACTIONS", "1"},
                 kDialogStandIn,
                 {"QUILLMERE_STANDIN_STATUS", "0"},
                 {"QUILLMERE_STANDIN_LOG", path("standin.log")}});
    return on_screen(std::move(more));
  }

  // The program on `folder` with the replay `script`, a cache and settings of the test's own.
  Outcome replay(const std::string& folder, const std::string& script) {
    const Running program = start({folder}, on_screen({{"QUILLMERE_REPLAY", script},
                                                       {"XDG_CACHE_HOME", path("cache")},
                                                       {"XDG_CONFIG_HOME", path("config")}}));
    return finish(program, std::chrono::seconds(300));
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
  // The drag: pressed on Recipes and lifted; moved down onto Garden's row, below the gap Recipes left,
  // which closes as the pointer goes into Garden; then up onto the middle of Garden's row, which has
  // moved up into that place.
  const std::string drag = "move " + kRecipesRow + "\npress left\nwait 100\nmove " + row_at(2, 6) + "\nwait 100\n" +
                           "move " + row_at(3) + "\nwait 500\nmove " + row_at(2) + "\nwait 500\nsnapshot " +
                           path("dragging.png") + "\nrelease left\n";
  // Then the group Old, now below Recipes in Garden: lifted, its rows fold away, and it goes to the top
  // level from the lower half of Plans' row, where a gap opens before Garden.
  const std::string group_drag = "move " + row_at(5) + "\npress left\nwait 100\nmove " + row_at(5, 6) +
                                 "\nwait 100\nmove " + row_at(1, 6) + "\nwait 600\nsnapshot " + path("gap.png") +
                                 "\nrelease left\n";
  const std::string script = make_file(
      "sidebar.txt", "resize 900 600\nwait 1500\n" + palette_command("Notebook List") + "wait 800\n" +
                         "snapshot " + path("shown.png") + "\naccessibility " + path("shown.txt") + "\n" +
                         click_at(kGardenFold) + "wait 400\naccessibility " + path("folded.txt") + "\n" +
                         click_at(kGardenFold) + "wait 400\n" + click_at(kSeedsRow) + "wait 2000\n" +
                         "accessibility " + path("seeds.txt") + "\n" + drag + "wait 3000\n" +
                         "snapshot " + path("moved.png") + "\naccessibility " + path("moved.txt") + "\n" +
                         group_drag + "wait 3000\n" + palette_command("Notebook Recycle Bin") +
                         "wait 2500\nsnapshot " + path("bin.png") + "\naccessibility " + path("bin.txt") +
                         "\nwait 200\nquit\n");
  const Outcome outcome = replay(folder, script);
  EXPECT_EQ(outcome.status, 0) << outcome.err;

  const std::string shown = slurp(path("shown.txt"));
  EXPECT_NE(shown.find("tree item Seeds [level 4]"), std::string::npos) << shown;
  EXPECT_NE(shown.find("tree item Garden [expanded] [level 2]"), std::string::npos) << shown;
  EXPECT_NE(shown.find("push button Collapse"), std::string::npos) << shown;
  const std::string folded = slurp(path("folded.txt"));
  EXPECT_NE(folded.find("tree item Garden [level 2]"), std::string::npos) << "folded, no longer expanded\n" << folded;
  EXPECT_NE(folded.find("push button Expand"), std::string::npos) << folded;
  EXPECT_EQ(folded.find("tree item Seeds"), std::string::npos) << "a folded group's rows are gone\n" << folded;
  const std::string seeds = slurp(path("seeds.txt"));
  EXPECT_NE(seeds.find("Seed list"), std::string::npos) << "the row's click opened Seeds\n" << seeds;

  // Recipes went into Garden after Beds; then Old left Garden for the top level.
  const std::string moved = slurp(path("moved.txt"));
  const std::size_t beds = moved.find("tree item Beds"), recipes = moved.find("tree item Recipes [level 3]");
  EXPECT_TRUE(beds != std::string::npos && recipes != std::string::npos && beds < recipes) << moved;
  EXPECT_EQ(read_back(folder), (Paths{"Plans.one", "Garden/Beds.one", "Garden/Recipes.one", "Old/Seeds.one"}));

  const std::string bin = slurp(path("bin.txt"));
  EXPECT_NE(bin.find("Lighthouse idea"), std::string::npos) << bin;
  EXPECT_NE(bin.find("To restore a page or section, right-click it and choose Restore To."), std::string::npos) << bin;
  EXPECT_NE(bin.find("Content here is deleted after 60 days."), std::string::npos) << bin;

  for (const char* name : {"shown", "dragging", "moved", "gap", "bin"})
    EXPECT_TRUE(draw::testing::matches_reference(std::string("sidebar-replay-") + name,
                                                 png(path(std::string(name) + ".png")), kAllowed, "../app"))
        << name;
}

// A row's menu opened with a secondary click, the pointer then off the menu (so that no row it rests on
// opens or closes a sub-menu) and the highlight on its first row that can be chosen.
std::string menu_open(const std::string& at) {
  return "move " + at + "\npress right\nrelease right\nwait 400\n" + kFirstMenuRow;
}
std::string downs(int count) {
  std::string keys;
  for (int i = 0; i < count; ++i) keys += "key Down\n";
  return keys;
}
// That menu, then `count` presses of Down, then `last` ("Enter", or "Right" into a sub-menu).
std::string menu_row(const std::string& at, int count, const std::string& last = "Enter") {
  return menu_open(at) + downs(count) + "key " + last + "\nwait 300\n";
}
std::string sub_row(int count) { return downs(count) + "key Enter\n"; }

// A section "Journal" in Garden/Old beside Seeds, laid out by the store's own section fixture: its page
// "Kept" has two stored versions, its page "Other" none. The file is put in the folder as another
// program would, so the notebook lists it after the sections its table of contents names.
void add_versioned_section(const std::string& file) {
  onestore::testing::SectionSpec spec;
  spec.seed = 7;
  spec.authors = {"Ann"};
  onestore::testing::PageSpec& kept = spec.pages.emplace_back();
  kept.title = "Kept";
  kept.outlines.emplace_back().paragraphs.emplace_back().runs.push_back({"Body", {}, {}});
  kept.edits = 2;
  kept.versions = true;
  spec.pages.emplace_back().title = "Other";
  std::vector<std::uint8_t> image = onestore::testing::build_section(spec).image;
  // The fixture names every section it lays out alike; this one must not pass for a copy of another.
  image[onestore::header_offset::guidFile] ^= 0x5A;
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
}

// A section file's pages as the store lists them: title and level.
std::vector<std::pair<std::string, std::uint32_t>> page_levels(const std::string& file, const std::string& cache) {
  std::vector<std::pair<std::string, std::uint32_t>> out;
  auto section = notebook::open_standalone_section(file, cache, std::nullopt, nullptr);
  EXPECT_TRUE(section.has_value()) << file;
  if (!section) return out;
  auto pages = notebook::list_section_pages(*section);
  EXPECT_TRUE(pages.has_value()) << file;
  if (pages)
    for (const auto& page : *pages) out.emplace_back(page.title, page.level);
  return out;
}

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

// The rows' menus in the running program, each row's effect read back from the notebook's files (and
// the settings file) once the program has ended. At 900 × 600 with the notebook list shown the rows lie
// 24 points apart, the notebook's middle at y 88 (`row_at`); the page list's rows start at (780, 94). The
// menus of every kind are used: notebook, group, section, page, and, once the notebook is closed, a recent
// notebook's and a saved server's on the welcome view.
TEST_F(SidebarReplay, EveryKindOfRowsMenuActsOnTheNotebooksFiles) {
  const std::string folder = notebook_folder();
  add_versioned_section(folder + "/Garden/Old/Journal.one");
  // The desktop's opener is the dialogs' stand-in too, first on the path.
  fs::create_directories(path("bin"));
  fs::create_symlink(kDialogStandIn.second, path("bin/xdg-open"));
  fs::create_directories(path("config/quillmere"));
  make_file("config/quillmere/settings.json", "{\"servers\": [\"smb://files.example/share\"]}\n");
  const std::string plans = row_at(1), recipes = row_at(2), garden = row_at(3), beds = row_at(4);
  const std::string household = row_at(0), first_page = "780 94";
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
          // Plans: Theme…; the themes dialog it opens is closed again.
          menu_row(plans, 9) + "wait 600\nkey Escape\nwait 300\n" +
          // Recipes: Move, into Garden/Old (the second group offered).
          menu_row(recipes, 3, "Right") + "wait 300\n" + sub_row(1) + "wait 2500\n" +
          // The new section's page: New Subpage.
          menu_row(first_page, 5) + "wait 1500\n" +
          // Garden, a row higher now that Recipes has left the top level: Rename, to Yard.
          menu_row(row_at(2), 0) + "wait 300\ntype Yard\nkey Enter\nwait 2500\n" +
          // Plans: Save As…, confirmed: the stand-in names the copy.
          menu_row(plans, 1) + "wait 1000\n" + click_at("571.5 206") + "wait 2000\n" +
          // The notebook: Save As…, confirmed: a package beside the copy.
          menu_row(household, 2) + "wait 1000\n" + click_at("571.5 206") + "wait 3000\n" +
          // Journal, opened from its row; its second page: Make Subpage.
          click_at(row_at(7)) + "wait 2000\n" + menu_row("780 122", 7) + "wait 1500\n" +
          // Its first page: Show Page Versions, then Hide Page Versions; Copy Link to Page; Theme….
          menu_row(first_page, 7) + "wait 800\naccessibility " + path("versions.txt") + "\n" +
          menu_row(first_page, 7) + "wait 800\naccessibility " + path("hidden.txt") + "\n" +
          menu_row(first_page, 3) + "wait 300\n" + menu_row(first_page, 6) + "wait 600\nkey Escape\nwait 300\n" +
          // Other: New Subpage (a third level under it); that page: Promote Subpage. Kept: Rename.
          menu_row("780 122", 5) + "wait 1500\n" + menu_row("780 151", 7) + "wait 1500\n" +
          menu_row(first_page, 0) + "wait 300\ntype Kept notes\nkey Enter\nwait 1500\n" +
          // Seeds: Show in Files.
          menu_row(row_at(5), 8) + "wait 300\n" +
          // The notebook's rows as its menu shows them; Open Notebook Folder, Theme…, Properties….
          // The menu scrolls: its last rows come into view as the highlight goes down to them.
          menu_open(household) + "wait 300\naccessibility " + path("notebook-menu.txt") + "\n" + downs(11) +
          "wait 300\naccessibility " + path("notebook-menu-end.txt") + "\nkey Escape\nwait 300\n" +
          menu_row(household, 8) + "wait 300\n" + menu_row(household, 9) + "wait 600\nkey Escape\nwait 300\n" +
          menu_row(household, 11) + "wait 600\naccessibility " + path("properties.txt") + "\nkey Escape\nwait 300\n" +
          // The group New Section Group: New Section Group inside it, its name field left as it is; then
          // Move, into Yard (the first group offered).
          menu_row(row_at(8), 4) + "wait 2500\nkey Escape\nwait 300\n" + menu_row(row_at(8), 2, "Right") + "wait 300\n" +
          sub_row(0) + "wait 2500\n" +
          // Plans: Password Protect This Section…, Set Password…, the password given twice, Tab between.
          menu_row(plans, 6) + "wait 600\n" + click_at("442 168") + "wait 300" +
          "\ntype lantern7\nkey Tab\nwait 100\ntype lantern7\nkey Enter\nwait 3000\n" +
          // The notebook: Close This Notebook; the welcome view lists it among the recent notebooks. The
          // saved server's row, below it, is forgotten first, then the notebook's.
          menu_row(household, 3) + "wait 2000\naccessibility " + path("welcome.txt") + "\n" +
          menu_row("420 489", 0) + "wait 500\n" + menu_row("450 417", 0) + "wait 500\n" +
          "accessibility " + path("after.txt") + "\nwait 200\nquit\n");
  const Running program = start({folder}, menus_env(script, {{"QUILLMERE_STANDIN_ANSWER", path("copy")},
                                                             {"PATH", path("bin") + ":" + std::getenv("PATH")}}));
  const Outcome outcome = finish(program, std::chrono::seconds(420));
  EXPECT_EQ(outcome.status, 0) << outcome.err;

  auto listed = notebook::list_notebook_folder(folder, path("reading"));
  EXPECT_TRUE(listed.has_value());
  Paths sections, groups, binned, locked;
  std::optional<std::uint32_t> recipes_colour;
  const auto walk = [&](auto&& self, const auto& group) -> void {
    for (const auto& section : group.sections) {
      if (section.path.starts_with(notebook::kRecycleBinFolder)) {
        if (!section.path.ends_with(notebook::kDeletedPagesFile)) binned.push_back(section.path);
        continue;
      }
      sections.push_back(section.path);
      if (std::holds_alternative<notebook::section_state::Locked>(section.state)) locked.push_back(section.path);
      if (const auto* readable = std::get_if<notebook::section_state::Readable>(&section.state);
          readable && section.path.ends_with("Recipes.one"))
        recipes_colour = readable->color;
    }
    for (const auto& child : group.groups) {
      groups.push_back(child.path);
      self(self, child);
    }
  };
  if (listed) walk(walk, listed->tree);
  EXPECT_EQ(sections, (Paths{"Plans.one", "Yard/New Section 1.one", "Yard/Old/Seeds.one", "Yard/Old/Recipes.one",
                             "Yard/Old/Journal.one"}))
      << outcome.err;
  std::ranges::sort(groups);
  EXPECT_EQ(groups, (Paths{std::string(notebook::kRecycleBinFolder), "Yard", "Yard/New Section Group",
                           "Yard/New Section Group/New Section Group", "Yard/Old"}));
  EXPECT_EQ(binned, (Paths{"OneNote_RecycleBin/Ideas.one", "OneNote_RecycleBin/Beds.one"}));
  EXPECT_EQ(recipes_colour, std::optional<std::uint32_t>(0xCABC4D)) << "Teal, as the file keeps it";

  // The new section's first page has its subpage under it.
  using Levels = std::vector<std::pair<std::string, std::uint32_t>>;
  const Levels made = page_levels(folder + "/Yard/New Section 1.one", path("alone"));
  EXPECT_EQ(made.size(), 2u);
  if (made.size() == 2) {
    EXPECT_EQ(made[0].second, 1u);
    EXPECT_EQ(made[1].second, 2u);
  }

  // Save As…: the section's copy where the stand-in said, and the notebook's package beside it, holding
  // the notebook as it stood then.
  EXPECT_EQ(page_levels(path("copy.one"), path("alone-copy")), (Levels{{"Spring garden", 1}})) << outcome.err;
  std::ifstream packed(path("copy.onepkg"), std::ios::binary);
  const std::vector<std::uint8_t> package{std::istreambuf_iterator<char>(packed), std::istreambuf_iterator<char>()};
  auto entries = notebook::read_package(package, notebook::kPackageFileLimit);
  EXPECT_TRUE(entries.has_value()) << "no package: " << outcome.err;
  if (!entries) entries.emplace();
  Paths packed_sections;
  for (const auto& entry : *entries)
    if (entry.name.ends_with(".one") && !entry.name.starts_with(notebook::kRecycleBinFolder))
      packed_sections.push_back(entry.name);
  std::ranges::sort(packed_sections);
  EXPECT_EQ(packed_sections, (Paths{"Plans.one", "Yard/New Section 1.one", "Yard/Old/Journal.one",
                                    "Yard/Old/Recipes.one", "Yard/Old/Seeds.one"}));

  // Make Subpage put Journal's second page under its first, New Subpage a page under that one, which
  // Promote Subpage brought to its level; Rename retitled the first. Password Protect locked Plans.
  EXPECT_EQ(page_levels(folder + "/Yard/Old/Journal.one", path("alone-journal")),
            (Levels{{"Kept notes", 1}, {"Other", 2}, {"", 2}}));
  EXPECT_EQ(locked, Paths{"Plans.one"});

  // Show Page Versions listed Kept's two versions (their date, then their author) under it; Hide took
  // them away.
  EXPECT_EQ(count_of(slurp(path("versions.txt")), " Ann\n"), 2u) << slurp(path("versions.txt"));
  EXPECT_EQ(count_of(slurp(path("hidden.txt")), " Ann\n"), 0u) << slurp(path("hidden.txt"));

  // The notebook's rows that cannot act on a local folder, the only one open, with nothing unread.
  const std::string notebook_menu = slurp(path("notebook-menu.txt")) + slurp(path("notebook-menu-end.txt"));
  for (const char* row : {"Sync This Notebook Now", "Mark Notebook as Read", "Move Up", "Move Down"})
    EXPECT_NE(notebook_menu.find(std::string("menu item ") + row + " [disabled]"), std::string::npos) << row << "\n"
                                                                                                     << notebook_menu;
  EXPECT_NE(slurp(path("properties.txt")).find("dialog Notebook Properties"), std::string::npos);

  // Closing the notebook left it among the recent places, which the welcome view showed; its menu
  // and the saved server's forgot both.
  EXPECT_NE(slurp(path("welcome.txt")).find("push button Household -- " + folder), std::string::npos)
      << slurp(path("welcome.txt"));
  const std::string settings = slurp(path("config/quillmere/settings.json"));
  EXPECT_NE(settings.find("\"notebooks\": []"), std::string::npos) << settings;
  EXPECT_NE(settings.find("\"servers\": []"), std::string::npos) << settings;
  EXPECT_NE(settings.find("\"recent\": []"), std::string::npos) << settings;

  // What has no file to change: the questions and dialogs asked, the folders opened, the links copied,
  // the themes' scopes.
  std::vector<std::vector<std::string>> asked;
  {
    // Each call's arguments, each ended by a NUL; the call ended by 036 and a NUL.
    std::vector<std::string> call;
    std::string argument;
    for (const char c : slurp(path("standin.log"))) {
      if (c != '\0') argument += c;
      else if (argument == "\036") asked.push_back(std::exchange(call, {})), argument.clear();
      else call.push_back(std::exchange(argument, {}));
    }
  }
  ASSERT_EQ(asked.size(), 5u) << slurp(path("standin.log"));
  EXPECT_EQ(asked[0][2], "--text=Are you sure you want to move this section to this notebook's Recycle Bin?");
  const auto has = [](const std::vector<std::string>& call, const std::string& argument) {
    return std::ranges::find(call, argument) != call.end();
  };
  EXPECT_TRUE(has(asked[1], "--filename=Plans.one")) << ::testing::PrintToString(asked[1]);
  EXPECT_TRUE(has(asked[2], "--filename=Household.onepkg")) << ::testing::PrintToString(asked[2]);
  EXPECT_EQ(asked[3][0], folder + "/Yard/Old") << "Show in Files: the section's folder";
  EXPECT_EQ(asked[4][0], folder) << "Open Notebook Folder";
  for (const std::string& traced :
       std::vector<std::string>{"Action copy-link link=onenote:///" + folder + "\n",
        "Action copy-link link=onenote:///" + folder + "/Yard/Old/Journal.one#Kept&section-id=", "Action themes scope=1 ",
        "Action themes scope=0 ", "Action themes scope=2 "})
    EXPECT_NE(outcome.err.find(traced), std::string::npos) << traced << "\n" << outcome.err;
}

// The rows' menus the first replay leaves alone, in a second program so that the two run side by side:
// pages made, deleted and moved into a section that is not open, a section renamed, a section and a
// group made in the last group and that group deleted, the notebook's Rename… and Notebook Recycle
// Bin; then, in the bin, a page copied into a section that is not open, a page restored, a page deleted
// for good, a section restored and the bin emptied; last, New Notebook…. Each effect is read back from
// the notebooks' files.
TEST_F(SidebarReplay, TheRecycleBinsMenusAndTheRestActOnTheNotebooksFiles) {
  const std::string folder = notebook_folder();
  const std::string household = row_at(0), recipes = row_at(2), beds = row_at(4), seeds = row_at(6);
  const std::string first_page = "780 94", first_tab = "450 61";
  const std::string script = make_file(
      "menus.txt",
      "resize 900 600\nwait 1500\n" + palette_command("Notebook List") + "wait 800\n" +
          // Plans' page: New Page, then Delete, into the bin.
          menu_row(first_page, 4) + "wait 1500\n" + menu_row(first_page, 1) + "wait 2500\n" +
          // Recipes, opened from its row; its page: Move to Section, into Beds (the second offered).
          click_at(recipes) + "wait 2000\n" + menu_row(first_page, 2, "Right") + "wait 300\n" + sub_row(1) +
          "wait 2500\n" +
          // Beds, opened from its row; its own page: Delete, into the bin.
          click_at(beds) + "wait 2000\n" + menu_row(first_page, 1) + "wait 2500\n" +
          // Recipes: Rename, to Soups.
          menu_row(recipes, 0) + "wait 300\ntype Soups\nkey Enter\nwait 2500\n" +
          // Seeds: New Section and New Section Group beside it in Old, their names left as they are.
          menu_row(seeds, 4) + "wait 2500\nkey Escape\nwait 300\n" + menu_row(seeds, 5) + "wait 2500\nkey Escape\nwait 300\n" +
          // The group made: Delete; the section made: Delete, into the bin. Both questions answered Delete.
          menu_row(row_at(8), 1) + "wait 2500\n" + menu_row(row_at(7), 2) + "wait 2500\n" +
          // The notebook: Rename…, to Home, in the properties dialog it opens.
          menu_row(household, 1) + "wait 600\naccessibility " + path("rename.txt") + "\ntype Home\nkey Enter\nwait 1000\n" +
          // The notebook: Notebook Recycle Bin, which opens on Ideas. Its page: Copy To, into Seeds (the
          // fourth offered). Ideas, from its tab: Restore To, into the notebook's top level (the first).
          menu_row(household, 10) + "wait 2500\naccessibility " + path("bin.txt") + "\n" +
          menu_row(first_page, 2, "Right") + "wait 300\n" + sub_row(3) + "wait 2500\n" +
          menu_row(first_tab, 1, "Right") + "wait 300\n" + sub_row(0) + "wait 2500\n" +
          // The bin again, on the deleted pages: the first, Restore To, into Plans (the first offered);
          // the other, Delete, for good.
          menu_row(household, 10) + "wait 2500\n" +
          menu_row(first_page, 1, "Right") + "wait 300\n" + sub_row(0) + "wait 2500\n" +
          menu_row(first_page, 0) + "wait 2500\n" +
          // The bin once more: its first section's tab, Empty Recycle Bin.
          menu_row(household, 10) + "wait 2500\n" + menu_row(first_tab, 2) + "wait 2500\n" +
          // Last, as it leaves the notebook: New Notebook…, whose dialog the stand-in answers with a
          // folder that is not there yet; the window moves on to the notebook made there.
          menu_row(household, 7) + "wait 4000\naccessibility " + path("made.txt") + "\nwait 200\nquit\n");
  const std::string made = path("made") + "/My Notebook";
  const Running program = start({folder}, menus_env(script, {{"QUILLMERE_STANDIN_ANSWER", made}}));
  const Outcome outcome = finish(program, std::chrono::seconds(420));
  EXPECT_EQ(outcome.status, 0) << outcome.err;

  // The sections and groups as the folder lists them, the bin emptied.
  auto listed = notebook::list_notebook_folder(folder, path("reading"));
  ASSERT_TRUE(listed.has_value());
  Paths sections, groups, binned;
  const auto walk = [&](auto&& self, const auto& group) -> void {
    for (const auto& section : group.sections)
      (section.path.starts_with(notebook::kRecycleBinFolder) ? binned : sections).push_back(section.path);
    for (const auto& child : group.groups) {
      groups.push_back(child.path);
      self(self, child);
    }
  };
  walk(walk, listed->tree);
  EXPECT_EQ(sections, (Paths{"Plans.one", "Soups.one", "Ideas.one", "Garden/Beds.one", "Garden/Old/Seeds.one"}))
      << outcome.err;
  std::ranges::sort(groups);
  EXPECT_EQ(groups, (Paths{"Garden", "Garden/Old", std::string(notebook::kRecycleBinFolder)}))
      << "the group made and deleted is gone";
  for (const std::string& section : binned)
    EXPECT_TRUE(section.ends_with(notebook::kDeletedPagesFile)) << section << " was left in the emptied bin";

  // Each section's pages as its file holds them.
  using Titles = std::vector<std::string>;
  const auto titles = [&](const std::string& section) {
    Titles out;
    for (const auto& [title, level] : page_levels(folder + "/" + section, path("alone-" + section))) out.push_back(title);
    return out;
  };
  const struct {
    const char* section;
    Titles pages;
    const char* why;
  } kept[] = {
      {"Plans.one", {"", "Spring garden"}, "New Page made the first; the second came back from the bin"},
      {"Soups.one", {""}, "Recipes renamed; its page moved out, a blank one left"},
      {"Garden/Beds.one", {"Lentil soup"}, "the page moved into it while it was not open; its own page deleted"},
      {"Garden/Old/Seeds.one", {"Seed list", "Lighthouse idea"}, "the copy from the bin, made while it was not open"},
      {"Ideas.one", {"Lighthouse idea"}, "restored from the bin with its page"},
  };
  for (const auto& section : kept) EXPECT_EQ(titles(section.section), section.pages) << section.why << "\n" << outcome.err;
  for (const std::string& section : binned) EXPECT_EQ(titles(section), Titles{}) << "the emptied bin's deleted pages";

  // Rename… opened the notebook's properties, whose name went into the display names.
  std::string names;
  for (const auto& entry : fs::recursive_directory_iterator(path("cache")))
    if (entry.path().filename() == "display-names.json") names = slurp(entry.path().string());
  EXPECT_NE(names.find("\"" + folder + "\": \"Home\""), std::string::npos) << names;
  EXPECT_NE(slurp(path("rename.txt")).find("dialog Notebook Properties"), std::string::npos) << slurp(path("rename.txt"));
  // New Notebook… made the notebook in the folder the dialog gave, opened it in the sidebar at its one
  // section's one page and remembered it in the settings; the notebook it left is there as it was.
  auto created = notebook::list_notebook_folder(made, path("reading-made"));
  ASSERT_TRUE(created.has_value()) << outcome.err;
  EXPECT_TRUE(fs::is_regular_file(made + "/" + std::string(notebook::kTocFileName))) << outcome.err;
  ASSERT_EQ(created->tree.sections.size(), 1u);
  EXPECT_EQ(created->tree.sections[0].path, "New Section 1.one");
  EXPECT_EQ(page_levels(made + "/New Section 1.one", path("alone-made")).size(), 1u) << "its first page";
  const std::string shown_made = slurp(path("made.txt"));
  EXPECT_NE(shown_made.find("tree item My Notebook"), std::string::npos) << shown_made;
  EXPECT_NE(shown_made.find("New Section 1"), std::string::npos) << shown_made;
  EXPECT_NE(slurp(path("config/quillmere/settings.json")).find("\"" + made + "\""), std::string::npos)
      << slurp(path("config/quillmere/settings.json"));
  // Notebook Recycle Bin opened the bin on Ideas' page.
  EXPECT_NE(slurp(path("bin.txt")).find("list item Lighthouse idea"), std::string::npos) << slurp(path("bin.txt"));

  // The questions asked, each answered by the stand-in's first choice: the group's and the section's
  // delete, the page's delete for good and the emptying of the bin.
  std::vector<std::string> asked;
  for (std::size_t at = 0, end = 0; (end = slurp(path("standin.log")).find("\036", at)) != std::string::npos; at = end + 1)
    asked.push_back(slurp(path("standin.log")).substr(at, end - at));
  ASSERT_EQ(asked.size(), 5u) << slurp(path("standin.log"));
  EXPECT_NE(asked[0].find("move the sections in this section group"), std::string::npos) << asked[0];
  EXPECT_NE(asked[1].find("move this section to this notebook's Recycle Bin"), std::string::npos) << asked[1];
  EXPECT_NE(asked[2].find("delete this page for good"), std::string::npos) << asked[2];
  EXPECT_NE(asked[3].find("empty the Recycle Bin for this notebook"), std::string::npos) << asked[3];
  // The save dialog of New Notebook…, with its title and the name it offers.
  EXPECT_NE(asked[4].find("--title=New Notebook"), std::string::npos) << asked[4];
  EXPECT_NE(asked[4].find("--filename=My Notebook"), std::string::npos) << asked[4];
}

// The notebook list walked with the keys alone: F6 reaches the tree at the shown section's row, Up and
// Down step between the rows shown, Right goes into a group and opens a folded one, Left goes out to the
// row a row lies in and folds an open one, Home and End reach the first and the last row, and Enter on
// a section's row opens it as a click does. Each dump's focused line shows where the keys stand; the
// last is the snapshot with the ring around the opened section's row.
TEST_F(SidebarReplay, TheTreeIsWalkedAndOpenedWithTheKeys) {
  const std::string folder = notebook_folder();
  struct Step {
    std::string keys;     // each followed by a wait
    std::string focused;  // the dump's focused line after them
    std::string shows;    // a line part the dump holds; empty: none to look for
    std::string gone;     // a line part it no longer holds; empty: none to look for
  };
  const std::vector<Step> steps{
      {"F6", "tree item Plans [selected] [level 2] [focused]", "", ""},
      {"Down Down", "tree item Garden [expanded] [level 2] [focused]", "", ""},
      {"Right", "tree item Beds [level 3] [focused]", "", ""},
      {"Down Right", "tree item Seeds [level 4] [focused]", "", ""},
      {"Left Left", "tree item Old [level 3] [focused]", "", "tree item Seeds"},
      {"Left Left", "tree item Garden [level 2] [focused]", "tree item Household [expanded]", "tree item Beds"},
      {"Right", "tree item Garden [expanded] [level 2] [focused]", "tree item Old [level 3]", "tree item Seeds"},
      {"Home", "tree item Household [expanded] [level 1] [focused]", "", ""},
      {"Space", "tree item Household [level 1] [focused]", "", "tree item Plans"},
      {"Space", "tree item Household [expanded] [level 1] [focused]", "tree item Plans", ""},
      {"End", "tree item Old [level 3] [focused]", "", ""},
      {"Right Right", "tree item Seeds [level 4] [focused]", "", ""},
      {"Up", "tree item Old [expanded] [level 3] [focused]", "", ""},
      {"Down Enter", "tree item Seeds [selected] [level 4] [focused]", "list item Seed list [selected]", "Spring garden"},
  };
  std::string script = "resize 900 600\nwait 1500\n" + palette_command("Notebook List") + "wait 800\n";
  for (std::size_t i = 0; i < steps.size(); ++i) {
    std::istringstream keys(steps[i].keys);
    for (std::string key; keys >> key;) script += "key " + key + "\nwait 500\n";
    if (steps[i].keys.ends_with("Enter")) script += "wait 2000\nsnapshot " + path("opened.png") + "\n";
    script += "accessibility " + path("step-" + std::to_string(i) + ".txt") + "\n";
  }
  script += "wait 200\nquit\n";
  const Outcome outcome = replay(folder, make_file("keys.txt", script));
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(steps[i].keys);
    const std::string tree = slurp(path("step-" + std::to_string(i) + ".txt"));
    EXPECT_EQ(focused_line(tree), steps[i].focused) << tree;
    EXPECT_TRUE(steps[i].shows.empty() || tree.find(steps[i].shows) != std::string::npos) << tree;
    EXPECT_TRUE(steps[i].gone.empty() || tree.find(steps[i].gone) == std::string::npos) << tree;
  }
  // The ring around Seeds' row, drawn whole within the open group's rows.
  EXPECT_TRUE(draw::testing::matches_reference("sidebar-replay-keys", png(path("opened.png")), kAllowed, "../app"));
}

// A list too long for its room scrolls to the row the keys reach: four more sections at the notebook's
// top put Seeds, the last row, below the list's foot at 900 × 400; End from the shown section's row
// brings it into view with its ring, and Home takes the list back to the notebook's row.
TEST_F(SidebarReplay, AListTooLongScrollsToTheRowTheKeysReach) {
  const std::string folder = notebook_folder();
  {
    auto listed = notebook::list_notebook_folder(folder, path("listing"));
    ASSERT_TRUE(listed.has_value());
    std::uint8_t serial = 10;
    for (const char* name : {"Travel", "Reading", "Chores", "Music"})
      ASSERT_TRUE(notebook::create_section(*listed, "", name, page_called(name, serial++)).has_value()) << name;
  }
  const std::string script = make_file(
      "long.txt", "resize 900 400\nwait 1500\n" + palette_command("Notebook List") + "wait 800\nkey F6\nwait 300\n" +
                     "snapshot " + path("start.png") + "\nkey End\nwait 800\nsnapshot " + path("end.png") +
                     "\naccessibility " + path("end.txt") + "\nkey Home\nwait 800\nsnapshot " + path("home.png") +
                     "\nwait 200\nquit\n");
  const Outcome outcome = replay(folder, script);
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(focused_line(slurp(path("end.txt"))), "tree item Seeds [level 4] [focused]") << slurp(path("end.txt"));
  for (const char* name : {"start", "end", "home"})
    EXPECT_TRUE(draw::testing::matches_reference(std::string("sidebar-replay-long-") + name,
                                                 png(path(std::string(name) + ".png")), kAllowed, "../app"))
        << name;
}

}  // namespace sidebar_replay_test
}  // namespace
