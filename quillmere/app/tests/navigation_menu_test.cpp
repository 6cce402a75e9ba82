// The navigation context menu's rows and what they queue, and renaming pages and sections in place.
#include <gtest/gtest.h>

#include "quillmere/app/commands/executor.hpp"
#include "quillmere/app/dialogs/notebook_properties.hpp"
#include "quillmere/app/navigation/navigation_menu.hpp"
#include "quillmere/app/navigation/rename.hpp"
#include "quillmere/app/page/page_area.hpp"
#include "quillmere/app/page/page_rows.hpp"
#include "quillmere/app/page_list/page_list.hpp"
#include "quillmere/app/sync/sync_panel.hpp"
#include "quillmere/app/tests/body_fixture.hpp"

namespace quillmere {
namespace {

namespace bt = body_testing;

class NavigationMenu : public ::testing::Test {
 protected:
  bt::TempFolder folder;
  std::unique_ptr<AppState> state = bt::headless_state(false);
  std::string notebook;
  const ui::WindowSize size{1180, 760};

  void SetUp() override {
    bt::write_notebook(folder, "Work", {{"Alpha.one", "One", 0x00E4A88A}, {"Beta.one", "Two", 0x0092E7AD}});
    notebook = (folder / "Work").string();
    state->cache_dir = folder / "cache";
    state->history.run_jobs_in_place = true;
    bt::show_notebook(*state, notebook);
    bt::settle(*state, size, 1);
  }
  onestore::ExGuid first_page() const { return state->section_view->pages.front().page; }
  std::string first_title() const { return state->section_view->pages.front().title; }
  NavigationTarget page_target() const {
    return {TargetKind::Page, notebook, "Alpha.one", first_page(), "One"};
  }
  NavigationTarget notebook_target() const { return {TargetKind::Notebook, notebook, "", std::nullopt, "Work"}; }
  // The label of the open context menu's row `i` as the last frame declared it.
  std::string menu_row(std::size_t i) const {
    const ui::Id row = ui::ui_id_number(ui::ui_id_with(context_menu_id(), "rows"), i);
    const ui::AccessUpdate tree = ui::ui_access_tree(state->ui, "", 1);
    const auto node = std::ranges::find_if(tree.nodes, [&](const auto& entry) { return entry.first == row; });
    return node == tree.nodes.end() ? std::string() : node->second.label.value_or("");
  }
  // The section's colour as the notebook's files record it, read afresh (0x00BBGGRR).
  std::optional<std::uint32_t> stored_colour(const std::string& file) const {
    auto listed = notebook::list_notebook_folder(notebook, (folder / "reader").string());
    EXPECT_TRUE(listed.has_value());
    if (!listed) return std::nullopt;
    auto section = notebook::find_section(*listed, file);
    EXPECT_TRUE(section.has_value());
    if (!section) return std::nullopt;
    const auto* readable = std::get_if<notebook::section_state::Readable>(&(*section)->state);
    EXPECT_NE(readable, nullptr);
    return readable ? readable->color : std::nullopt;
  }
};

std::vector<std::string> labels(const std::vector<NavigationEntry>& rows) {
  std::vector<std::string> out;
  for (const NavigationEntry& row : rows) out.push_back(row.enabled ? row.label : "(" + row.label + ")");
  return out;
}

TEST_F(NavigationMenu, EachKindOfItemHasItsRows) {
  struct Case {
    TargetKind kind;
    std::string path;
    std::vector<std::string> rows;  // a disabled row in brackets
  };
  const std::vector<Case> cases = {
      {TargetKind::Page, "Alpha.one", {"Open", "Rename", "New Subpage", "Move to", "Copy to", "Delete"}},
      {TargetKind::Page,
       "OneNote_RecycleBin/OneNote_DeletedPages.one",
       {"Open", "(Rename)", "(New Subpage)", "(Move to)", "Copy to", "(Delete)"}},  // copied out, not changed
      {TargetKind::Section, "Beta.one", {"Open", "Rename", "Section Color", "Delete"}},
      {TargetKind::Section, "Gone.one", {"Open", "Rename", "(Section Color)", "Delete"}},  // not listed: no colour
      {TargetKind::Section, "OneNote_RecycleBin/Old.one", {"Open", "(Rename)", "(Section Color)", "(Delete)"}},
      {TargetKind::Group, "Trips", {"Open"}},
      {TargetKind::Notebook,
       "",
       {"Open", "New Section", "New Section Group", "Close This Notebook", "Open Notebook Folder",
        "Properties\u2026"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    NavigationTarget target{c.kind, notebook, c.path, std::nullopt, ""};
    if (c.kind == TargetKind::Page) target.page = first_page();
    EXPECT_EQ(labels(navigation_menu(*state, target)), c.rows);
  }
  // A page moves to the notebook's other sections only.
  EXPECT_EQ(navigation_destinations(*state, page_target()), (std::vector<std::string>{"Beta.one"}));
}

TEST_F(NavigationMenu, ChosenRowsQueueTheirWork) {
  const NavigationTarget page = page_target();
  const NavigationTarget section{TargetKind::Section, notebook, "Beta.one", std::nullopt, "Beta"};
  ASSERT_TRUE(run_navigation_action(*state, page, navigation_action::MoveTo{"Beta.one"}).has_value());
  ASSERT_TRUE(run_navigation_action(*state, page, navigation_action::Delete{}).has_value());
  ASSERT_TRUE(run_navigation_action(*state, section, navigation_action::Delete{}).has_value());
  ASSERT_EQ(state->outcomes.size(), 3u);
  const auto* moved = std::get_if<action::MovePageToSection>(&state->outcomes[0]);
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(moved->target, "Beta.one");
  EXPECT_EQ(moved->page, first_page());
  const auto* deleted = std::get_if<action::DeletePages>(&state->outcomes[1]);
  ASSERT_NE(deleted, nullptr);
  EXPECT_TRUE(deleted->recycle_bin.has_value()) << "into the recycle bin, not for good";
  const auto* library = std::get_if<action::Library>(&state->outcomes[2]);
  ASSERT_NE(library, nullptr);
  EXPECT_TRUE(std::holds_alternative<library_action::DeleteSection>(library->request));
}

TEST_F(NavigationMenu, TheMenuRenamesAndForgetsItsItemWhenClosed) {
  const ui::Id rows = ui::ui_id_with(context_menu_id(), "rows");
  open_context_menu(*state, page_target(), {300, 200});
  bt::frame(*state, size);
  ASSERT_TRUE(ui::ui_popup_is_open(state->ui, context_menu_id()));
  bt::frame(*state, size);
  bt::click(state->ui, ui::ui_id_number(rows, 1));  // "Rename"
  bt::frame(*state, size);
  EXPECT_FALSE(state->context_menu.has_value());
  ASSERT_TRUE(state->rename.has_value());
  EXPECT_EQ(state->rename->field.text, "One");

  open_context_menu(*state, page_target(), {300, 200});
  bt::frame(*state, size);
  bt::key(state->ui, draw::NamedKey::Escape);
  bt::frame(*state, size);
  bt::frame(*state, size);
  EXPECT_FALSE(state->context_menu.has_value()) << "dismissed, the menu forgets its item";
  EXPECT_TRUE(state->outcomes.empty());
}

TEST_F(NavigationMenu, TheColourRowsCheckTheSectionsColour) {
  struct Case {
    const char* name;
    bool listed;
    std::optional<std::uint32_t> stored;
    std::vector<std::string> checked;
  };
  const std::vector<Case> cases = {
      {"no colour: None only", true, std::nullopt, {"None"}},
      {"a colour of the table: its row only", true, 0x92E7AD, {"Apple"}},
      {"the first colour of the table", true, 0xE4A88A, {"Blue"}},
      {"a colour outside the table: no row", true, 0x123456, {}},
      {"a section not listed: no row", false, std::nullopt, {}},
  };
  for (const Case& c : cases) {
    const std::vector<ui::MenuItem> rows = section_colour_rows(c.listed, c.stored);
    ASSERT_EQ(rows.size(), 17u) << c.name;
    EXPECT_EQ(rows.back().label, "None") << c.name;
    std::vector<std::string> checked;
    for (const ui::MenuItem& row : rows)
      if (row.checked == ui::CheckState::Checked) checked.push_back(std::string(row.label));
    EXPECT_EQ(checked, c.checked) << c.name;
  }
}

TEST_F(NavigationMenu, AColourChosenIsWrittenIntoTheSectionFileAndTheTabsFollow) {
  const NavigationTarget beta{TargetKind::Section, notebook, "Beta.one", std::nullopt, "Beta"};
  // The section's colour as the listing shows it, 0xRRGGBB.
  const auto shown = [&] { return state->library->sections.at(*section_index(*state->library, "Beta.one")).color; };
  struct Step {
    std::optional<std::uint32_t> colour;
  };
  for (const Step step : {Step{0x9795EE}, Step{std::nullopt}, Step{0xCABC4D}}) {
    ASSERT_TRUE(run_navigation_action(*state, beta, navigation_action::SetColour{step.colour}).has_value());
    bt::run_queued_places(*state);
    EXPECT_EQ(stored_colour("Beta.one"), step.colour);
    EXPECT_EQ(shown(), step.colour ? std::optional(stored_color_to_rgb(*step.colour)) : std::nullopt);
    EXPECT_EQ(bt::shown_page_title(*state), "One") << "the page shown stays";
  }
  EXPECT_TRUE(state->history.undo.empty()) << "a colour leaves no undo step";
  EXPECT_EQ(stored_colour("Alpha.one"), 0x00E4A88Au) << "only that section";
}

TEST_F(NavigationMenu, TheShownSectionsColourChangesAndItsEditsStay) {
  const NavigationTarget alpha{TargetKind::Section, notebook, "Alpha.one", std::nullopt, "Alpha"};
  start_rename(*state, rename_target::Page{first_page()});
  state->rename->field.text = "Plans";
  ASSERT_TRUE(finish_rename(*state, true).has_value());
  ASSERT_TRUE(run_navigation_action(*state, alpha, navigation_action::SetColour{0x6FF9F5}).has_value());
  bt::run_queued_places(*state);
  EXPECT_EQ(stored_colour("Alpha.one"), 0x6FF9F5u);
  // Once the section's worker has published its queue the file holds both.
  notebook::Section& open = *state->section_view->section;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    auto queued = notebook::queued_edits(open);
    ASSERT_TRUE(queued.has_value());
    if (queued->empty()) break;
    ASSERT_LT(std::chrono::steady_clock::now(), give_up) << "the queue was not published";
    notebook::section_request_wake(open);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(stored_colour("Alpha.one"), 0x6FF9F5u) << "the publication keeps the colour";
  auto reader = notebook::open_standalone_section(notebook + "/Alpha.one", (folder / "alone").string(), std::nullopt,
                                                  nullptr);
  ASSERT_TRUE(reader.has_value());
  auto pages = notebook::list_section_pages(*reader);
  ASSERT_TRUE(pages.has_value());
  ASSERT_FALSE(pages->empty());
  EXPECT_EQ(pages->front().title, "Plans") << "the section's queued title is kept";
}

TEST_F(NavigationMenu, TheNotebooksSyncRowOpensItsStatusWhereTheMenuWas) {
  const ui::Point anchor{320, 180};
  open_context_menu(*state, notebook_target(), anchor);
  bt::frame(*state, size);
  bt::frame(*state, size);
  EXPECT_EQ(menu_row(0), notebook_sync_summary(*state)) << "the status first";
  EXPECT_EQ(menu_row(1), "Open");
  bt::click(state->ui, ui::ui_id_number(ui::ui_id_with(context_menu_id(), "rows"), 0));
  bt::frame(*state, size);
  EXPECT_FALSE(ui::ui_popup_is_open(state->ui, context_menu_id()));
  EXPECT_FALSE(state->context_menu.has_value());
  EXPECT_TRUE(ui::ui_popup_is_open(state->ui, sync_status_popup_id()));
  EXPECT_EQ(state->sync.anchor, std::optional(anchor));
  EXPECT_EQ(state->sync.notebook, std::optional(notebook));
  EXPECT_TRUE(state->outcomes.empty()) << "no navigation action ran";
  bt::frame(*state, size);
  const std::optional<ui::Rect> panel = ui::ui_last_rect(state->ui, sync_status_popup_id());
  ASSERT_TRUE(panel.has_value());
  EXPECT_NEAR(panel->x0, anchor.x, 1.0f);
  EXPECT_NEAR(panel->y0, anchor.y, 1.0f);

  // Working offline the row says so.
  ui::ui_close_popups(state->ui, sync_status_popup_id());
  state->sync.offline = true;
  EXPECT_EQ(notebook_sync_summary(*state), "Offline");
}

TEST_F(NavigationMenu, ANotebookWithNoSectionOpenHasNoSyncRow) {
  std::optional<SectionView> kept = std::move(state->section_view);
  state->section_view.reset();
  open_context_menu(*state, notebook_target(), {320, 180});
  bt::frame(*state, size);
  bt::frame(*state, size);
  EXPECT_EQ(menu_row(0), "Open");
  state->section_view = std::move(kept);
}

TEST_F(NavigationMenu, PropertiesOpenTheNotebooksDialog) {
  ASSERT_TRUE(run_navigation_action(*state, notebook_target(), navigation_action::Properties{}).has_value());
  EXPECT_TRUE(ui::ui_popup_is_open(state->ui, notebook_properties_popup_id()));
  ASSERT_TRUE(state->dialogs.notebook_properties.has_value());
  EXPECT_EQ(state->dialogs.notebook_properties->notebook.path, notebook);
  EXPECT_EQ(state->dialogs.notebook_properties->notebook.colour, 0x00E4A88Au);
}

TEST_F(NavigationMenu, ADoubleClickOnAPageRowStartsItsRename) {
  state->page_list_shown = true;
  bt::settle(*state, size, 1);
  const ui::Id row = page_row_id(page_list_panel_id(ui::ui_id_with(ui::kRootId, "frame")), first_page());
  bt::click(state->ui, row);
  bt::frame(*state, size);
  EXPECT_FALSE(state->rename.has_value()) << "one click selects";
  bt::click(state->ui, row);
  bt::frame(*state, size);
  ASSERT_TRUE(state->rename.has_value());
  EXPECT_EQ(state->rename->field.text, "One");
}

TEST(SectionRenameText, StartsWithTheFileNameLessItsEnding) {
  const std::pair<std::string, std::string> cases[] = {
      {"Notes.one", "Notes"}, {".one", ""}, {"Notes.ONE", "Notes.ONE"}, {"Trips/Far.one", "Far"}, {"one", "one"}};
  for (const auto& [path, text] : cases) EXPECT_EQ(section_rename_text(path), text) << path;
}

TEST_F(NavigationMenu, APageRenamedTakesTheTrimmedTitleAndUndoes) {
  start_rename(*state, rename_target::Page{first_page()});
  ASSERT_TRUE(state->rename.has_value());
  EXPECT_EQ(state->rename->field.text, "One");
  state->rename->field.text = "  Plans  ";
  ASSERT_TRUE(finish_rename(*state, true).has_value());
  EXPECT_FALSE(state->rename.has_value());
  EXPECT_EQ(state->ui.focused, page_node_id());
  EXPECT_EQ(first_title(), "Plans");
  auto stored = notebook::list_section_pages(*state->section_view->section);
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->front().title, "Plans") << "through the section's own queue";

  ASSERT_TRUE(execute_command(*state, Command::Undo).has_value());
  bt::finish_jobs(*state);
  auto undone = notebook::list_section_pages(*state->section_view->section);
  ASSERT_TRUE(undone.has_value());
  EXPECT_EQ(undone->front().title, "One");
}

TEST_F(NavigationMenu, ACancelledOrBlankRenameChangesNothing) {
  for (const bool commit : {false, true}) {
    start_rename(*state, rename_target::Page{first_page()});
    state->rename->field.text = commit ? "   " : "Plans";
    ASSERT_TRUE(finish_rename(*state, commit).has_value());
    EXPECT_FALSE(state->rename.has_value());
    EXPECT_EQ(state->ui.focused, page_node_id()) << "focus goes back to the page";
    EXPECT_EQ(first_title(), "One");
    EXPECT_TRUE(state->outcomes.empty());
    EXPECT_TRUE(state->history.undo.empty());
  }
}

TEST_F(NavigationMenu, ASecondRenameReplacesTheFirst) {
  start_rename(*state, rename_target::Page{first_page()});
  state->rename->field.text = "Plans";
  start_rename(*state, rename_target::Section{"Beta.one", notebook, true});
  EXPECT_FALSE(state->rename.has_value());
  ASSERT_TRUE(state->section_rename.has_value()) << "the tab holds the field";
  EXPECT_EQ(state->section_rename->field.text, "Beta");
  ASSERT_TRUE(finish_rename(*state, false).has_value());
  EXPECT_FALSE(state->section_rename.has_value());
  EXPECT_EQ(first_title(), "One") << "the first was not committed";
}

TEST_F(NavigationMenu, APressAwayFromTheFieldCommitsIt) {
  const ui::Id strip = ui::ui_id_with(ui::kRootId, "sections");
  start_rename(*state, rename_target::Section{"Beta.one", notebook, true});
  bt::frame(*state, size);
  bt::frame(*state, size);
  ASSERT_TRUE(state->section_rename.has_value());
  ASSERT_TRUE(state->section_rename->field.field.has_value());
  state->section_rename->field.text = "Ideas";
  const std::optional<ui::Rect> field = ui::ui_last_rect(state->ui, *state->section_rename->field.field);
  ASSERT_TRUE(field.has_value());
  const ui::UiEvent press = ui::event::PointerButton{{}, ui::event::kPrimaryButton, true};
  state->ui.pointer_position = {field->x0 + 2, field->y0 + 2};
  finish_rename_on_press(*state, press);
  EXPECT_TRUE(state->section_rename.has_value()) << "a press on the field edits it";
  state->ui.pointer_position = bt::centre_of(state->ui, ui::ui_tab_id(strip, 0));
  finish_rename_on_press(*state, press);
  EXPECT_FALSE(state->section_rename.has_value());
  ASSERT_EQ(state->outcomes.size(), 1u);
  const auto* queued = std::get_if<action::Library>(&state->outcomes.front());
  ASSERT_NE(queued, nullptr);
  EXPECT_TRUE(std::holds_alternative<library_action::RenameSection>(queued->request));
}

TEST_F(NavigationMenu, RefusedNamesAndFailuresAreTold) {
  // A section named outside the tabs: a name the notebook cannot take keeps the field and says why.
  start_rename(*state, rename_target::Section{"Beta.one", notebook, false});
  ASSERT_TRUE(state->rename.has_value());
  state->rename->field.text = "a/b";
  EXPECT_FALSE(finish_rename(*state, true).has_value());
  ASSERT_TRUE(state->rename.has_value());
  EXPECT_TRUE(state->rename->problem.has_value());
  EXPECT_EQ(state->rename->field.text, "a/b") << "nothing typed is lost";
  EXPECT_TRUE(state->outcomes.empty());
  // The same name, spaces round it: nothing queued.
  state->rename->field.text = " Beta ";
  ASSERT_TRUE(finish_rename(*state, true).has_value());
  EXPECT_TRUE(state->outcomes.empty());
  // A new one goes to the notebook after the frame.
  start_rename(*state, rename_target::Section{"Beta.one", notebook, false});
  state->rename->field.text = "Ideas";
  ASSERT_TRUE(finish_rename(*state, true).has_value());
  ASSERT_EQ(state->outcomes.size(), 1u);
  const auto* queued = std::get_if<action::Library>(&state->outcomes.front());
  ASSERT_NE(queued, nullptr);
  const auto* renamed = std::get_if<library_action::RenameSection>(&queued->request);
  ASSERT_NE(renamed, nullptr);
  EXPECT_EQ(renamed->name, "Ideas");

  // A page with no section open.
  start_rename(*state, rename_target::Page{first_page()});
  state->rename->field.text = "Plans";
  std::optional<SectionView> kept = std::move(state->section_view);
  state->section_view.reset();
  const auto failed = finish_rename(*state, true);
  state->section_view = std::move(kept);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error(), "No section is open");
}

}  // namespace
}  // namespace quillmere
