// The sidebar: the drag's rules on rows laid out by hand, the unread markers over a notebook written by the
// notebook library, and the sidebar declared in the window body of a state without a window (rows folded,
// a section opened, a section dragged into another group and the files read back, its undo), with the
// recycle-bin bar over a deleted section and the location helpers the views share.
#include "quillmere/app/views/sidebar/sidebar.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "quillmere/app/views/body/window_body.hpp"
#include "quillmere/app/commands/executor.hpp"
#include "quillmere/app/services/library/lookups.hpp"
#include "quillmere/app/views/shell/menu_rows.hpp"
#include "quillmere/app/commands/recycle.hpp"
#include "quillmere/app/tests/body_fixture.hpp"

namespace {
namespace sidebar_test {

namespace bt = quillmere::body_testing;
using namespace quillmere;
using Paths = std::vector<std::string>;
using std::nullopt;

constexpr ui::WindowSize kWindow{900, 600};

// Rows 24 points tall from y = 100: the top level's Plans and Trips, then the group Projects with Alpha,
// Gamma and its group Old holding Beta, then the top-level group Later.
std::vector<SidebarRow> laid_out() {
  const std::vector<std::pair<std::string, bool>> rows{
      {"Plans.one", false},       {"Trips.one", false},     {"Projects", true}, {"Projects/Alpha.one", false},
      {"Projects/Gamma.one", false}, {"Projects/Old", true}, {"Projects/Old/Beta.one", false}, {"Later", true}};
  std::vector<SidebarRow> out;
  float top = 100;
  for (const auto& [path, group] : rows) {
    out.push_back({path, 0, ui::Rect{4, top, 216, top + kSidebarRowHeight}, 0, group});
    top += kSidebarRowHeight;
  }
  return out;
}

float row_top(const std::vector<SidebarRow>& rows, std::string_view path) {
  for (const SidebarRow& row : rows)
    if (row.path == path) return row.rect.y0;
  ADD_FAILURE() << "no row " << path;
  return 0;
}

TEST(SidebarDrag, TheDropTargetUnderThePointer) {
  const std::vector<SidebarRow> rows = laid_out();
  struct Case {
    const char* name;
    std::string dragged;
    std::string row;
    float within;  // points below the row's top
    DropTarget target;
  };
  const Case cases[] = {
      {"upper half of a section: before it", "Later", "Trips.one", 5, {"", "Trips.one", false}},
      {"lower half of a section: before the next", "Later", "Plans.one", 20, {"", "Trips.one", false}},
      {"lower half of the group's last section: before its group", "Later", "Projects/Gamma.one", 20,
       {"Projects", "Projects/Old", false}},
      {"middle half of a group row: into it", "Plans.one", "Projects", 12, {"Projects", nullopt, true}},
      {"on the upper quarter mark: before the group", "Plans.one", "Projects", 6, {"", "Projects", false}},
      {"upper quarter of a group row: before the group", "Plans.one", "Projects", 3, {"", "Projects", false}},
      {"lower quarter of a group row: before its next sibling", "Plans.one", "Projects", 22, {"", "Later", false}},
      {"lower half of the last row of a nested group: the group's end", "Plans.one", "Projects/Old/Beta.one", 20,
       {"Projects/Old", nullopt, false}},
      {"lower quarter of the last group: the top level's end", "Plans.one", "Later", 23, {"", nullopt, false}},
      {"a group over its own rows: nothing inside it", "Projects", "Projects/Old", 12, {"", "Later", false}},
      {"a group over its own sub-group's section", "Projects", "Projects/Old/Beta.one", 2, {"", "Later", false}},
      {"below every row: the last", "Plans.one", "Later", 4000, {"", nullopt, false}},
      {"above every row: the first", "Later", "Plans.one", -90, {"", "Plans.one", false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(drop_target_at(rows, c.dragged, row_top(rows, c.row) + c.within), c.target);
  }
  EXPECT_EQ(drop_target_at({}, "Plans.one", 10), nullopt) << "no rows, no target";
  EXPECT_EQ(sibling_paths(rows, "", "Trips.one"), Paths{"Plans.one"});
  EXPECT_EQ(sibling_paths(rows, "Projects", ""), (Paths{"Projects/Alpha.one", "Projects/Gamma.one"}));
  EXPECT_EQ(sibling_paths(rows, "", "", true), (Paths{"Projects", "Later"}));
}

TEST(SidebarDrag, FourPointsIsAClickAndMoreLifts) {
  struct Case {
    float dx, dy;
    bool lifts;
  };
  for (const Case c : {Case{4, 0, false}, Case{0, -4, false}, Case{4.1f, 0, true}, Case{3, 3, true}}) {
    SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dy);
    SectionDrag drag;
    drag.phase = SectionDragPhase::Pressed;
    drag.press = {50, 50};
    drag.path = "Plans.one";
    drag.start_anchor = "Trips.one";
    EXPECT_EQ(step_section_drag(drag, {{50 + c.dx, 50 + c.dy}, true}), c.lifts);
    EXPECT_EQ(drag.phase, c.lifts ? SectionDragPhase::Lifted : SectionDragPhase::Pressed);
    EXPECT_EQ(drag.moved, c.lifts);
    EXPECT_FALSE(drag.drop);
    (void)step_section_drag(drag, {{50, 50}, false});
    EXPECT_TRUE(drag.drop);
    EXPECT_EQ(section_drop_action(drag, laid_out(), "/n"), nullopt) << "lifted or not, it went nowhere";
  }
  SectionDrag idle;
  EXPECT_FALSE(step_section_drag(idle, {{90, 90}, false}));
  EXPECT_FALSE(idle.drop) << "nothing held, nothing dropped";
}

TEST(SidebarDrag, WhatADropAsksOfTheNotebook) {
  const std::vector<SidebarRow> rows = laid_out();
  struct Case {
    const char* name;
    std::string path;
    bool group;
    std::string source;
    std::optional<std::string> start;  // the held row's group and the row after it there
    DropTarget target;
    std::optional<LibraryAction> asked;
  };
  using la = LibraryAction;
  const Case cases[] = {
      {"back between its old neighbours", "Plans.one", false, "", "Trips.one", {"", "Trips.one"}, nullopt},
      {"the last section of its group back before the groups", "Projects/Gamma.one", false, "Projects", "Projects/Old",
       {"Projects", nullopt}, nullopt},
      {"before a group counts as the group's sections' end", "Projects/Gamma.one", false, "Projects", "Projects/Old",
       {"Projects", "Projects/Old"}, nullopt},
      {"after its neighbour: the group in a new order", "Plans.one", false, "", "Trips.one", {"", "Projects"},
       la{library_action::ReorderSections{"/n", "", {"Trips.one", "Plans.one"}}}},
      {"before the section above it", "Projects/Gamma.one", false, "Projects", "Projects/Old",
       {"Projects", "Projects/Alpha.one"},
       la{library_action::ReorderSections{"/n", "Projects", {"Projects/Gamma.one", "Projects/Alpha.one"}}}},
      {"into another group's end", "Plans.one", false, "", "Trips.one", {"Projects/Old", nullopt, true},
       la{library_action::MoveSection{"/n", "Plans.one", "Projects/Old", nullopt}}},
      {"into another group before a section", "Plans.one", false, "", "Trips.one", {"Projects", "Projects/Gamma.one"},
       la{library_action::MoveSection{"/n", "Plans.one", "Projects", "Projects/Gamma.one"}}},
      {"out of a group to the top level", "Projects/Alpha.one", false, "Projects", "Projects/Gamma.one",
       {"", "Trips.one"}, la{library_action::MoveSection{"/n", "Projects/Alpha.one", "", "Trips.one"}}},
      {"a group back at its place", "Projects", true, "", "Later", {"", "Later"}, nullopt},
      {"a group before the group above it", "Later", true, "", nullopt, {"", "Projects"},
       la{library_action::ReorderSections{"/n", "", {"Later", "Projects"}}}},
      {"a group before a section goes before the first group", "Later", true, "", nullopt, {"", "Trips.one"},
       la{library_action::ReorderSections{"/n", "", {"Later", "Projects"}}}},
      {"a group into another group goes to its end", "Later", true, "", nullopt, {"Projects", "Projects/Alpha.one"},
       la{library_action::MoveSection{"/n", "Later", "Projects", nullopt}}},
      {"a group never goes inside itself", "Projects", true, "", "Later", {"Projects/Old", nullopt, true}, nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SectionDrag drag;
    drag.phase = SectionDragPhase::Lifted;
    drag.moved = true;
    drag.path = c.path;
    drag.group = c.group;
    drag.source_parent = c.source;
    drag.start_anchor = c.start;
    drag.target = c.target;
    EXPECT_EQ(section_drop_action(drag, rows, "/n"), c.asked);
  }
}

TEST(SidebarRows, TheTabsItemsTakeTheTypedNameTheDefaultColourAndTheMarks) {
  const std::vector<ShownSection> sections{{"Plans.one", "Plans", 0x112233, false},
                                           {"Garden/Beds.one", "Beds", std::nullopt, false},
                                           {"Night.one", "Night", 0x000000, false}};  // black is a colour
  const UnreadMarkers markers{sidebar_key("/n/Work", "Garden/Beds.one"), sidebar_key("/n/Home", "Plans.one")};
  struct Case {
    const char* name;
    std::optional<PendingSectionName> rename;
    std::vector<RailSectionItem> items;
  };
  const Case cases[] = {
      {"no rename", std::nullopt,
       {{"Plans", 0x112233, false}, {"Beds", 0x8AA8E4, true}, {"Night", 0x000000, false}}},
      {"a rename of Plans", PendingSectionName{"/n/Work", "Plans.one", "Goals"},
       {{"Goals", 0x112233, false}, {"Beds", 0x8AA8E4, true}, {"Night", 0x000000, false}}},
      {"another notebook's rename", PendingSectionName{"/n/Home", "Plans.one", "Goals"},
       {{"Plans", 0x112233, false}, {"Beds", 0x8AA8E4, true}, {"Night", 0x000000, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(rail_section_items(sections, "/n/Work", c.rename, markers), c.items);
  }
}

TEST(SidebarRows, WhatARowThatCannotBeOpenedTells) {
  struct Case {
    const char* name;
    GroupEntry entry;
    std::string title, text;
  };
  const Case cases[] = {
      {"not readable", {"Shut.one", "Cannot read Shut.one: permission denied", false, true, false}, "Can't read “Shut”",
       "Cannot read Shut.one: permission denied\n\nIt appears here once you have access."},
      {"not yet downloaded", {"Far.one", "Not downloaded to this device yet", true, false, false}, "Downloading “Far”",
       "It opens once iCloud Drive brings it to this computer."},
      {"any other failure", {"Busy.one", "Cannot read Busy.one: resource busy", false, false, false},
       "Can't open “Busy”", "Cannot read Busy.one: resource busy."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(unavailable_notice(c.entry, section_display_name(c.entry.path)),
              (sidebar_action::ShowNotice{c.title, c.text}));
  }
}

// The notebook "Work": Plans and Trips at the top level, the group Projects with Alpha and, in its group
// Old, Beta; shown at Plans with the sidebar on, the notebook changes carried out in place.
struct Grouped {
  bt::TempFolder folder;
  std::unique_ptr<AppState> state;
  std::string path;

  Grouped() {
    bt::write_notebook(folder, "Work", {{"Plans.one", "Plan", std::nullopt}, {"Trips.one", "Trip", std::nullopt}});
    path = (folder / "Work").string();
    auto listed = notebook::list_notebook_folder(path, (folder / "listing").string());
    EXPECT_TRUE(listed.has_value());
    if (listed) {
      EXPECT_TRUE(notebook::create_section_group(*listed, "", "Projects").has_value());
      EXPECT_TRUE(notebook::create_section(*listed, "Projects", "Alpha", bt::page_titled("Alpha page", 7)).has_value());
      EXPECT_TRUE(notebook::create_section_group(*listed, "Projects", "Old").has_value());
      EXPECT_TRUE(notebook::create_section(*listed, "Projects/Old", "Beta", bt::page_titled("Beta page", 8)).has_value());
    }
    state = bt::headless_state(false);
    state->cache_dir = folder / "cache";
    state->user_name = "Ann";
    state->history.run_jobs_in_place = true;
    state->settings.sidebar = true;
    bt::show_notebook(*state, path);
    bt::settle(*state, kWindow, 1);
  }

  ui::Id notebooks() const {
    return ui::ui_id_with(ui::ui_id_with(ui::ui_id_with(body_id(), "sidebar"), "rows"), "notebooks");
  }
  // The list holding the rows of `group` ("" the notebook's top level).
  ui::Id list(std::string_view group) const {
    if (group.empty()) return ui::ui_id_with(ui::ui_id_indexed(notebooks(), "notebook rows", 0), "rows");
    const std::size_t slash = group.find_last_of('/');
    const std::string_view parent = slash == std::string_view::npos ? std::string_view() : group.substr(0, slash);
    return ui::ui_id_with(ui::ui_id_pair_with(list(parent), "group rows", group), "rows");
  }
  std::string_view parent(std::string_view at) const {
    const std::size_t slash = at.find_last_of('/');
    return slash == std::string_view::npos ? std::string_view() : at.substr(0, slash);
  }
  ui::Id row(std::string_view at) const {
    const bool section = at.ends_with(".one");
    return ui::ui_id_pair_with(list(parent(at)), section ? "section" : "group", at);
  }
  ui::Id notebook_row() const { return ui::ui_id_indexed(notebooks(), "notebook", 0); }
  LibraryGroup& root() const { return std::get<library_content::Notebook>(state->open_library->content).root; }

  // The sidebar's rows as the last frame's accessibility tree names them, top to bottom.
  Paths row_labels() const {
    const ui::AccessUpdate tree = ui::ui_access_tree(state->ui, "", 1);
    std::vector<std::pair<float, std::string>> rows;
    for (const auto& [id, node] : tree.nodes) {
      if (node.role != ui::access_role::TreeItem) continue;
      const std::optional<ui::Rect> rect = ui::ui_last_rect(state->ui, id);
      // The footer's rows lie below the notebooks'.
      if (rect && !footer(node.label.value_or(""))) rows.emplace_back(rect->y0, node.label.value_or(""));
    }
    std::ranges::sort(rows);
    Paths labels;
    for (auto& [y, label] : rows) labels.push_back(std::move(label));
    return labels;
  }
  static bool footer(std::string_view label) {
    return label == "New Notebook" || label == "Open Existing" || label == "Options";
  }
  std::optional<ui::AccessNode> access(ui::Id id) const {
    const ui::AccessUpdate tree = ui::ui_access_tree(state->ui, "", 1);
    for (const auto& [node_id, node] : tree.nodes)
      if (node_id == id) return node;
    return nullopt;
  }
  std::optional<std::string> access_label(ui::Id id) const {
    const std::optional<ui::AccessNode> node = access(id);
    return node ? node->label : nullopt;
  }
  // The sections the folder lists, read with a cache of the test's own.
  Paths read_back() const { return library_testing::listed_section_paths(path, (folder / "reading").string()); }
};

TEST(Sidebar, RowsFoldAndAClickOpensTheSection) {
  Grouped work;
  AppState& state = *work.state;
  const Paths all{"Work", "Plans", "Trips", "Projects", "Alpha", "Old", "Beta"};
  EXPECT_EQ(work.row_labels(), all);
  EXPECT_EQ(work.access_label(ui::ui_id_with(work.row("Projects"), "fold")), "Collapse");
  const std::optional<ui::AccessNode> beta = work.access(work.row("Projects/Old/Beta.one"));
  ASSERT_TRUE(beta.has_value());
  EXPECT_EQ(beta->level, 4u) << "a tree item one level below its group";
  const std::optional<ui::AccessNode> plans = work.access(work.row("Plans.one"));
  ASSERT_TRUE(plans.has_value());
  EXPECT_EQ(plans->selected, true) << "the section shown";
  const std::optional<ui::Rect> row = ui::ui_last_rect(state.ui, work.row("Plans.one"));
  ASSERT_TRUE(row.has_value());
  EXPECT_FLOAT_EQ(row->y1 - row->y0, 24);

  bt::click(state.ui, ui::ui_id_with(work.row("Projects"), "fold"));
  bt::settle(state, kWindow, 1);
  EXPECT_EQ(work.row_labels(), (Paths{"Work", "Plans", "Trips", "Projects"}));
  EXPECT_EQ(work.access_label(ui::ui_id_with(work.row("Projects"), "fold")), "Expand");
  EXPECT_TRUE(state.sidebar.folded.contains(work.path + "\nProjects"));
  EXPECT_FALSE(ui::ui_last_rect(state.ui, work.list("Projects")).has_value()) << "a folded tree, once closed, is not declared";

  // The notebook's row folds everything; a second click brings back what was shown, Projects still folded.
  bt::click(state.ui, work.notebook_row());
  bt::settle(state, kWindow, 1);
  EXPECT_EQ(work.row_labels(), Paths{"Work"});
  EXPECT_TRUE(state.sidebar.folded.contains(work.path + "\n"));
  bt::click(state.ui, work.notebook_row());
  bt::settle(state, kWindow, 1);
  EXPECT_EQ(work.row_labels(), (Paths{"Work", "Plans", "Trips", "Projects"}));
  bt::click(state.ui, work.row("Projects"));
  bt::settle(state, kWindow, 1);
  EXPECT_EQ(work.row_labels(), all) << "the group's own row folds it too";

  state.outcomes.clear();
  bt::click(state.ui, work.row("Plans.one"));
  bt::frame(state, kWindow);
  EXPECT_TRUE(state.outcomes.empty()) << "the section shown is not opened again";
  bt::click(state.ui, work.row("Projects/Old/Beta.one"));
  bt::frame(state, kWindow);
  bt::frame(state, kWindow);
  ASSERT_EQ(state.outcomes.size(), 1u);
  const auto* open = std::get_if<action::Library>(&state.outcomes[0]);
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(open->request, LibraryAction(library_action::OpenSection{work.path, "Projects/Old/Beta.one"}));
  bt::run_queued_places(state);
  EXPECT_EQ(state.section_view->path, work.path + "/Projects/Old/Beta.one");
  EXPECT_EQ(bt::shown_page_title(state), "Beta page");
}

TEST(Sidebar, ASectionWithoutAColourHasTheDefaultColoursSwatchInTheThemesShade) {
  Grouped work;
  const ui::Id swatch = ui::ui_id_with(ui::ui_id_with(work.row("Plans.one"), "icon"), "swatch");
  const auto node = std::ranges::find(work.state->ui.nodes, swatch, &ui::UiNode::id);
  ASSERT_NE(node, work.state->ui.nodes.end());
  EXPECT_EQ(node->background, ui::theme_palette(work.state->ui.theme, rgb_to_rgba(kDefaultSectionColour))[2]);
}

TEST(Sidebar, EveryOpenNotebookListsItsRowsAndAClickOpensAnotherNotebooksSection) {
  Grouped work;
  AppState& state = *work.state;
  bt::write_notebook(work.folder, "Home", {{"Garden.one", "Beds", std::nullopt}});
  const std::string home = (work.folder / "Home").string();
  bt::show_notebook(state, home);
  bt::settle(state, kWindow, 1);
  EXPECT_EQ(work.row_labels(), (Paths{"Work", "Plans", "Trips", "Projects", "Alpha", "Old", "Beta", "Home", "Garden"}));
  const ui::Id garden = ui::ui_id_pair_with(
      ui::ui_id_with(ui::ui_id_indexed(work.notebooks(), "notebook rows", 1), "rows"), "section", "Garden.one");
  const std::optional<ui::AccessNode> shown = work.access(garden);
  ASSERT_TRUE(shown.has_value());
  EXPECT_EQ(shown->selected, true) << "the section shown, in the second notebook";
  EXPECT_NE(work.access(work.row("Plans.one"))->selected, true);

  // Work's section opens through Work, which stayed open with its engine; Home stays listed.
  state.outcomes.clear();
  bt::click(state.ui, work.row("Trips.one"));
  bt::frame(state, kWindow);
  bt::frame(state, kWindow);
  ASSERT_EQ(state.outcomes.size(), 1u);
  const auto* open = std::get_if<action::Library>(&state.outcomes[0]);
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(open->request, LibraryAction(library_action::OpenSection{work.path, "Trips.one"}));
  bt::run_queued_places(state);
  bt::settle(state, kWindow, 1);
  EXPECT_EQ(state.section_view->path, work.path + "/Trips.one");
  EXPECT_EQ(bt::shown_page_title(state), "Trip");
  ASSERT_TRUE(state.open_library);
  EXPECT_EQ(state.open_library->path, work.path);
  EXPECT_EQ(state.open_libraries.size(), 2u);
  EXPECT_EQ(work.access(work.row("Trips.one"))->selected, true);
  EXPECT_EQ(work.row_labels(), (Paths{"Work", "Plans", "Trips", "Projects", "Alpha", "Old", "Beta", "Home", "Garden"}));
}

TEST(Sidebar, RowsThatCannotBeOpenedAndTheRecycleBinAreShownAsTheyShould) {
  Grouped work;
  AppState& state = *work.state;
  LibraryGroup& root = work.root();
  root.entries.push_back({"Shut", "Cannot read Shut: permission denied", false, true, true});
  root.entries.push_back({"Far.one", "Not downloaded to this device yet", true, false, false});
  root.entries.push_back({"OneNote_RecycleBin", "Cannot read it", false, false, true});
  root.groups.push_back(LibraryGroup{"OneNote_RecycleBin", {}, {}, {}, std::nullopt, {}, {}});
  root.sections.push_back(LibrarySection{"Copy.one", section_state::Unresolved{}, {}, 0});
  bt::settle(state, kWindow, 1);
  EXPECT_EQ(work.row_labels(), (Paths{"Work", "Plans", "Trips", "Copy", "Projects", "Alpha", "Old", "Beta", "Shut", "Far"}));
  state.outcomes.clear();
  bt::click(state.ui, work.row("Copy.one"));
  bt::frame(state, kWindow);
  EXPECT_TRUE(state.outcomes.empty()) << "a section that cannot be chosen opens nothing";
  bt::move_to(state.ui, bt::centre_of(state.ui, work.row("Copy.one")));
  bt::press(state.ui, true, ui::event::kSecondaryButton);
  bt::press(state.ui, false, ui::event::kSecondaryButton);
  bt::frame(state, kWindow);
  ASSERT_TRUE(state.context_menu.has_value()) << "its menu still opens";
  EXPECT_EQ(state.context_menu->target.path, "Copy.one");
}

TEST(Sidebar, AClickAndAMenuOnTheNotebookRowInOneFrameOpenTheMenu) {
  Grouped work;
  AppState& state = *work.state;
  bt::move_to(state.ui, bt::centre_of(state.ui, work.notebook_row()));
  bt::press(state.ui, true);
  bt::press(state.ui, false);
  bt::press(state.ui, true, ui::event::kSecondaryButton);
  bt::press(state.ui, false, ui::event::kSecondaryButton);
  bt::frame(state, kWindow);
  ASSERT_TRUE(state.context_menu.has_value());
  EXPECT_EQ(state.context_menu->target.kind, TargetKind::Notebook);
  EXPECT_TRUE(state.sidebar.folded.empty()) << "the click did not fold it as well";
}

// The primary button pressed on the middle of the row `at`, for one frame.
void hold(Grouped& work, std::string_view at) {
  bt::move_to(work.state->ui, bt::centre_of(work.state->ui, work.row(at)));
  bt::press(work.state->ui, true);
  bt::frame(*work.state, kWindow);
}

// Moves the held pointer in four steps to `within` points below the top of the row `to` as laid out in
// the frame before each step (the rows shift while the held row leaves its place and gaps open).
void drag_over(Grouped& work, std::string_view to, float within) {
  AppState& state = *work.state;
  const ui::Point start = state.ui.pointer_position;
  for (int step = 1; step <= 4; ++step) {
    const std::optional<ui::Rect> target = ui::ui_last_rect(state.ui, work.row(to));
    ASSERT_TRUE(target.has_value()) << to;
    const float y = target->y0 + within;
    bt::move_to(state.ui, {start.x, start.y + (y - start.y) * static_cast<float>(step) / 4});
    bt::frame(state, kWindow);
  }
  // Let the gaps open, then settle the pointer on the row where it now lies.
  for (int i = 0; i < 20; ++i) {
    const std::optional<ui::Rect> target = ui::ui_last_rect(state.ui, work.row(to));
    ASSERT_TRUE(target.has_value()) << to;
    bt::move_to(state.ui, {start.x, target->y0 + within});
    bt::frame(state, kWindow);
    std::this_thread::sleep_for(std::chrono::milliseconds(16));
  }
}

TEST(Sidebar, ASectionDraggedOntoAGroupMovesThereAndUndoBringsItBack) {
  Grouped work;
  AppState& state = *work.state;
  ui::UiContext& ui = state.ui;
  hold(work, "Trips.one");
  EXPECT_EQ(state.sidebar.drag.phase, SectionDragPhase::Pressed);
  drag_over(work, "Projects/Old", 12);
  EXPECT_EQ(state.sidebar.drag.phase, SectionDragPhase::Lifted);
  EXPECT_EQ(state.sidebar.drag.target, (DropTarget{"Projects/Old", nullopt, true}));
  const std::optional<ui::Rect> image = ui::ui_last_rect(ui, work.row("Trips.one"));
  ASSERT_TRUE(image.has_value());
  EXPECT_NEAR((image->y0 + image->y1) / 2, ui.pointer_position.y, 1) << "the held row's image follows the pointer";
  EXPECT_FLOAT_EQ(state.sidebar.drag.grab, kSidebarRowHeight / 2);
  bt::press(ui, false);
  bt::frame(state, kWindow);
  EXPECT_EQ(state.sidebar.drag.phase, SectionDragPhase::None);
  ASSERT_EQ(state.outcomes.size(), 1u) << "the release opens nothing";
  const auto* moved = std::get_if<action::Library>(&state.outcomes[0]);
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(moved->request, LibraryAction(library_action::MoveSection{work.path, "Trips.one", "Projects/Old", nullopt}));

  bt::run_queued_places(state);
  EXPECT_EQ(work.read_back(), (Paths{"Plans.one", "Projects/Alpha.one", "Projects/Old/Beta.one", "Projects/Old/Trips.one"}));
  EXPECT_TRUE(std::filesystem::exists(work.folder / "Work" / "Projects" / "Old" / "Trips.one"));
  bt::settle(state, kWindow, 1);
  EXPECT_EQ(work.row_labels(), (Paths{"Work", "Plans", "Projects", "Alpha", "Old", "Beta", "Trips"}));

  ASSERT_TRUE(execute_command(state, Command::Undo).has_value());
  bt::run_queued_places(state);
  bt::finish_jobs(state);
  EXPECT_EQ(work.read_back(), (Paths{"Plans.one", "Trips.one", "Projects/Alpha.one", "Projects/Old/Beta.one"}));
}

TEST(Sidebar, ADropBeforeASectionOfAnotherGroupPutsItThere) {
  Grouped work;
  AppState& state = *work.state;
  ui::UiContext& ui = state.ui;
  hold(work, "Plans.one");
  // Alpha's upper half: into Projects, before Alpha; the gap opens there.
  drag_over(work, "Projects/Alpha.one", 4);
  EXPECT_EQ(state.sidebar.drag.target, (DropTarget{"Projects", "Projects/Alpha.one", false}));
  ASSERT_TRUE(state.sidebar.drop_indicator.has_value());
  EXPECT_FLOAT_EQ(state.sidebar.drop_indicator->y1 - state.sidebar.drop_indicator->y0, kDropGapHeight);
  bt::press(ui, false);
  bt::frame(state, kWindow);
  bt::run_queued_places(state);
  EXPECT_EQ(work.read_back(), (Paths{"Trips.one", "Projects/Plans.one", "Projects/Alpha.one", "Projects/Old/Beta.one"}));
}

TEST(Sidebar, AGroupDraggedFoldsAwayItsRowsAndMovesWithThem) {
  Grouped work;
  AppState& state = *work.state;
  ui::UiContext& ui = state.ui;
  hold(work, "Projects/Old");
  // Trips' lower half: the top level, before the group Projects.
  drag_over(work, "Trips.one", 18);
  EXPECT_EQ(state.sidebar.drag.target, (DropTarget{"", "Projects", false}));
  EXPECT_EQ(std::ranges::count(work.row_labels(), "Beta"), 0) << "the held group's rows are folded away";
  bt::press(ui, false);
  bt::frame(state, kWindow);
  ASSERT_EQ(state.outcomes.size(), 1u);
  const auto* moved = std::get_if<action::Library>(&state.outcomes[0]);
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(moved->request, LibraryAction(library_action::MoveSection{work.path, "Projects/Old", "", nullopt}));
  bt::run_queued_places(state);
  EXPECT_EQ(work.read_back(), (Paths{"Plans.one", "Trips.one", "Projects/Alpha.one", "Old/Beta.one"}));
}

TEST(Sidebar, MarkersFollowTheReadStateOfEachSection) {
  Grouped work;
  AppState& state = *work.state;
  const LibraryGroup* root = library_root(*state.open_library);
  ASSERT_NE(root, nullptr);
  std::optional<LibraryKey> beta;
  for (const LibraryGroup* group : all_library_groups(*root))
    for (const LibrarySection& section : group->sections)
      if (section.path == "Projects/Old/Beta.one") beta = section.key;
  ASSERT_TRUE(beta.has_value());
  std::string hex;
  for (const std::uint8_t byte : *beta) {
    static constexpr char kDigits[] = "0123456789abcdef";
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 15];
  }
  const std::string nb = state.open_library->path;
  const onestore::ExGuid page = *onestore::parse_ex_guid("{00000000-0000-0000-0000-000000000001},1");
  struct Case {
    const char* name;
    bool hidden;
    std::set<onestore::ExGuid> unread;
    std::set<std::string> keys;  // after the notebook path and a line feed
  };
  const Case cases[] = {
      {"an empty unread set marks nothing", false, {}, {}},
      {"one unread page marks the section, each group around it and the notebook", false, {page},
       {"Projects/Old/Beta.one", "Projects/Old", "Projects", ""}},
      {"a hidden notebook marks nothing", true, {page}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    state.reads.notebooks.clear();
    state.reads.notebooks[nb].hidden = c.hidden;
    state.reads.notebooks[nb].sections[hex] = ReadSection{10, c.unread};
    const UnreadMarkers markers = unread_markers(state);
    UnreadMarkers expected;
    for (const std::string& key : c.keys) expected.insert(nb + "\n" + key);
    EXPECT_EQ(markers, expected);
  }
  state.reads.notebooks.clear();
  EXPECT_TRUE(unread_markers(state).empty()) << "no read state at all";

  // The marked rows say so to a screen reader.
  state.reads.notebooks[nb].sections[hex] = ReadSection{10, {page}};
  bt::settle(state, kWindow, 1);
  const ui::AccessUpdate tree = ui::ui_access_tree(state.ui, "", 1);
  Paths described;
  for (const auto& [id, node] : tree.nodes)
    if (node.role == ui::access_role::TreeItem && node.description) described.push_back(node.label.value_or(""));
  std::ranges::sort(described);
  EXPECT_EQ(described, (Paths{"Beta", "Old", "Projects", "Work"}));
}

TEST(Sidebar, FooterRowsAndTheContextMenu) {
  Grouped work;
  AppState& state = *work.state;
  const ui::Id footer = ui::ui_id_with(ui::ui_id_with(ui::ui_id_with(body_id(), "sidebar"), "rows"), "footer");
  const std::optional<ui::AccessNode> options = work.access(ui::ui_id_with(footer, "options"));
  ASSERT_TRUE(options.has_value());
  EXPECT_EQ(options->label, "Options");
  state.outcomes.clear();
  bt::click(state.ui, ui::ui_id_with(footer, "new"));
  bt::frame(state, kWindow);
  bt::click(state.ui, ui::ui_id_with(footer, "open"));
  bt::frame(state, kWindow);
  ASSERT_EQ(state.outcomes.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<action::CreateNotebook>(state.outcomes[0]));
  EXPECT_TRUE(std::holds_alternative<action::ChooseNotebookToOpen>(state.outcomes[1]));
  state.outcomes.clear();

  const ui::Point at = bt::centre_of(state.ui, work.row("Projects/Alpha.one"));
  bt::move_to(state.ui, at);
  bt::press(state.ui, true, ui::event::kSecondaryButton);
  bt::press(state.ui, false, ui::event::kSecondaryButton);
  bt::frame(state, kWindow);
  ASSERT_TRUE(state.context_menu.has_value());
  EXPECT_EQ(state.context_menu->target.kind, TargetKind::Section);
  EXPECT_EQ(state.context_menu->target.path, "Projects/Alpha.one");
  EXPECT_EQ(state.context_menu->target.name, "Alpha");
  EXPECT_TRUE(ui::ui_popup_is_open(state.ui, context_menu_id()));
}

TEST(Sidebar, NothingIsDeclaredWhileItIsFolded) {
  Grouped work;
  AppState& state = *work.state;
  state.settings.sidebar = false;
  // Half a point wide on its way closed: the header alone.
  (void)ui::ui_snap_to(state.ui, ui::ui_id_with(body_id(), "sidebar"), 0.4f);
  bt::frame(state, kWindow);
  const ui::Id rows = ui::ui_id_with(ui::ui_id_with(body_id(), "sidebar"), "rows");
  EXPECT_TRUE(ui::ui_last_rect(state.ui, ui::ui_id_with(rows, "sidebar header")).has_value());
  EXPECT_FALSE(ui::ui_last_rect(state.ui, work.notebook_row()).has_value());
  EXPECT_FALSE(ui::ui_last_rect(state.ui, ui::ui_id_with(rows, "footer")).has_value());
  bt::settle(state, kWindow, 1);
  EXPECT_FALSE(ui::ui_last_rect(state.ui, work.notebook_row()).has_value());
  EXPECT_TRUE(work.row_labels().empty());
}


TEST(RecycleBinBar, OverThePagesOfADeletedSectionOnly) {
  Grouped work;
  AppState& state = *work.state;
  const ui::Id bar = ui::ui_id_with(ui::ui_id_with(ui::ui_id_with(ui::ui_id_with(ui::kRootId, "frame"), "column"), "recycle bar"), "restore");
  EXPECT_FALSE(ui::ui_last_rect(state.ui, bar).has_value()) << "no bar outside the bin";
  state.outcomes.emplace_back(action::Library{library_action::DeleteSection{work.path, "Trips.one"}});
  bt::run_queued_places(state);
  ASSERT_TRUE(execute_command(state, Command::RecycleBin).has_value());
  bt::finish_jobs(state);
  bt::settle(state, kWindow, 1);
  ASSERT_TRUE(in_recycle_bin(state));
  const std::optional<ui::Rect> shown = ui::ui_last_rect(state.ui, bar);
  ASSERT_TRUE(shown.has_value()) << "the bar over a section of the bin";
  const ui::AccessUpdate tree = ui::ui_access_tree(state.ui, "", 1);
  Paths texts;
  for (const auto& [id, node] : tree.nodes)
    if (node.label && node.label->find("restore") != std::string::npos) texts.push_back(*node.label);
  EXPECT_EQ(texts, Paths{kRecycleBinRestoreText});
}

TEST(Locations, TheRecycleBinIsTheSectionsOwnFolder) {
  struct Case {
    const char* path;
    bool in_bin;
  };
  const Case cases[] = {
      {"/home/ann/Work/OneNote_RecycleBin/Trips.one", true},
      {"OneNote_RecycleBin/OneNote_DeletedPages.one", true},
      {"OneNote_RecycleBin/", true},
      {"OneNote_RecycleBin", false},
      {"Trips.one", false},
      {"", false},
      {"/Trips.one", false},
      {"OneNote_RecycleBin/Projects/Old/Beta.one", false},
      {"OneNote_RecycleBin/Projects/Alpha.one", false},
      {"onenote_recyclebin/Trips.one", false},
      {"Work/XOneNote_RecycleBin/Trips.one", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_recycle_bin_path(c.path), c.in_bin) << '"' << c.path << '"';
}

TEST(Locations, TheNameARowShows) {
  struct Case {
    std::string path;
    std::optional<std::string> stored;
    std::string shown;
  };
  const Case cases[] = {
      {"Notes.one", nullopt, "Notes"},
      {"Projects/Notes.one", "Meeting notes", "Meeting notes"},
      {"OneNote_RecycleBin/OneNote_DeletedPages.one", nullopt, "Deleted Pages"},
      {"Projects/OneNote_DeletedPages.one", nullopt, "OneNote_DeletedPages"},
      {"Q1.2027.one", nullopt, "Q1.2027"},
      {"Plans", nullopt, "Plans"},
      {"", nullopt, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(section_display_name(c.path, c.stored), c.shown) << c.path;
}

TEST(Locations, LocalPathsAndParents) {
  Library local = new_library("/home/ann/smb:notes", "notes", "");
  EXPECT_EQ(local_library_path(local, "a.png"), std::filesystem::path("/home/ann/smb:notes/a.png"));
  Library remote = new_library("smb://server/share/Work", "Work", "");
  EXPECT_EQ(local_library_path(remote, "a.png"), nullopt) << "a server location has no local file";

  EXPECT_EQ(parent_path("a/b/c.one"), "a/b");
  EXPECT_EQ(parent_path("c.one"), "");
  EXPECT_EQ(parent_path("/c.one"), "");
}

}  // namespace sidebar_test
}  // namespace
