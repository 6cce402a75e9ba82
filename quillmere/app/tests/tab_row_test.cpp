// The section tab row: the held tab's states frame by frame, the spacers' widths, and tabs of a real
// notebook that open their section, keep their new order, are renamed in place, and lead back out of
// the recycle bin.
#include <gtest/gtest.h>

#include "quillmere/app/commands/body_actions.hpp"
#include "quillmere/app/views/body/tab_row.hpp"
#include "quillmere/app/commands/rename.hpp"
#include "quillmere/app/state/rename_openers.hpp"
#include "quillmere/app/tests/body_fixture.hpp"
#include "quillmere/app/views/page/page_area.hpp"
#include "quillmere/app/services/window_title.hpp"

namespace {
namespace tab_row_test {

using namespace quillmere;

const draw::Rectangle kTab{100, 40, 180, 68};

TabStripInput held_at(float x, std::optional<std::size_t> drop = std::nullopt) {
  return {std::nullopt, 1, drop, false, draw::Point{x, 50}, kTab};
}
TabStripInput released(std::optional<std::size_t> drop, std::optional<std::size_t> clicked = std::nullopt) {
  return {clicked, std::nullopt, drop, false, draw::Point{150, 50}, std::nullopt};
}

TEST(TabDrag, PressAndReleaseWithinFourPointsSelectsWithoutMoving) {
  std::optional<TabDragState> drag;
  step_tab_drag(drag, held_at(120));
  ASSERT_TRUE(drag.has_value());
  EXPECT_EQ(drag->grab.x, 20);
  step_tab_drag(drag, held_at(124));  // exactly 4 points: not yet moving
  EXPECT_FALSE(drag->moving);
  const TabDragOutcome outcome = step_tab_drag(drag, released(std::nullopt, 1));
  EXPECT_FALSE(drag.has_value());
  EXPECT_EQ(outcome.open, 1u);
  EXPECT_FALSE(outcome.move.has_value());
}

TEST(TabDrag, ReleasesAfterMoving) {
  struct Case {
    const char* name;
    std::optional<std::size_t> drop;
    bool cancel;
    std::optional<std::pair<std::size_t, std::size_t>> move;
  };
  const Case cases[] = {
      {"dropped elsewhere", 3, false, std::pair<std::size_t, std::size_t>{1, 3}},
      {"dropped on its own slot", 1, false, std::nullopt},
      {"cancelled by Escape", 3, true, std::nullopt},
      {"no drop reported", std::nullopt, false, std::nullopt},
  };
  for (const Case& c : cases) {
    std::optional<TabDragState> drag;
    step_tab_drag(drag, held_at(120));
    step_tab_drag(drag, held_at(140, c.drop));
    ASSERT_TRUE(drag && drag->moving) << c.name;
    if (c.cancel) drag->cancelled = true;
    const TabDragOutcome outcome = step_tab_drag(drag, released(c.drop));
    EXPECT_EQ(outcome.move, c.move) << c.name;
    ASSERT_TRUE(drag && drag->finished) << c.name;
    // The tab glides back or into its slot; the state goes once the strip says it has arrived.
    step_tab_drag(drag, released(std::nullopt));
    EXPECT_TRUE(drag.has_value()) << c.name;
    TabStripInput settled = released(std::nullopt);
    settled.settled = true;
    step_tab_drag(drag, settled);
    EXPECT_FALSE(drag.has_value()) << c.name;
  }
}

TEST(TabDrag, AClickWhileAnotherTabMovesOpensNothing) {
  std::optional<TabDragState> drag;
  step_tab_drag(drag, held_at(120));
  step_tab_drag(drag, held_at(160));
  TabStripInput input = held_at(170);
  input.clicked = 2;
  EXPECT_FALSE(step_tab_drag(drag, input).open.has_value());
}

TEST(TabDrag, APressWithoutPointerOrRectangle) {
  std::optional<TabDragState> drag;
  TabStripInput no_rect = held_at(120);
  no_rect.held_rect.reset();
  step_tab_drag(drag, no_rect);
  EXPECT_FALSE(drag.has_value());
  step_tab_drag(drag, held_at(120));
  ASSERT_TRUE(drag.has_value());
  drag->finished = true;  // a finished drag and a new press without a pointer: cleared
  TabStripInput no_pointer = held_at(120);
  no_pointer.pointer.reset();
  step_tab_drag(drag, no_pointer);
  EXPECT_FALSE(drag.has_value());
}

TEST(TabDrag, EscapeCancelsOnlyAMovingDrag) {
  AppState state;
  EXPECT_FALSE(cancel_tab_drag(state));
  state.tab_drag = TabDragState{};
  EXPECT_FALSE(cancel_tab_drag(state));  // held, not moving: Escape goes on
  state.tab_drag->moving = true;
  EXPECT_TRUE(cancel_tab_drag(state));
  EXPECT_TRUE(state.tab_drag->cancelled);
  EXPECT_FALSE(cancel_tab_drag(state));  // already cancelled
}

TEST(TabRow, SpacerWidths) {
  struct Case {
    float sidebar, inset;
    bool right, single, decorated;
    float rail, corner, trail;
  };
  const Case cases[] = {
      {220, 0, false, false, true, 0, 0, 0},    // the sidebar fully open leaves no rail
      {0, 0, false, false, true, 19, 0, 0},     // closed: 22 - 3
      {0, 15, false, false, false, 10, 9, 2},   // a client-drawn frame's corner takes its inset above 6
      {110, 4, false, false, true, 9.5f, 0, 0}, // half open
      {0, 0, true, false, true, 0, 0, 28},      // sidebar on the right: the trail makes room for the toggle
      {0, 0, true, true, false, 0, 0, 2},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(rail_width(c.sidebar, c.inset, c.right), c.rail) << c.sidebar << " " << c.inset;
    EXPECT_FLOAT_EQ(corner_width(c.inset), c.corner) << c.inset;
    EXPECT_FLOAT_EQ(trail_width(c.sidebar, c.right, c.single, c.decorated), c.trail) << c.sidebar;
  }
}

TEST(ShownLibrary, MovingASectionKeepsTheCurrentOne) {
  ShownLibrary library{"/n", ShownLibraryKind::NotebookFolder, {}, 2, std::nullopt};
  for (const char* name : {"A.one", "B.one", "C.one", "D.one"})
    library.sections.push_back({name, section_display_name(name), std::nullopt, false});
  EXPECT_FALSE(move_section(library, 1, 1));
  EXPECT_FALSE(move_section(library, 1, 4));
  ASSERT_TRUE(move_section(library, 0, 3));
  std::vector<std::string> order;
  for (const ShownSection& s : library.sections) order.push_back(s.path);
  EXPECT_EQ(order, (std::vector<std::string>{"B.one", "C.one", "D.one", "A.one"}));
  EXPECT_EQ(library.current, 1u);  // C moved up one
  EXPECT_EQ(library.sections[1].name, "C");
}

TEST(ShownLibrary, NamesAndColours) {
  EXPECT_EQ(section_display_name("Group/Plans.one"), "Plans");
  EXPECT_EQ(section_display_name("Plans"), "Plans");
  EXPECT_EQ(parent_path("Group/Plans.one"), "Group");
  EXPECT_EQ(parent_path("Plans.one"), "");
  EXPECT_EQ(stored_color_to_rgb(0x00E4A88A), 0x8AA8E4u);
}

TEST(ShownLibrary, BackFromTheRecycleBin) {
  struct Case {
    std::vector<std::string> paths;
    std::optional<std::size_t> back;
  };
  const Case cases[] = {
      {{"OneNote_RecycleBin/Old.one", "Plans.one"}, 1},
      {{"Plans.one", "OneNote_RecycleBin/Old.one"}, 0},
      {{"OneNote_RecycleBin/Old.one", "Work/OneNote_RecycleBin/x.one", "Work/Plans.one"}, 2},
      {{"OneNote_RecycleBin/Old.one"}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const Case& c : cases) {
    ShownLibrary library;
    for (const std::string& path : c.paths) library.sections.push_back({path, section_display_name(path), {}, false});
    EXPECT_EQ(first_section_outside_recycle_bin(library), c.back) << (c.paths.empty() ? "" : c.paths.front());
  }
}

// A section deleted into the recycle bin leaves the row; one opened from the bin keeps its tab among the
// bin's. (The row once listed the bin's sections after the notebook's, a deleted one under its old name.)
TEST(ShownLibrary, TheTabRowListsOneSideOfTheRecycleBin) {
  const std::vector<std::string> notebook{"Plans.one",      "OneNote_RecycleBin/OneNote_DeletedPages.one",
                                          "Work/Trips.one", "OneNote_RecycleBin/Archive.one",
                                          "Work/OneNote_RecycleBin/Old.one", "OneNote_RecycleBinX/Notes.one"};
  struct Case {
    const char* what;
    std::vector<std::string> paths;
    std::size_t shown;
    std::vector<std::size_t> row;
  };
  const Case cases[] = {
      {"a top-level section shown", notebook, 0, {0, 2, 5}},
      {"a group's section shown", notebook, 2, {0, 2, 5}},
      {"a bin's look-alike shown", notebook, 5, {0, 2, 5}},
      {"a section in the bin shown", notebook, 3, {1, 3, 4}},
      {"a section in a group's bin shown", notebook, 4, {1, 3, 4}},
      {"none shown", notebook, 6, {0, 2, 5}},
      {"only the bin left, one of it shown", {"OneNote_RecycleBin/Archive.one"}, 0, {0}},
      {"only the bin left, none shown", {"OneNote_RecycleBin/Archive.one"}, 1, {}},
  };
  for (const Case& c : cases) {
    ShownLibrary library;
    for (const std::string& path : c.paths) library.sections.push_back({path, section_display_name(path), {}, false});
    EXPECT_EQ(tab_row_sections(library, c.shown), c.row) << c.what;
  }
}

TEST(ShownLibrary, ARenamedSectionKeepsItsPlace) {
  ShownLibrary library{"/n", ShownLibraryKind::NotebookFolder,
                  {{"A.one", "A", 0x112233u, false}, {"Work/B.one", "B", std::nullopt, false}}, 1, std::nullopt};
  EXPECT_TRUE(rename_library_section(library, "Work/B.one", "Work/Ideas.one"));
  EXPECT_EQ(library.sections[1], (ShownSection{"Work/Ideas.one", "Ideas", std::nullopt, false}));
  EXPECT_EQ(library.sections[0].path, "A.one");
  EXPECT_EQ(library.current, 1u);
  EXPECT_FALSE(rename_library_section(library, "Work/B.one", "x.one"));
}

TEST(TabRow, RenameHolderWidth) {
  EXPECT_EQ(rename_holder_width(0), 48);
  EXPECT_EQ(rename_holder_width(38), 48);
  EXPECT_EQ(rename_holder_width(60), 70);
}

TEST(ShownLibrary, ALoneSectionIsALibraryOfOne) {
  body_testing::TempFolder folder;
  body_testing::write_notebook(folder, "Work", {{"Plans.one", "Week plan", std::nullopt}});
  auto state = body_testing::headless_state(false);
  state->cache_dir = folder / "cache";
  const std::string file = (folder / "Work/Plans.one").string();
  auto content = open_section_content(file, std::nullopt, state->cache_dir, state->proxy);
  ASSERT_TRUE(content.has_value()) << content.error();
  ASSERT_TRUE(show_content(*state, std::move(*content)).has_value());
  body_testing::frame(*state, {1180, 760});
  ASSERT_TRUE(state->library.has_value());
  EXPECT_EQ(state->library->kind, ShownLibraryKind::LooseSection);
  ASSERT_EQ(state->library->sections.size(), 1u);
  EXPECT_EQ(state->library->sections[0].name, "Plans");
  EXPECT_EQ(state->library->current, 0u);
  // Back to no section at all: the library goes with it.
  state->section_view.reset();
  body_testing::frame(*state, {1180, 760});
  EXPECT_FALSE(state->library.has_value());
}

class NotebookTabs : public ::testing::Test {
 protected:
  body_testing::TempFolder folder;
  std::unique_ptr<AppState> state = body_testing::headless_state(false);
  std::string notebook;
  const ui::WindowSize size{1180, 760};

  void SetUp() override {
    body_testing::write_notebook(folder, "Work", {{"Alpha.one", "One", 0x00E4A88A},
                                                   {"Beta.one", "Two", 0x0092E7AD},
                                                   {"Gamma.one", "Three", 0x00D5A4BB}});
    notebook = (folder / "Work").string();
    state->cache_dir = folder / "cache";
    // Renames and new orders run on the notebook's section-file job: here in place, at once.
    state->history.run_jobs_in_place = true;
    body_testing::show_notebook(*state, notebook);
    body_testing::settle(*state, size, 1);
  }
  ui::Id tab(std::size_t i) const { return ui::ui_tab_id(ui::ui_id_with(ui::kRootId, "sections"), i); }
  // Clicked, a frame drawn: the section the one action queued opens, "" for none.
  std::string section_opened_by(ui::Id clicked) {
    body_testing::click(state->ui, clicked);
    body_testing::frame(*state, size);
    EXPECT_EQ(state->outcomes.size(), 1u);
    if (state->outcomes.size() != 1) return {};
    const auto* queued = std::get_if<action::Library>(&state->outcomes.front());
    const auto* open = queued ? std::get_if<library_action::OpenSection>(&queued->request) : nullptr;
    EXPECT_NE(open, nullptr);
    return open ? open->section : std::string();
  }
};

TEST_F(NotebookTabs, ListsTheNotebooksSections) {
  ASSERT_TRUE(state->library.has_value());
  std::vector<std::string> names;
  for (const ShownSection& s : state->library->sections) names.push_back(s.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
  EXPECT_EQ(state->library->sections[1].color, 0xADE792u);
  EXPECT_EQ(state->library->current, 0u);
}

TEST_F(NotebookTabs, AClickOpensTheSectionAfterTheFrame) {
  EXPECT_EQ(section_opened_by(tab(2)), "Gamma.one");
  EXPECT_EQ(state->library->pending, 2u);
  auto ran = run_body_action(*state, state->outcomes.front());
  ASSERT_TRUE(ran.has_value()) << ran.error();
  body_testing::frame(*state, size);
  EXPECT_EQ(state->library->current, 2u);
  EXPECT_FALSE(state->library->pending.has_value());
  EXPECT_TRUE(state->section_view->path.ends_with("Gamma.one"));
}

// What the user types, for the next frame.
void type(ui::UiContext& ui, std::string_view text) {
  for (char c : text) ui::ui_push_event(ui, ui::event::Key{std::string(1, c), std::string(1, c), false});
}

std::vector<std::string> section_names(const std::string& notebook, const std::filesystem::path& cache) {
  auto read = read_notebook_library(notebook, cache);
  EXPECT_TRUE(read.has_value()) << read.error();
  std::vector<std::string> names;
  if (read)
    for (const ShownSection& s : read->sections) names.push_back(s.name);
  return names;
}

TEST_F(NotebookTabs, ADoubleClickStartsTheRenameOverTheTab) {
  const ui::Point at = body_testing::centre_of(state->ui, tab(1));
  body_testing::move_to(state->ui, at);
  for (const bool down : {true, false, true, false}) body_testing::press(state->ui, down);
  body_testing::frame(*state, size);
  ASSERT_TRUE(state->section_rename.has_value());
  EXPECT_EQ(state->section_rename->section, "Beta.one");
  EXPECT_EQ(state->section_rename->field.text, "Beta");
  body_testing::frame(*state, size);
  const std::optional<ui::Rect> field = ui::ui_last_rect(state->ui, section_rename_field_id());
  const std::optional<ui::Rect> over = ui::ui_last_rect(state->ui, tab(1));
  ASSERT_TRUE(field.has_value());
  ASSERT_TRUE(over.has_value());
  EXPECT_FLOAT_EQ(field->x0, over->x0 + 7);
  const std::optional<ui::Rect> row = ui::ui_last_rect(state->ui, tab_row_id());
  ASSERT_TRUE(row.has_value());
  // 3 points down from the tab, unless that would put the field's foot outside the row.
  EXPECT_FLOAT_EQ(field->y0, std::min(over->y0 + 3, row->y1 - 24));
  EXPECT_LE(field->y1, row->y1);
  EXPECT_FLOAT_EQ(field->x1 - field->x0, over->x1 - over->x0 - 6);
  EXPECT_EQ(state->ui.focused, section_rename_field_id());
}

TEST_F(NotebookTabs, TheRenameEndsByItsKey) {
  struct Case {
    const char* typed;
    draw::NamedKey key;
    std::optional<std::string> queued;   // the name given to the notebook
    std::optional<std::string> refusal;  // the library's reason, the field still open
  };
  const Case cases[] = {
      {"Ideas", draw::NamedKey::Enter, "Ideas", std::nullopt},
      {"Ideas", draw::NamedKey::Escape, std::nullopt, std::nullopt},
      {"Beta", draw::NamedKey::Enter, std::nullopt, std::nullopt},  // its own name: nothing to do
      {"  Beta ", draw::NamedKey::Enter, std::nullopt, std::nullopt},  // spaces round it are no change
      {" Ideas ", draw::NamedKey::Enter, "Ideas", std::nullopt},
      {"a/b", draw::NamedKey::Enter, std::nullopt, notebook::kChooseEntryName},
      {"..", draw::NamedKey::Enter, std::nullopt, notebook::kChooseEntryName},
      {"~$draft", draw::NamedKey::Enter, std::nullopt, notebook::kChooseVisibleName},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    state->outcomes.clear();
    start_section_rename(*state, 1);
    body_testing::frame(*state, size);
    type(state->ui, c.typed);
    body_testing::frame(*state, size);
    ASSERT_TRUE(state->section_rename.has_value());
    EXPECT_EQ(state->section_rename->field.text, c.typed);  // the old name was selected and typed over
    body_testing::key(state->ui, c.key);
    body_testing::frame(*state, size);
    std::optional<std::string> queued;
    for (const ActionRecord& record : state->outcomes)
      if (const auto* library = std::get_if<action::Library>(&record))
        if (const auto* rename = std::get_if<library_action::RenameSection>(&library->request)) {
          EXPECT_EQ(rename->section, "Beta.one");
          EXPECT_EQ(rename->notebook, notebook);
          queued = rename->name;
        }
    EXPECT_EQ(queued, c.queued);
    EXPECT_EQ(state->section_rename.has_value(), c.refusal.has_value());
    if (c.refusal && state->section_rename) {
      ASSERT_TRUE(state->section_rename->problem.has_value());
      EXPECT_NE(state->section_rename->problem->find(*c.refusal), std::string::npos) << *state->section_rename->problem;
      EXPECT_EQ(state->section_rename->field.text, c.typed);  // nothing typed is lost
      EXPECT_EQ(state->ui.focused, section_rename_field_id());
      ASSERT_FALSE(finish_section_rename(*state, false).has_value());
    } else {
      EXPECT_EQ(state->ui.focused, page_node_id());
    }
    body_testing::frame(*state, size);
    EXPECT_FALSE(state->section_rename.has_value());
  }
}

TEST_F(NotebookTabs, ARenameIsWrittenToTheNotebook) {
  ActionRecord other = action::Library{library_action::RenameSection{notebook, "Beta.one", "Ideas"}};
  {
    auto ran = run_body_action(*state, other);
    ASSERT_TRUE(ran.has_value()) << ran.error();
  }
  EXPECT_EQ(section_names(notebook, state->cache_dir), (std::vector<std::string>{"Alpha", "Ideas", "Gamma"}));
  EXPECT_EQ(state->library->sections[1].name, "Ideas");
  EXPECT_FALSE(state->section_rename.has_value());

  // The shown section is opened again from its new file.
  ActionRecord shown = action::Library{library_action::RenameSection{notebook, "Alpha.one", "First"}};
  {
    auto ran = run_body_action(*state, shown);
    ASSERT_TRUE(ran.has_value()) << ran.error();
  }
  body_testing::frame(*state, size);
  EXPECT_TRUE(state->section_view->path.ends_with("First.one")) << state->section_view->path;
  EXPECT_EQ(state->library->current, 0u);
  EXPECT_EQ(state->library->sections[0].name, "First");
  EXPECT_EQ(section_names(notebook, state->cache_dir), (std::vector<std::string>{"First", "Ideas", "Gamma"}));
}

TEST_F(NotebookTabs, ANameTakenOpensTheFieldAgainWithTheLibrarysReason) {
  ActionRecord taken = action::Library{library_action::RenameSection{notebook, "Beta.one", "Gamma"}};
  {
    auto ran = run_body_action(*state, taken);
    ASSERT_TRUE(ran.has_value()) << ran.error();
  }
  ASSERT_TRUE(state->section_rename.has_value());
  EXPECT_EQ(state->section_rename->section, "Beta.one");
  EXPECT_EQ(state->section_rename->field.text, "Gamma");
  ASSERT_TRUE(state->section_rename->problem.has_value());
  EXPECT_FALSE(state->section_rename->problem->empty());
  EXPECT_EQ(section_names(notebook, state->cache_dir), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
  // The field stands over its tab again, and says why.
  body_testing::frame(*state, size);
  body_testing::frame(*state, size);
  EXPECT_TRUE(ui::ui_last_rect(state->ui, section_rename_field_id()).has_value());
  EXPECT_TRUE(ui::ui_last_rect(state->ui, ui::ui_id_with(ui::kRootId, "note")).has_value());
}

TEST_F(NotebookTabs, BackToTheNotebookFromItsRecycleBin) {
  auto opened = notebook::list_notebook_folder(notebook, (folder / "listing").string());
  ASSERT_TRUE(opened.has_value()) << notebook::to_string(opened.error());
  auto bin = notebook::ensure_recycle_bin(*opened);
  ASSERT_TRUE(bin.has_value()) << notebook::to_string(bin.error());
  ASSERT_TRUE(notebook::refresh_notebook(*opened).has_value());
  auto binned = notebook::create_section(*opened, notebook::kRecycleBinFolder, "Old", body_testing::page_titled("Gone", 9));
  ASSERT_TRUE(binned.has_value()) << notebook::to_string(binned.error());
  state->library.reset();
  body_testing::show_notebook_at(*state, notebook, *binned);
  body_testing::settle(*state, size, 1);
  ASSERT_TRUE(is_recycle_bin_path(state->library->sections[state->library->current].path));
  EXPECT_EQ(body_testing::tab_names(*state), (std::vector<std::string>{"Old"}))
      << "the bin's sections, the one shown among them";
  const ui::Id back = ui::ui_id_with(tab_row_id(), "recycle back");
  ASSERT_TRUE(ui::ui_last_rect(state->ui, back).has_value());
  state->outcomes.clear();
  ASSERT_EQ(section_opened_by(back), "Alpha.one");
  ASSERT_TRUE(run_body_action(*state, state->outcomes.front()).has_value());
  body_testing::frame(*state, size);
  EXPECT_TRUE(state->section_view->path.ends_with("Alpha.one"));
  EXPECT_FALSE(ui::ui_last_rect(state->ui, back).has_value());
  EXPECT_EQ(body_testing::tab_names(*state), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
}

// A tab after the recycle bin's place in the notebook (a group made after the bin) stands for its own
// section: its click and its right-click menu name the section under it, not the one at its place in the
// notebook's whole listing.
TEST_F(NotebookTabs, ATabPastTheRecycleBinStandsForItsOwnSection) {
  auto opened = notebook::list_notebook_folder(notebook, (folder / "listing").string());
  ASSERT_TRUE(opened.has_value()) << notebook::to_string(opened.error());
  ASSERT_TRUE(notebook::ensure_recycle_bin(*opened).has_value());
  ASSERT_TRUE(notebook::refresh_notebook(*opened).has_value());
  ASSERT_TRUE(notebook::create_section(*opened, notebook::kRecycleBinFolder, "Old", body_testing::page_titled("Gone", 9))
                  .has_value());
  ASSERT_TRUE(notebook::create_section_group(*opened, "", "Trips").has_value());
  ASSERT_TRUE(notebook::refresh_notebook(*opened).has_value());
  auto far = notebook::create_section(*opened, "Trips", "Far", body_testing::page_titled("Coast", 10));
  ASSERT_TRUE(far.has_value()) << notebook::to_string(far.error());
  ASSERT_TRUE(notebook::create_section(*opened, "Trips", "Near", body_testing::page_titled("Town", 11)).has_value());
  state->library.reset();
  body_testing::show_notebook_at(*state, notebook, *far);
  body_testing::settle(*state, size, 1);
  ASSERT_EQ(body_testing::tab_names(*state), (std::vector<std::string>{"Alpha", "Beta", "Gamma", "Far", "Near"}));
  const std::optional<std::size_t> near = section_index(*state->library, "Trips/Near.one");
  ASSERT_GT(near.value_or(0), section_index(*state->library, "OneNote_RecycleBin/Old.one").value_or(near.value_or(0)))
      << "the bin listed before the group, with no tab";

  EXPECT_EQ(section_opened_by(tab(4)), "Trips/Near.one");
  EXPECT_EQ(state->library->pending, near);
  state->outcomes.clear();
  state->library->pending.reset();

  body_testing::move_to(state->ui, body_testing::centre_of(state->ui, tab(3)));
  body_testing::press(state->ui, true, ui::event::kSecondaryButton);
  body_testing::press(state->ui, false, ui::event::kSecondaryButton);
  body_testing::frame(*state, size);
  ASSERT_TRUE(state->context_menu.has_value());
  EXPECT_EQ(state->context_menu->target.path, "Trips/Far.one");
}

TEST_F(NotebookTabs, ANewOrderIsWrittenToTheNotebook) {
  library_action::ReorderSections order{notebook, "", {"Gamma.one", "Alpha.one", "Beta.one"}};
  ActionRecord record = action::Library{order};
  auto ran = run_body_action(*state, record);
  ASSERT_TRUE(ran.has_value()) << ran.error();
  auto read = read_notebook_library(notebook, state->cache_dir);
  ASSERT_TRUE(read.has_value()) << read.error();
  std::vector<std::string> names;
  for (const ShownSection& s : read->sections) names.push_back(s.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Gamma", "Alpha", "Beta"}));
}

}  // namespace tab_row_test
}  // namespace
