// The options dialog driven as a user drives it: what a search shows, the index's highlight, what OK
// applies and what Cancel and Escape leave alone, the shortcut editor; the desktop entry it installs;
// the dialog drawn.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "quillmere/app/commands/command_state.hpp"
#include "quillmere/app/commands/executor.hpp"
#include "quillmere/app/commands/key_map.hpp"
#include "quillmere/app/views/dialogs/options.hpp"
#include "quillmere/app/services/app_menu_entry.hpp"
#include "quillmere/app/commands/helpers.hpp"
#include "quillmere/app/views/page/page_area.hpp"
#include "quillmere/app/tests/body_fixture.hpp"
#include "quillmere/app/services/update/update_state.hpp"
#include "quillmere/desktop/app_menu.hpp"
#include "quillmere/desktop/desktop_entry.hpp"
#include "quillmere/desktop/tests/standin.hpp"

namespace {
namespace options_test {

using namespace quillmere;
namespace bt = quillmere::body_testing;

const ui::WindowSize kWindow{800, 600};

ui::Id child(ui::Id parent, std::string_view key) { return ui::ui_id_with(parent, key); }
ui::Id button(std::string_view key) { return child(child(options_popup_id(), "buttons"), key); }
// The check box of the row at that place in the table, counted over every section.
ui::Id row_check(std::size_t number) { return child(ui::ui_id_indexed(options_list_id(), "row", number), "check"); }
constexpr std::size_t kPagesMatchThemeRow = 1;

void frames(AppState& state, int count = 2) {
  for (int i = 0; i < count; ++i) bt::frame(state, kWindow);
}
void click(AppState& state, ui::Id id) {
  bt::click(state.ui, id);
  frames(state);
}

// The state with the dialog opened by its command, and the key map as the process starts.
std::unique_ptr<AppState> with_options(bool dark = false) {
  set_key_map({});
  auto state = bt::headless_state(dark);
  state->user_name = "Ann";
  frames(*state, 1);
  EXPECT_TRUE(execute_command(*state, Command::Settings).has_value());
  bt::settle(*state, kWindow, 1);
  EXPECT_TRUE(state->dialogs.options.has_value());
  return state;
}

std::vector<std::string> shown_labels(std::string_view search) {
  std::vector<std::string> labels;
  for (const ShownOptionSection& section : shown_options(search))
    for (const ShownGroup& group : section.groups)
      for (std::size_t row : group.rows)
        labels.emplace_back(option_sections()[section.section].groups[group.group].rows[row].label);
  return labels;
}

TEST(OptionsSearch, RowsShownByLabelKeywordsHeadingOrSection) {
  const std::string lock_after = "Lock password protected sections after I have not worked in them for:";
  const std::string lock_leave = "Lock password protected sections as soon as I navigate away from them";
  struct Case {
    const char* search;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {"lock", {lock_after, "Amount of time:", lock_leave, "Shortcuts"}},  // and Lock All Sections
      {"LOCK", {lock_after, "Amount of time:", lock_leave, "Shortcuts"}},
      {"ock", {}},  // not at a word start
      {"Editing",
       {"Font:", "Size:", "Font color:", "Hide spelling errors", "Use pen pressure sensitivity", lock_after,
        "Amount of time:", lock_leave}},
      {"default font", {"Font:", "Size:", "Font color:"}},  // the group's heading
      {"colour", {"Appearance:", "Font color:"}},
      {"hotkeys", {"Shortcuts"}},
      {"redo", {"Shortcuts"}},      // a command's label
      {"alt+left", {"Shortcuts"}},  // Back's chord
      {"sync", {"Path:"}},
      // Each word may name another field: "font" the heading, "new" the keywords.
      {"font new", {"Font:", "Size:", "Font color:"}},
      {"editing pen", {"Use pen pressure sensitivity"}},  // the page's name and the group's heading
      {"general dark", {"Appearance:", "Pages match UI theme"}},
      {"colour automatic", {"Font color:"}},
      {"font zebra", {}},  // every word must name something
      {"ark", {}},         // only inside "dark"
      {"short", {"Shortcuts"}},
      {"  lock  ", {lock_after, "Amount of time:", lock_leave, "Shortcuts"}},
  };
  for (const Case& c : cases) EXPECT_EQ(shown_labels(c.search), c.shown) << c.search;
  EXPECT_EQ(shown_labels("").size(), 18u);
  EXPECT_EQ(shown_options("").size(), 6u);
}

TEST(OptionsIndex, TheHighlightFollowsTheQuarterLineAndTheEnd) {
  const ui::Rect pane{0, 100, 400, 420};  // the quarter line is at 180
  struct Case {
    const char* name;
    float top, end;
    std::vector<float> headings;
    std::optional<std::size_t> current;
  };
  const Case cases[] = {
      {"at the top", 100, 900, {100, 300, 500}, 0},
      {"scrolled into the second", -200, 900, {-200, 150, 350}, 1},
      {"a heading on the line counts", -200, 900, {-200, 180, 350}, 1},
      {"scrolled to the very end", -500, 420.5f, {-500, -100, 350}, 2},
      {"a short list ends in view unscrolled", 100, 300, {100, 250}, 0},
      {"no heading above the line", 100, 900, {200, 300}, std::nullopt},
      {"nothing shown", 100, 100, {}, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(current_options_section({pane, c.top, c.end, c.headings}), c.current) << c.name;
}

TEST(OptionsIdleTime, ElevenChoicesAndOtherTimesWrittenOut) {
  ASSERT_EQ(idle_time_choices().size(), 11u);
  EXPECT_EQ(idle_time_choices().front().label, "1 Minute");
  EXPECT_EQ(idle_time_choices().back().minutes, 1440u);
  EXPECT_EQ(idle_time_text(60), "1 Hour");
  // A time that is none of the choices shows nothing in the combo.
  EXPECT_EQ(idle_time_text(45), "");
}

TEST(OptionsFontColour, TheComboNamesListedColoursAndElseAutomatic) {
  const struct {
    std::optional<std::uint32_t> colour;
    std::string shown;
  } cases[] = {
      {std::nullopt, "Automatic"},      {0x000000, "Black, Text 1"}, {0x0000FF, "Red"},
      {0x602000, "Dark Blue"},          {0x7D491F, "Dark Blue, Text 2"}, {0x123456, "Automatic"},
  };
  for (const auto& c : cases) EXPECT_EQ(font_colour_text(c.colour), c.shown) << (c.colour ? *c.colour : 0xFFFFFFFFu);
}

TEST(OptionsDialog, TheCommandOpensItOnTheSettingsWithTheSearchFocused) {
  auto state = with_options();
  const OptionsEdit& edit = *state->dialogs.options;
  EXPECT_EQ(edit.user_name, "Ann");
  EXPECT_TRUE(edit.flag(OptionFlag::PagesMatchTheme));
  EXPECT_TRUE(edit.flag(OptionFlag::NavigationLeft));
  EXPECT_EQ(edit.idle_minutes, 10u);
  EXPECT_EQ(state->ui.focused, options_search_id());
  EXPECT_TRUE(ui::ui_popup_is_open(state->ui, options_popup_id()));
  // While it is open the commands that open dialogs wait.
  EXPECT_FALSE(command_state(*state, Command::Settings, current_selection_format(*state)).enabled);
}

TEST(OptionsDialog, ANameOfSpacesOnlyKeepsItOpen) {
  auto state = with_options();
  state->dialogs.options->user_name = "   ";
  click(*state, button("ok"));
  EXPECT_TRUE(state->dialogs.options.has_value());
  EXPECT_EQ(state->settings.user_name, std::nullopt);
  EXPECT_EQ(state->user_name, "Ann");
}

TEST(OptionsDialog, UntickingPagesMatchThemeKeepsPagesLight) {
  auto state = with_options();
  click(*state, row_check(kPagesMatchThemeRow));
  ASSERT_TRUE(state->dialogs.options.has_value());
  EXPECT_FALSE(state->dialogs.options->flag(OptionFlag::PagesMatchTheme));
  // The frame that takes the click alone: the focus goes back to the page.
  bt::click(state->ui, button("ok"));
  bt::frame(*state, kWindow);
  EXPECT_FALSE(state->dialogs.options.has_value());
  EXPECT_TRUE(state->settings.light_pages);
  EXPECT_EQ(state->ui.focused, page_node_id());
}

TEST(OptionsDialog, OkAppliesTheWholeCopyInOrder) {
  auto state = with_options();
  OptionsEdit& edit = *state->dialogs.options;
  edit.user_name = "  Bea  ";
  edit.color_scheme = ColorScheme::Dark;
  edit.set(OptionFlag::HideSpelling, true);
  edit.set(OptionFlag::NavigationLeft, false);
  edit.set(OptionFlag::PageTabsLeft, true);
  edit.set(OptionFlag::LockAfterIdle, true);
  edit.set(OptionFlag::CheckForUpdates, false);
  edit.idle_minutes = 30;
  edit.font_family = "Arial";
  edit.font_size = 14;
  edit.font_colour = 0x0000FF;
  const Chord chord{.key = U'k', .command = true};
  edit.shortcuts.working.overrides.emplace_back(Command::Find, std::vector<Chord>{chord});
  click(*state, button("ok"));
  EXPECT_FALSE(state->dialogs.options.has_value());
  EXPECT_EQ(state->settings.user_name, "Bea");
  EXPECT_EQ(state->user_name, "Bea");
  EXPECT_TRUE(state->settings.hide_spelling);
  EXPECT_TRUE(state->navigation_bar_right);
  EXPECT_TRUE(state->page_tabs_left);
  EXPECT_EQ(state->settings.passwords.lock_after, 30u);
  EXPECT_EQ(state->settings.default_font, (DefaultFont{"Arial", 0x0000FFu, 14}));
  EXPECT_EQ(state->canvas->editor.default_font, (canvas::DefaultFont{"Arial", 0x0000FFu, 14}));
  EXPECT_FALSE(automatic_checks(shared_update_state()));
  EXPECT_FALSE(state->canvas->spelling.has_value());
  // The theme rebuilt dark, and the chord in the key map and in the settings.
  EXPECT_TRUE(state->dark);
  EXPECT_EQ(state->ui.theme.background, ui::theme_dark().background);
  EXPECT_EQ(command_chords(KeyMapReader().map(), command_row(Command::Find)).front(), chord);
  EXPECT_EQ(state->settings.keys[command_text(Command::Find)], std::vector<std::string>{"Command+k"});
  set_key_map({});
  set_automatic_checks(shared_update_state(), true);
}

TEST(OptionsDialog, EnterInTheUserNameConfirms) {
  auto state = with_options();
  ui::ui_focus(state->ui, options_user_name_id());
  frames(*state, 1);
  state->dialogs.options->user_name = "Cleo";
  bt::key(state->ui, draw::NamedKey::Enter);
  frames(*state, 1);
  EXPECT_FALSE(state->dialogs.options.has_value());
  EXPECT_EQ(state->settings.user_name, "Cleo");
}

TEST(OptionsDialog, CancelAndEscapeApplyNothing) {
  for (const bool escape : {false, true}) {
    SCOPED_TRACE(escape);
    auto state = with_options();
    const Settings before = state->settings;
    click(*state, row_check(kPagesMatchThemeRow));
    state->dialogs.options->user_name = "Dee";
    state->dialogs.options->color_scheme = ColorScheme::Dark;
    if (escape) {
      bt::key(state->ui, draw::NamedKey::Escape);
      frames(*state);
    } else {
      click(*state, button("cancel"));
    }
    EXPECT_FALSE(state->dialogs.options.has_value());
    EXPECT_EQ(state->settings, before);
    EXPECT_FALSE(state->dark);
    EXPECT_EQ(state->user_name, "Ann");
  }
}

TEST(OptionsDialog, TheEndOfTheListHighlightsTheLastSection) {
  auto state = with_options();
  ASSERT_EQ(state->dialogs.options->current_section, 0u);
  bt::move_to(state->ui, bt::centre_of(state->ui, options_list_id()));
  for (int i = 0; i < 400; ++i) ui::ui_push_event(state->ui, ui::event::Wheel{0, -400});
  bt::settle(*state, kWindow, 1);
  frames(*state);
  EXPECT_EQ(state->dialogs.options->current_section, shown_options("").size() - 1);
}

TEST(OptionsDialog, AComboEditsTheWorkingCopyOnly) {
  auto state = with_options();
  click(*state, child(ui::ui_id_indexed(options_list_id(), "row", 0), "combo"));
  ASSERT_TRUE(ui::ui_popup_is_open(state->ui, child(options_popup_id(), "color-schemes")));
  // System is highlighted; two rows down is Dark.
  bt::key(state->ui, draw::NamedKey::ArrowDown);
  bt::key(state->ui, draw::NamedKey::ArrowDown);
  bt::key(state->ui, draw::NamedKey::Enter);
  frames(*state);
  ASSERT_TRUE(state->dialogs.options.has_value());
  EXPECT_EQ(state->dialogs.options->color_scheme, ColorScheme::Dark);
  EXPECT_EQ(state->settings.color_scheme, ColorScheme::System);
  EXPECT_FALSE(state->dark);
}

// The dialog searched down to one row, so that its control is in view.
std::unique_ptr<AppState> searched(std::string_view search) {
  auto state = with_options();
  state->dialogs.options->search = search;
  frames(*state);
  return state;
}
ui::Id combo_of(std::size_t row) { return child(ui::ui_id_indexed(options_list_id(), "row", row), "combo"); }
float width_of(const AppState& state, ui::Id id) {
  const std::optional<ui::Rect> rect = ui::ui_last_rect(state.ui, id);
  return rect ? rect->x1 - rect->x0 : -1;
}

TEST(OptionsDialog, EachComboHasItsWidthAndOpensItsPopup) {
  const struct {
    const char* search;
    std::size_t row;
    float width;
    const char* popup;
  } cases[] = {
      {"appearance", 0, 140, "color-schemes"}, {"typeface", 3, 200, "fonts"},  {"points", 4, 60, "sizes"},
      {"font color", 5, 200, "font-colors"},   {"amount", 9, 140, "lock-times"},
  };
  for (const auto& c : cases) {
    auto state = searched(c.search);
    EXPECT_FLOAT_EQ(width_of(*state, combo_of(c.row)), c.width) << c.search;
    click(*state, combo_of(c.row));
    EXPECT_TRUE(ui::ui_popup_is_open(state->ui, child(options_popup_id(), c.popup))) << c.search;
  }
  auto state = searched("author");
  EXPECT_FLOAT_EQ(width_of(*state, options_user_name_id()), 260);
}

// Enter in a menu picks its highlight, which starts at the checked row, else at the first.
TEST(OptionsDialog, TheSizeMenuChecksTheShownSize) {
  const struct {
    float pending;
    float picked;
  } cases[] = {{11, 11}, {9.5f, 9.5f}, {72, 72}, {10.7f, 8}};
  for (const auto& c : cases) {
    auto state = searched("points");
    state->dialogs.options->font_size = c.pending;
    frames(*state);
    click(*state, combo_of(4));
    bt::key(state->ui, draw::NamedKey::Enter);
    frames(*state);
    ASSERT_TRUE(state->dialogs.options.has_value());
    EXPECT_EQ(state->dialogs.options->font_size, c.picked) << c.pending;
  }
}

TEST(OptionsDialog, ALockTimeNotListedShowsNothingAndAPickStoresItsMinutes) {
  auto state = searched("amount");
  state->dialogs.options->idle_minutes = 45;
  frames(*state);
  click(*state, combo_of(9));
  // The first row is highlighted; five down is "1 Hour".
  for (int i = 0; i < 5; ++i) bt::key(state->ui, draw::NamedKey::ArrowDown);
  bt::key(state->ui, draw::NamedKey::Enter);
  frames(*state);
  ASSERT_TRUE(state->dialogs.options.has_value());
  EXPECT_EQ(state->dialogs.options->idle_minutes, 60u);
}

TEST(OptionsDialog, TheFontColorsAreASwatchGridOfTenARow) {
  const ui::Id popup = child(options_popup_id(), "font-colors");
  const auto cell = [&](std::size_t n) { return ui::ui_id_indexed(popup, "cell", n); };
  auto state = searched("font color");
  state->dialogs.options->font_colour = 0x123456;  // not listed
  frames(*state);
  click(*state, combo_of(5));
  ASSERT_TRUE(ui::ui_popup_is_open(state->ui, popup));
  // Cell 0 is "Automatic"; the second row of swatches starts under the first.
  const std::optional<ui::Rect> first = ui::ui_last_rect(state->ui, cell(1));
  const std::optional<ui::Rect> eleventh = ui::ui_last_rect(state->ui, cell(11));
  ASSERT_TRUE(first && eleventh);
  EXPECT_FLOAT_EQ(first->x0, eleventh->x0);
  EXPECT_GT(eleventh->y0, first->y0);
  click(*state, cell(12));  // "Red"
  EXPECT_EQ(state->dialogs.options->font_colour, 0x0000FFu);
  EXPECT_FALSE(ui::ui_popup_is_open(state->ui, popup));
  click(*state, combo_of(5));
  click(*state, cell(0));
  EXPECT_EQ(state->dialogs.options->font_colour, std::nullopt);
}

TEST(OptionsDialog, TheHeadingsAndIndexEntriesTakeTheirSizesFromTheTextSize) {
  auto state = with_options();
  const float em = state->ui.theme.text_size;
  const ui::Id general = child(ui::ui_id_indexed(options_list_id(), "section", 0), "title");
  const ui::Id tab = child(child(child(options_popup_id(), "body"), "index"), "General");
  const std::optional<ui::Rect> heading = ui::ui_last_rect(state->ui, general);
  const std::optional<ui::Rect> entry = ui::ui_last_rect(state->ui, tab);
  ASSERT_TRUE(heading && entry);
  // Laid-out rectangles are snapped to whole pixels.
  EXPECT_NEAR(heading->y1 - heading->y0, 2.2f * em, 0.5f);
  EXPECT_NEAR(entry->y1 - entry->y0, 1.8f * em, 0.5f);
  const ui::UiNode* title = nullptr;
  for (const ui::UiNode& node : state->ui.nodes)
    if (node.id == general) title = &node;
  ASSERT_NE(title, nullptr);
  // The page being read is marked.
  EXPECT_EQ(title->text_color, state->ui.theme.focus);
}

TEST(OptionsDialog, ASmallWindowKeepsThePanelAndItsButtonsInside) {
  auto state = with_options();
  const ui::WindowSize small{500, 380};
  bt::settle(*state, small, 1);
  const std::optional<ui::Rect> panel = ui::ui_last_rect(state->ui, options_popup_id());
  const std::optional<ui::Rect> ok = ui::ui_last_rect(state->ui, button("ok"));
  ASSERT_TRUE(panel && ok);
  EXPECT_GE(panel->x0, 0);
  EXPECT_LE(panel->x1, small.width);
  EXPECT_LE(ok->y1, small.height);
}

TEST(OptionsDialog, ANameInTheIndexScrollsItsHeadingToTheTop) {
  auto state = with_options();
  const ui::Id index = child(child(child(options_popup_id(), "body"), "index"), "Editing");
  click(*state, index);
  bt::settle(*state, kWindow, 1);
  const std::optional<ui::Rect> pane = ui::ui_last_rect(state->ui, options_list_id());
  const std::optional<ui::Rect> heading = ui::ui_last_rect(state->ui, ui::ui_id_indexed(options_list_id(), "section", 1));
  ASSERT_TRUE(pane && heading);
  EXPECT_NEAR(heading->y0, pane->y0, 1);
  EXPECT_EQ(state->dialogs.options->current_section, 1u);
}

TEST(OptionsDialog, SearchingNothingShowsTheNote) {
  auto state = with_options();
  state->dialogs.options->search = "ock";
  frames(*state);
  EXPECT_TRUE(ui::ui_last_rect(state->ui, child(child(options_popup_id(), "body"), "none")).has_value());
  EXPECT_FALSE(ui::ui_last_rect(state->ui, options_list_id()).has_value());
}

// --- The shortcut editor ---

ui::Id shortcuts_row() { return ui::ui_id_indexed(options_list_id(), "row", shown_labels("").size() - 1); }
ui::Id keyboard() { return child(shortcuts_row(), "keyboard"); }
ui::Id command_node(const Command& command) { return child(keyboard(), command_text(command)); }
ui::Id chip(const Command& command, std::size_t index) { return ui::ui_id_number_tag_with(command_node(command), index, 0); }
ui::Id add_chip(const Command& command, std::size_t count) {
  return ui::ui_id_number_tag_with(command_node(command), count, 1);
}
ui::Id status(std::string_view key) { return child(child(keyboard(), "status"), key); }

const ui::UiNode* find_node(const AppState& state, ui::Id id) {
  for (const ui::UiNode& node : state.ui.nodes)
    if (node.id == id) return &node;
  return nullptr;
}
std::string node_text(const AppState& state, ui::Id id) {
  const ui::UiNode* node = find_node(state, id);
  if (!node) return "(none)";
  return node->text ? node->text->text() : "";
}
std::vector<Chord> working_chords(const AppState& state, const Command& command) {
  const std::span<const Chord> chords = command_chords(state.dialogs.options->shortcuts.working, command_row(command));
  return {chords.begin(), chords.end()};
}
// The dialog searched down to the editor's rows that the words name.
std::unique_ptr<AppState> with_shortcuts(std::string_view search, bool dark = false) {
  auto state = with_options(dark);
  state->dialogs.options->search = search;
  frames(*state);
  return state;
}
void type(AppState& state, const draw::UiKey& key, std::uint32_t modifiers) {
  EXPECT_TRUE(capture_shortcut_key(state, key, modifiers));
  frames(state);
}
constexpr std::uint32_t kCtrl = ui::kModifierControl;
const Command kBold = Command::toggle(ToggleKind::Bold);
Chord ctrl(char32_t key) { return Chord{.key = key, .command = true}; }

TEST(OptionsShortcuts, EveryRowShowsItsDefaultChords) {
  // The shortcut column of the command table's listing, by command name.
  std::map<std::string, std::string> listed;
  std::ifstream in(std::string(QUILLMERE_TESTDATA) + "/app/command_table.txt");
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> fields;
    for (std::size_t at = 0;;) {
      const std::size_t bar = line.find(" | ", at);
      fields.push_back(line.substr(at, bar == std::string::npos ? std::string::npos : bar - at));
      if (bar == std::string::npos) break;
      at = bar + 3;
    }
    if (fields.size() > 3) listed[fields[1]] = fields[3];
  }
  auto state = with_options();
  std::size_t rows = 0;
  for (const CommandRow& row : command_table()) {
    const std::string name = command_text(row.command);
    if (row.command == Command::ScreenClipping) {
      EXPECT_EQ(find_node(*state, command_node(row.command)), nullptr);
      continue;
    }
    ++rows;
    const std::span<const Chord> chords = row.default_chords();
    for (std::size_t i = 0; i < chords.size(); ++i) EXPECT_EQ(node_text(*state, chip(row.command, i)), chord_text(chords[i])) << name;
    EXPECT_EQ(chords.empty() ? "" : chord_text(chords[0]), listed.at(name)) << name;
    EXPECT_EQ(node_text(*state, add_chip(row.command, chords.size())), "+") << name;
    const ui::UiNode* add = find_node(*state, add_chip(row.command, chords.size()));
    ASSERT_TRUE(add && add->access) << name;
    EXPECT_EQ(add->access->label, "Add shortcut for " + shortcut_title(row.command));
    EXPECT_EQ(find_node(*state, child(command_node(row.command), "reset")), nullptr) << name;
  }
  EXPECT_EQ(rows, 112u);
  EXPECT_EQ(node_text(*state, child(child(keyboard(), "bar"), "hint")), "Click a shortcut to change it");
  // The first heading comes after Settings, before New Notebook.
  EXPECT_EQ(node_text(*state, ui::ui_id_indexed(keyboard(), "group", 0)), "(none)");
  EXPECT_EQ(node_text(*state, ui::ui_id_indexed(keyboard(), "group", 1)), "File");
  EXPECT_EQ(node_text(*state, ui::ui_id_indexed(keyboard(), "group", *command_row_index(kBold))), "Format");
}

TEST(OptionsShortcuts, AClickedChipTakesTheNextChordAndResetDropsIt) {
  auto state = with_shortcuts("find");
  // Nothing waits: the key is not the editor's.
  EXPECT_FALSE(capture_shortcut_key(*state, std::string("k"), kCtrl));
  click(*state, chip(Command::Find, 0));
  EXPECT_EQ(node_text(*state, chip(Command::Find, 0)), "Type shortcut\u2026");
  EXPECT_EQ(node_text(*state, status("text")), "Type a shortcut for Find on This Page");
  EXPECT_NE(find_node(*state, status("remove")), nullptr);
  type(*state, std::string("K"), kCtrl | ui::kModifierShift);
  const Chord typed{.key = U'k', .shift = true, .command = true};
  EXPECT_EQ(working_chords(*state, Command::Find), std::vector<Chord>{typed});
  EXPECT_EQ(node_text(*state, chip(Command::Find, 0)), "Ctrl+Shift+K");
  EXPECT_EQ(find_node(*state, child(keyboard(), "status")), nullptr);
  ASSERT_NE(find_node(*state, child(command_node(Command::Find), "reset")), nullptr);
  // Escape gives up waiting and keeps the chord.
  click(*state, chip(Command::Find, 0));
  type(*state, draw::NamedKey::Escape, 0);
  EXPECT_EQ(state->dialogs.options->shortcuts.mode, CaptureMode::Idle);
  EXPECT_EQ(working_chords(*state, Command::Find), std::vector<Chord>{typed});
  // "Reset" puts the default back, and the row loses its button.
  click(*state, child(command_node(Command::Find), "reset"));
  EXPECT_TRUE(state->dialogs.options->shortcuts.working.overrides.empty());
  EXPECT_EQ(node_text(*state, chip(Command::Find, 0)), "Ctrl+F");
  EXPECT_EQ(find_node(*state, child(command_node(Command::Find), "reset")), nullptr);
}

TEST(OptionsShortcuts, AConflictIsToldThenSwappedReplacedOrCancelled) {
  struct Case {
    const char* button;
    std::vector<Chord> undo, bold;
  };
  const Case cases[] = {
      {"swap", {ctrl(U'b')}, {ctrl(U'z')}},
      {"replace", {ctrl(U'b')}, {}},
      {"cancel", {ctrl(U'z')}, {ctrl(U'b')}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    auto state = with_shortcuts("undo");
    click(*state, chip(Command::Undo, 0));
    type(*state, std::string("b"), kCtrl);
    EXPECT_EQ(node_text(*state, status("text")), "Ctrl+B already runs Bold");
    EXPECT_EQ(find_node(*state, status("remove")), nullptr);
    ASSERT_NE(find_node(*state, status("swap")), nullptr);
    click(*state, status(c.button));
    EXPECT_EQ(state->dialogs.options->shortcuts.mode, CaptureMode::Idle);
    EXPECT_EQ(working_chords(*state, Command::Undo), c.undo);
    EXPECT_EQ(working_chords(*state, kBold), c.bold);
  }
  // Adding offers no swap; a tag's digit offers none either.
  auto state = with_shortcuts("undo");
  click(*state, add_chip(Command::Undo, 1));
  type(*state, std::string("b"), kCtrl);
  EXPECT_EQ(find_node(*state, status("swap")), nullptr);
  EXPECT_NE(find_node(*state, status("replace")), nullptr);
  click(*state, chip(Command::Undo, 0));
  type(*state, std::string("1"), kCtrl);
  EXPECT_EQ(node_text(*state, status("text")), "Ctrl+1 already runs Tag 1");
  EXPECT_EQ(find_node(*state, status("swap")), nullptr);
}

TEST(OptionsShortcuts, RemovedAndResetAllThenStored) {
  auto state = with_shortcuts("undo");
  click(*state, chip(Command::Undo, 0));
  click(*state, status("remove"));
  EXPECT_TRUE(working_chords(*state, Command::Undo).empty());
  EXPECT_EQ(node_text(*state, add_chip(Command::Undo, 0)), "+");
  // The editor's Back takes Alt+Home in place of Alt+Left; Reset All undoes both, then Back again.
  state->dialogs.options->shortcuts.working.overrides.emplace_back(Command::Back,
                                                                    std::vector<Chord>{Chord{.key = ChordKey::Home, .alt = true}});
  click(*state, child(child(keyboard(), "bar"), "reset-all"));
  EXPECT_TRUE(state->dialogs.options->shortcuts.working.overrides.empty());
  click(*state, chip(Command::Undo, 0));
  click(*state, status("remove"));
  state->dialogs.options->shortcuts.working.overrides.emplace_back(Command::Back,
                                                                    std::vector<Chord>{Chord{.key = ChordKey::Home, .alt = true}});
  click(*state, button("ok"));
  ASSERT_FALSE(state->dialogs.options.has_value());
  EXPECT_EQ(state->settings.keys[command_text(Command::Undo)], std::vector<std::string>{});
  EXPECT_EQ(state->settings.keys[command_text(Command::Back)], std::vector<std::string>{"Option+Home"});
  // What was stored reads back as the map in force.
  EXPECT_EQ(build_key_map(command_table(), state->settings.keys), key_map_snapshot());
  EXPECT_EQ(command_for_chord(Chord{.key = ChordKey::Home, .alt = true}), Command::Back);
  EXPECT_EQ(command_for_chord(ctrl(U'z')), std::nullopt);
  set_key_map({});
}

// --- The desktop entry ---

TEST(DesktopEntry, TheExecLineQuotesThePath) {
  struct Case {
    const char* path;
    const char* exec;
  };
  const Case cases[] = {
      {"/usr/bin/quillmere", "Exec=\"/usr/bin/quillmere\" %F\n"},
      {"/opt/my apps/quillmere", "Exec=\"/opt/my apps/quillmere\" %F\n"},
      {"/opt/$HOME/q\"m", "Exec=\"/opt/\\\\$HOME/q\\\\\"m\" %F\n"},
      {"/opt/a\\b", "Exec=\"/opt/a\\\\\\\\b\" %F\n"},
  };
  for (const Case& c : cases) {
    auto text = desktop_entry_text(c.path, "quillmere");
    ASSERT_TRUE(text.has_value()) << c.path;
    EXPECT_NE(text->find(c.exec), std::string::npos) << *text;
  }
  EXPECT_FALSE(desktop_entry_text("/opt/line\nbreak", "quillmere").has_value());
  // A path that is not UTF-8 would be written as another name, which starts nothing.
  EXPECT_FALSE(desktop_entry_text("/opt/caf\xE9/quillmere", "quillmere").has_value());
}

TEST(DesktopEntry, EachTemplateLineIsRewrittenOrCopied) {
  struct Case {
    const char* executable;
    const char* line;
    const char* written;
  };
  const Case cases[] = {
      {"/opt/a b/prog", "Exec=quillmere %F", "Exec=\"/opt/a b/prog\" %F\n"},
      {"/opt/pay$day/q", "Exec=quillmere %F", "Exec=\"/opt/pay\\\\$day/q\" %F\n"},
      {"/opt/`x`/q", "Exec=q", "Exec=\"/opt/\\\\`x\\\\`/q\" \n"},  // no space: nothing kept after it
      {"/opt/say \"hi\"/q", "Exec=q --new %U", "Exec=\"/opt/say \\\\\"hi\\\\\"/q\" --new %U\n"},
      {"/opt/a\\b/q", "Exec=q %F", "Exec=\"/opt/a\\\\\\\\b/q\" %F\n"},
      {"/opt/100%/q", "Exec=q %F", "Exec=\"/opt/100%%/q\" %F\n"},
      {"/opt/caf\xC3\xA9 \xE6\x97\xA5/q", "Exec=q %F", "Exec=\"/opt/caf\xC3\xA9 \xE6\x97\xA5/q\" %F\n"},
      {"/opt/caf\xE9/q", "Exec=q %F", "Exec=\"/opt/caf\xEF\xBF\xBD/q\" %F\n"},
      {"/opt/q", "Exec=", "Exec=\"/opt/q\" \n"},
      {"/opt/q", "Icon=old-name", "Icon=notes-icon\n"},
      {"/opt/q", "Icon=", "Icon=notes-icon\n"},
      // Copied: another key, a longer key starting with Exec, another letter case, a group header.
      {"/opt/q", "TryExec=quillmere", "TryExec=quillmere\n"},
      {"/opt/q", "ExecStart=quillmere %F", "ExecStart=quillmere %F\n"},
      {"/opt/q", "exec=quillmere", "exec=quillmere\n"},
      {"/opt/q", "Icon[de]=other", "Icon[de]=other\n"},
      {"/opt/q", "[Desktop Entry]", "[Desktop Entry]\n"},
      {"/opt/q", "", "\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rewrite_desktop_entry_line(DesktopEntryContext{c.executable, "notes-icon"}, c.line), c.written)
        << c.executable << " | " << c.line;
  }
}

TEST(DesktopEntry, InstalledThenUninstalled) {
  bt::TempFolder folder;
  const std::filesystem::path file = desktop_entry_file(folder / "share/applications", "quillmere");
  EXPECT_FALSE(desktop_entry_installed(file));
  ASSERT_TRUE(install_desktop_entry(file, "/usr/bin/quillmere", "quillmere").has_value());
  EXPECT_TRUE(desktop_entry_installed(file));
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), desktop_entry_text("/usr/bin/quillmere", "quillmere").value());
  EXPECT_FALSE(std::filesystem::exists(file.string() + ".partial"));
  ASSERT_TRUE(uninstall_desktop_entry(file).has_value());
  EXPECT_FALSE(desktop_entry_installed(file));
  EXPECT_TRUE(uninstall_desktop_entry(file).has_value());
}

TEST(DesktopEntry, TheOptionsRowFollowsTheAppMenuState) {
  // A short home, so that the path fits the row uncut.
  const desktop_testing::SavedVariable home("HOME", "/h");
  struct Case {
    AppMenuState state;
    std::vector<std::string> texts;  // what the row shows besides its label, in order
  };
  const Case cases[] = {
      {AppMenuState::NotInstalled, {"Not in the app menu", "Install"}},
      {AppMenuState::Installed, {"/h/.local/bin/quillmere", "Uninstall\u2026"}},
      {AppMenuState::SystemInstalled, {"By your system's package manager"}},
  };
  for (const Case& c : cases) {
    set_app_menu_state(c.state);
    auto state = with_options();
    state->dialogs.options->search = "app menu";
    frames(*state);
    std::vector<std::string> shown;
    for (const ui::UiNode& node : state->ui.nodes) {
      const std::string text = node.text ? node.text->text() : "";
      for (const std::string& wanted : c.texts)
        if (text == wanted) shown.push_back(text);
    }
    EXPECT_EQ(shown, c.texts) << static_cast<int>(c.state);
  }
  set_app_menu_state(AppMenuState::NotInstalled);
}

// Installing tells the user where the program now is (the one information message); taking it out asks
// first; a failure is a warning under the install's own title.
using DesktopEntryToggle = desktop_testing::StandInTest;
TEST_F(DesktopEntryToggle, TheInstallIsConfirmedAndAFailureWarned) {
  const desktop_testing::SavedVariable home("HOME", (folder / "home").string());
  const desktop_testing::SavedVariable data("XDG_DATA_HOME", (folder / "data").string());
  auto state = bt::headless_state(false);
  set_app_menu_state(AppMenuState::NotInstalled);
  toggle_desktop_entry(*state);
  EXPECT_TRUE(state->desktop_entry_installed);
  desktop_testing::StandInCalls seen = calls_when(1);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], (std::vector<std::string>{"--info", "--title=Quillmere is in your app menu",
                                               "--text=To uninstall it, open Options from the notebook menu. "
                                               "Uninstall is under Updates.",
                                               "--no-markup", "--width=401"}));
  toggle_desktop_entry(*state);
  EXPECT_FALSE(state->desktop_entry_installed);
  seen = calls_when(2);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].at(0), "--question");
  // A file where the entry's folder should be: the install cannot write it.
  std::filesystem::remove_all(folder / "data" / "applications");
  std::filesystem::create_directories(folder / "data");
  std::ofstream(folder / "data" / "applications") << "in the way";
  toggle_desktop_entry(*state);
  EXPECT_FALSE(state->desktop_entry_installed);
  seen = calls_when(3);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[2].at(0), "--warning");
  EXPECT_EQ(seen[2].at(1), "--title=Couldn't install Quillmere");
  set_app_menu_state(AppMenuState::NotInstalled);
}

// --- Drawn ---

TEST(OptionsDrawn, LightAndDarkAtBothScales) {
  for (const bool dark : {false, true}) {
    for (const float scale : {1.0f, 2.0f}) {
      SCOPED_TRACE(std::to_string(dark) + " " + std::to_string(scale));
      auto state = with_options(dark);
      state->cache_dir = "/home/ann/.cache/quillmere";
      bt::settle(*state, kWindow, scale);
      const std::string name = std::string("options-") + (dark ? "dark" : "light") + (scale == 2 ? "-2x" : "");
      EXPECT_TRUE(bt::matches_app_reference(name, bt::drawn(*state, kWindow, scale)));
    }
  }
}

TEST(OptionsDrawn, TheShortcutEditorCapturingAndInAConflict) {
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark);
    const std::string suffix = dark ? "-dark" : "-light";
    auto state = with_shortcuts("bold", dark);
    click(*state, chip(kBold, 0));
    bt::settle(*state, kWindow, 1);
    EXPECT_TRUE(bt::matches_app_reference("options-shortcut-capture" + suffix, bt::drawn(*state, kWindow, 1)));
    type(*state, std::string("z"), kCtrl);
    bt::settle(*state, kWindow, 1);
    EXPECT_TRUE(bt::matches_app_reference("options-shortcut-conflict" + suffix, bt::drawn(*state, kWindow, 1)));
  }
}

TEST(OptionsDrawn, TheFontColorGrid) {
  auto state = searched("font color");
  state->dialogs.options->font_colour = 0x0000FF;
  frames(*state);
  click(*state, combo_of(5));
  bt::settle(*state, kWindow, 1);
  EXPECT_TRUE(bt::matches_app_reference("options-font-colors-light", bt::drawn(*state, kWindow, 1)));
}

TEST(OptionsDrawn, ASearch) {
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark);
    auto state = with_options(dark);
    state->dialogs.options->search = "lock";
    bt::settle(*state, kWindow, 1);
    EXPECT_TRUE(bt::matches_app_reference(std::string("options-search-") + (dark ? "dark" : "light"),
                                          bt::drawn(*state, kWindow, 1)));
    // Two words found in different places of a row: the Default font group's three rows alone.
    state->dialogs.options->search = "font new";
    bt::settle(*state, kWindow, 1);
    EXPECT_TRUE(bt::matches_app_reference(std::string("options-search-words-") + (dark ? "dark" : "light"),
                                          bt::drawn(*state, kWindow, 1)));
  }
}

}  // namespace options_test
}  // namespace
