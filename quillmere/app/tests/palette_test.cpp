// The search and command palette over a notebook written by the notebook library and the store's
// writer, driven through the toolkit as a user drives it: ranking, the command prefix, choosing places
// and commands, Escape, the actions menu; drawn light and dark at both scales.
#include <gtest/gtest.h>

#include "quillmere/app/commands/executor.hpp"
#include "quillmere/app/views/page/page_area.hpp"
#include "quillmere/app/views/palette/palette.hpp"
#include "quillmere/app/tests/body_fixture.hpp"

namespace {
namespace palette_test {

using namespace quillmere;
namespace bt = quillmere::body_testing;

const ui::WindowSize kWindow{800, 600};

ui::Id palette_row(std::size_t item) {
  return ui::ui_id_number(ui::ui_id_with(palette_popup_id(), "rows"), item);
}

// A notebook "Book": "Plans" (pages "Setup", "Trip plans" and one without a title), "Work Notes"
// ("Budget") and the group "Archive" holding "Old" ("Letters"); "Plans" shown.
class PaletteNotebook : public ::testing::Test {
 protected:
  bt::TempFolder folder;
  std::string book;
  std::unique_ptr<AppState> state;

  void SetUp() override { start(false, "Book"); }
  void start(bool dark, const std::string& name) {
    bt::write_notebook(folder, name, {{"Plans.one", "Setup", std::nullopt}, {"Work Notes.one", "Budget", std::nullopt}});
    book = (folder / name).string();
    bt::add_page(folder / (name + "/Plans.one"), "Trip plans", 9);
    bt::add_page(folder / (name + "/Plans.one"), "", 10);
    auto notebook = notebook::list_notebook_folder(book, (folder / "listing").string());
    ASSERT_TRUE(notebook.has_value());
    ASSERT_TRUE(notebook::create_section_group(*notebook, "", "Archive").has_value());
    ASSERT_TRUE(notebook::create_section(*notebook, "Archive", "Old", bt::page_titled("Letters", 11)).has_value());
    state = bt::headless_state(dark);
    state->cache_dir = folder / "cache";
    bt::show_notebook(*state, book);
    frames();
  }

  void frames(int count = 2) {
    for (int i = 0; i < count; ++i) bt::frame(*state, kWindow);
  }
  void type(std::string_view text) {
    for (char c : text) ui::ui_push_event(state->ui, ui::event::Key{std::string(1, c), std::string(1, c), false});
  }
  // Opens the palette with the text typed, as Ctrl+P and Ctrl+Shift+P do, and lays it out.
  void open(std::string_view query) {
    open_palette(*state, query);
    frames();
  }
  void enter() {
    bt::key(state->ui, draw::NamedKey::Enter);
    bt::frame(*state, kWindow);
  }

  std::vector<Command> queued_commands() const {
    std::vector<Command> commands;
    for (const ActionRecord& record : state->outcomes)
      if (const auto* run = std::get_if<action::Run>(&record)) if (const Command* command = run->command()) commands.push_back(*command);
    return commands;
  }
  // The queued actions run, as the frame runs them after presenting; a page waiting for its section
  // is queued by the next frame.
  void run_queued() {
    bt::run_queued_places(*state);
    frames(1);
    bt::run_queued_places(*state);
  }
  std::string shown_title() const { return bt::shown_page_title(*state); }
  std::string shown_section() const { return std::filesystem::path(state->section_view->path).filename().string(); }
};

std::vector<std::string> labels_in_order(std::span<const PaletteItem> items, std::string_view query) {
  const std::vector<ui::MenuItem> rows = palette_rows(items);
  std::vector<std::string> labels;
  for (std::size_t index : ui::filter_visible(ui::fuzzy_pattern(query), rows)) labels.push_back(items[index].label);
  return labels;
}

std::ptrdiff_t rank_of(const std::vector<std::string>& labels, std::string_view label) {
  const auto found = std::find(labels.begin(), labels.end(), label);
  return found == labels.end() ? -1 : found - labels.begin();
}

TEST_F(PaletteNotebook, TheFilterListRanksCloseMatchesFirst) {
  struct Case {
    bool commands;
    std::string_view query, better, weaker;
  };
  const Case cases[] = {
      {true, "nwpg", "New Page", "New Subpage"},
      // Word starts ("T", "p") above letters inside words.
      {false, "tp", "Trip plans", "Setup"},
  };
  const PaletteLists lists = collect_palette_items(*state);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    const std::vector<std::string> labels = labels_in_order(c.commands ? lists.actions : lists.targets, c.query);
    ASSERT_GE(rank_of(labels, c.weaker), 0);
    EXPECT_EQ(rank_of(labels, c.better), 0);
    EXPECT_GT(rank_of(labels, c.weaker), rank_of(labels, c.better));
  }
  // Through the window's palette: the best match is highlighted and Enter runs it.
  open(">nwpg");
  enter();
  EXPECT_EQ(queued_commands(), std::vector<Command>{Command::NewPage});
  EXPECT_FALSE(ui::ui_popup_is_open(state->ui, palette_popup_id()));
  EXPECT_EQ(state->ui.focused, page_node_id());
}

TEST_F(PaletteNotebook, TypingThePrefixAloneSwitchesToTheCommands) {
  open("");
  type(">");
  frames(1);
  EXPECT_EQ(ui::ui_popup_query(state->ui, palette_popup_id()), ">");
  // The first command of the table, not the first place.
  enter();
  EXPECT_EQ(queued_commands(), std::vector<Command>{Command::Settings});
}

TEST_F(PaletteNotebook, CommandsShowTheirShortcutsAndStatesAndTheTagsFollow) {
  const PaletteLists lists = collect_palette_items(*state);
  const auto find = [&](std::string_view label) -> const PaletteItem* {
    for (const PaletteItem& item : lists.actions)
      if (item.label == label) return &item;
    return nullptr;
  };
  const PaletteItem* palette = find("Command Palette\u2026");
  ASSERT_NE(palette, nullptr);
  EXPECT_EQ(palette->detail, "Ctrl+Shift+P");
  EXPECT_TRUE(palette->enabled);
  const PaletteItem* empty_bin = find("Empty Recycle Bin");
  ASSERT_NE(empty_bin, nullptr);
  EXPECT_FALSE(empty_bin->enabled);
  // One item per note tag after the table's commands.
  const std::vector<canvas::NoteTag> tags = user_tags(state->settings);
  ASSERT_EQ(lists.actions.size(), kCommandRowCount + tags.size());
  EXPECT_EQ(lists.actions[kCommandRowCount].label, tags[0].label);
  EXPECT_EQ(lists.actions[kCommandRowCount].detail, "Ctrl+1");
  EXPECT_EQ(lists.actions[kCommandRowCount].payload, std::optional<PalettePayload>(Command::note_tag(0)));
}

TEST_F(PaletteNotebook, ADisabledCommandIsNeitherChosenNorRun) {
  open(">Empty Recycle Bin");
  enter();
  EXPECT_TRUE(queued_commands().empty());
  EXPECT_TRUE(ui::ui_popup_is_open(state->ui, palette_popup_id()));
  PaletteItem item;
  item.label = "Empty Recycle Bin";
  item.enabled = false;
  item.payload = Command(Command::EmptyRecycleBin);
  run_palette_item(*state, item);
  EXPECT_TRUE(state->outcomes.empty());
}

TEST_F(PaletteNotebook, ThePlacesComeUnderTheirHeadingsWithTheCurrentOnesMarked) {
  const std::vector<PaletteItem> items = target_items(*state);
  std::vector<std::string> lines;
  for (const PaletteItem& item : items)
    lines.push_back((item.heading ? "# " : item.marked ? "* " : "  ") + item.label +
                    (item.detail.empty() ? "" : " | " + item.detail));
  const std::vector<std::string> expected = {
      "# Recent",   "* Setup | Plans",       "# Notebooks", "* Book",       "# Sections", "* Plans",
      "  Work Notes", "  Archive | Section group", "  Old | Archive", "# Pages", "* Setup",
      "  Trip plans", "  Untitled page",
  };
  EXPECT_EQ(lines, expected);
}

TEST_F(PaletteNotebook, ChoosingAPageShowsIt) {
  open("");
  type("trip");
  frames(1);
  enter();
  ASSERT_EQ(state->outcomes.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<action::GoToPage>(state->outcomes[0]));
  run_queued();
  EXPECT_EQ(shown_title(), "Trip plans");
}

TEST_F(PaletteNotebook, ARecentPageOfAnotherSectionOpensItsSectionThenThePage) {
  open("");
  type("Work Notes");
  frames(1);
  enter();
  run_queued();
  ASSERT_EQ(shown_section(), "Work Notes.one");
  // The first place shown, "Setup" of "Plans", is the second recent one now.
  const std::vector<NavigationTarget>& recent = state->dialogs.palette.recent;
  ASSERT_EQ(recent.size(), 2u);
  EXPECT_EQ(recent[0].name, "Budget");
  EXPECT_EQ(recent[1].name, "Setup");
  open("");
  // Rows: the heading "Recent", "Budget", "Setup".
  bt::key(state->ui, draw::NamedKey::ArrowDown);
  enter();
  run_queued();
  EXPECT_EQ(shown_section(), "Plans.one");
  EXPECT_EQ(shown_title(), "Setup");
}

TEST_F(PaletteNotebook, APlaceOfANotebookNotOpenIsClosed) {
  NavigationTarget elsewhere{TargetKind::Page, "/elsewhere/Other", "Notes.one", onestore::ExGuid{}, "Far away"};
  state->dialogs.palette.recent.push_back(elsewhere);
  const std::vector<PaletteItem> items = target_items(*state);
  const auto far = std::find_if(items.begin(), items.end(), [](const PaletteItem& item) { return item.label == "Far away"; });
  ASSERT_NE(far, items.end());
  EXPECT_EQ(far->detail, "Closed");
}

TEST_F(PaletteNotebook, EscapeClosesItWithoutRunningAnything) {
  open(">nwpg");
  bt::key(state->ui, draw::NamedKey::Escape);
  frames();
  EXPECT_FALSE(ui::ui_popup_is_open(state->ui, palette_popup_id()));
  EXPECT_TRUE(state->outcomes.empty());
  EXPECT_EQ(state->ui.focused, page_node_id());
}

TEST_F(PaletteNotebook, TheCommandsOpenIt) {
  for (const auto& [command, query] : {std::pair{Command(Command::GoTo), ""}, std::pair{Command(Command::CommandPalette), ">"}}) {
    SCOPED_TRACE(command_text(command));
    ASSERT_TRUE(execute_command(*state, command).has_value());
    frames();
    EXPECT_TRUE(ui::ui_popup_is_open(state->ui, palette_popup_id()));
    EXPECT_EQ(ui::ui_popup_query(state->ui, palette_popup_id()), query);
    ui::ui_close_popups(state->ui, palette_popup_id());
    frames();
  }
}

// A right click on a row, and the frame that lays out the menu it opens.
void secondary_click(AppState& state, ui::Id row) {
  bt::move_to(state.ui, bt::centre_of(state.ui, row));
  bt::press(state.ui, true, ui::event::kSecondaryButton);
  bt::press(state.ui, false, ui::event::kSecondaryButton);
  bt::frame(state, kWindow);
  bt::frame(state, kWindow);
}

TEST_F(PaletteNotebook, TheActionsMenuRunsACommandAndOpensAPlace) {
  open(">nwpg");
  // Row of item "New Page" in the commands list.
  const std::size_t new_page = 7;
  ASSERT_EQ(command_table()[new_page].command, Command::NewPage);
  secondary_click(*state, palette_row(new_page));
  ASSERT_TRUE(state->dialogs.palette.pending.has_value());
  EXPECT_EQ(state->dialogs.palette.pending->label, "New Page");
  ASSERT_TRUE(ui::ui_popup_is_open(state->ui, palette_actions_id()));
  const std::vector<PaletteItem> entries = palette_item_actions(*state->dialogs.palette.pending);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].label, "Search actions");
  EXPECT_EQ(entries[1].label, "Run");
  EXPECT_EQ(entries[1].detail, "Ctrl+N");
  EXPECT_TRUE(entries[1].enabled);
  enter();
  EXPECT_EQ(queued_commands(), std::vector<Command>{Command::NewPage});
  EXPECT_FALSE(state->dialogs.palette.pending.has_value());
  EXPECT_FALSE(ui::ui_popup_is_open(state->ui, palette_popup_id()));

  state->outcomes.clear();
  open("trip");
  const std::vector<PaletteItem> targets = target_items(*state);
  const auto trip = std::find_if(targets.begin(), targets.end(), [](const PaletteItem& item) { return item.label == "Trip plans"; });
  ASSERT_NE(trip, targets.end());
  secondary_click(*state, palette_row(static_cast<std::size_t>(trip - targets.begin())));
  ASSERT_TRUE(state->dialogs.palette.pending.has_value());
  EXPECT_EQ(palette_item_actions(*state->dialogs.palette.pending)[1].label, "Open");
  enter();
  run_queued();
  EXPECT_EQ(shown_title(), "Trip plans");
}

TEST_F(PaletteNotebook, ClosingTheActionsMenuDropsThePendingItem) {
  open("trip");
  const std::vector<PaletteItem> targets = target_items(*state);
  const auto trip = std::find_if(targets.begin(), targets.end(), [](const PaletteItem& item) { return item.label == "Trip plans"; });
  secondary_click(*state, palette_row(static_cast<std::size_t>(trip - targets.begin())));
  ASSERT_TRUE(state->dialogs.palette.pending.has_value());
  bt::key(state->ui, draw::NamedKey::Escape);
  frames();
  EXPECT_FALSE(ui::ui_popup_is_open(state->ui, palette_actions_id()));
  EXPECT_FALSE(state->dialogs.palette.pending.has_value());
  EXPECT_TRUE(state->outcomes.empty());
}

class PaletteDrawn : public PaletteNotebook {
 protected:
  void SetUp() override {}
};

TEST_F(PaletteDrawn, PlacesAndCommandsLightAndDarkAtBothScales) {
  for (const bool dark : {false, true}) {
    state.reset();
    start(dark, dark ? "Dark" : "Light");
    for (const float scale : {1.0f, 2.0f}) {
      for (const std::string_view query : {"", ">"}) {
        const std::string name = std::string(query.empty() ? "palette-" : "palette-commands-") +
                                 (dark ? "dark" : "light") + (scale == 2 ? "-2x" : "");
        SCOPED_TRACE(name);
        open_palette(*state, query);
        bt::settle(*state, kWindow, scale);
        EXPECT_TRUE(bt::matches_app_reference(name, bt::drawn(*state, kWindow, scale)));
        ui::ui_close_popups(state->ui, palette_popup_id());
        bt::settle(*state, kWindow, scale);
      }
    }
  }
}

}  // namespace palette_test
}  // namespace
