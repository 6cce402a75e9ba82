// The ribbon's drop-down button: which face it shows for its state, how its menu rows are made from the
// entries, and what a click on the face or a row answers.
#include <gtest/gtest.h>

#include <vector>

#include "draw/render/icon/builtin_icons.hpp"
#include "quillmere/app/views/menus/dropdown.hpp"
#include "quillmere/app/views/shell/galleries.hpp"
#include "quillmere/app/tests/ui_window.hpp"

namespace {
namespace dropdown_test {

using namespace quillmere;
using menu_entry::CommandEntry;
using menu_entry::PopupEntry;
using menu_entry::Separator;
using menu_entry::TagEntry;

// Every command enabled except those listed.
CommandStateOf all_enabled_but(std::vector<Command> disabled) {
  return [disabled](const Command& c) {
    CommandState state{true, Tick::None};
    for (const Command& d : disabled)
      if (d == c) state.enabled = false;
    return state;
  };
}

struct Harness {
  ui_testing::UiWindow w;
  DropdownFace face = dropdown_face::CommandFace{Command::Paste};
  std::vector<MenuEntry> entries;
  CommandStateOf states = all_enabled_but({});
  std::vector<std::optional<Command>> answers;
  ui::Id face_id = ui::ui_id_with(ui::ui_id_with(0, "bar"), "drop");

  Harness() {
    w.size = {400, 300};
    w.declare = [this](ui_testing::UiWindow& win) {
      ui::NodeStyle bar;
      bar.width = ui::SizeSpec::fill();
      bar.height = ui::SizeSpec::fixed(30);
      bar.padding = {10, 4};
      (void)ui::ui_add_node(win.ctx, ui::ui_id(win.ctx, "bar"), bar);
      answers.push_back(dropdown_button(win.ctx, "drop", face, entries, states));
      ui::ui_pop(win.ctx);
      // The sub-menu a popup entry opens, as the ribbon declares it.
      const ui::MenuItem sub[] = {ui::MenuItem{.label = "Quick table"}};
      if (ui::ui_popup_is_open(win.ctx, popup_id("table"))) {
        (void)ui::ui_menu_popup(win.ctx, popup_id("table"), {ui::placement_kind::Below, {}}, sub);
      }
    };
  }
  ui::Id popup() const { return ui::ui_id_with(face_id, "popup"); }
  ui::Id row(std::size_t r) const { return ui::ui_id_number(ui::ui_id_with(popup(), "rows"), r); }
  std::optional<Command> last() const { return answers.back(); }
};

TEST(DropdownButton, ADisabledCommandFaceStillOpensItsMenuAndItsEnabledEntriesRun) {
  Harness h;
  h.states = all_enabled_but({Command::Paste});
  h.entries = {CommandEntry{Command::Cut}, CommandEntry{Command::Copy}, CommandEntry{Command::Paste}};
  h.w.settle(2);
  // A disabled face is the split face, which names the command for accessibility.
  ASSERT_NE(h.w.access(h.face_id), nullptr);
  EXPECT_EQ(h.w.access(h.face_id)->label, "Paste");
  h.w.click(h.w.centre(h.face_id));
  EXPECT_EQ(h.last(), std::nullopt) << "the face of a disabled command chooses nothing";
  h.w.settle();
  ASSERT_TRUE(ui::ui_popup_is_open(h.w.ctx, h.popup()));
  h.w.click(h.w.centre(h.row(2)));
  EXPECT_EQ(h.last(), std::nullopt) << "the disabled Paste row cannot be chosen";
  h.w.click(h.w.centre(h.row(1)));
  EXPECT_EQ(h.last(), Command(Command::Copy));
}

TEST(DropdownButton, AnEnabledCommandFaceRunsItsCommandFromTheButtonPart) {
  Harness h;
  h.entries = {CommandEntry{Command::Cut}};
  h.w.settle(2);
  h.w.click(h.w.centre(ui::ui_id_with(h.face_id, "button")));
  EXPECT_EQ(h.last(), Command(Command::Paste));
  EXPECT_FALSE(ui::ui_popup_is_open(h.w.ctx, h.popup()));
}

TEST(DropdownButton, ListsWithoutAnEnabledCommandAreNotLive) {
  struct Case {
    const char* name;
    std::vector<MenuEntry> entries;
    bool live;
  };
  const canvas::NoteTag tag{"To Do", 3, {}, {}, {}};
  const std::vector<Case> cases = {
      {"separators only", {Separator{}, Separator{}}, false},
      {"nothing", {}, false},
      {"only disabled commands", {CommandEntry{Command::Cut}, Separator{}}, false},
      {"an enabled command", {Separator{}, CommandEntry{Command::Copy}}, true},
      {"a popup entry", {PopupEntry{Command::Table, "table"}}, true},
      {"a tag entry", {TagEntry{tag, 0}}, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(entries_live(c.entries, all_enabled_but({Command::Cut})), c.live) << c.name;
    // A menu face over a list that is not live is the greyed face, announced as disabled.
    Harness h;
    h.face = dropdown_face::Menu{"More Tags"};
    h.entries = c.entries;
    h.states = all_enabled_but({Command::Cut});
    h.w.settle(2);
    ASSERT_NE(h.w.access(h.face_id), nullptr) << c.name;
    EXPECT_EQ(h.w.access(h.face_id)->disabled, !c.live) << c.name;
    h.w.click(h.w.centre(h.face_id));
    h.w.settle(2);
    EXPECT_EQ(ui::ui_popup_is_open(h.w.ctx, h.popup()), c.live) << c.name;
  }
}

TEST(DropdownRows, SeparatorsMarkTheRowAfterThemOnce) {
  const std::vector<MenuEntry> entries = {Separator{},  CommandEntry{Command::Cut}, Separator{}, Separator{},
                                          CommandEntry{Command::Copy}, Separator{}};
  const DropdownRows rows = dropdown_rows(entries, all_enabled_but({}));
  ASSERT_EQ(rows.items.size(), 2u);
  EXPECT_FALSE(rows.items[0].separator_before) << "nothing stands above the first row";
  EXPECT_TRUE(rows.items[1].separator_before);
  EXPECT_EQ(rows.entry_of_row, (std::vector<std::size_t>{1, 4}));
}

TEST(DropdownRows, RowsShowTheCommandTableAndTheStates) {
  const canvas::NoteTag tag{"Remember for later", 0, 0x000000u, 0x00FFFFu, {}};
  const std::vector<MenuEntry> entries = {
      CommandEntry{Command::toggle(ToggleKind::Bold)}, CommandEntry{Command::FontColor},
      PopupEntry{Command::FontColor, "color"},           PopupEntry{Command::Table, "table"},
      CommandEntry{Command::shape(ShapeKind::Ellipse), "Oval"}, TagEntry{tag, 1}};
  const CommandStateOf states = [](const Command& c) {
    if (c == Command::toggle(ToggleKind::Bold)) return CommandState{true, Tick::Ticked};
    if (c == Command::Table) return CommandState{false, Tick::Clear};
    return CommandState{true, Tick::None};
  };
  const DropdownRows rows = dropdown_rows(entries, states);
  ASSERT_EQ(rows.items.size(), 6u);
  struct Expect {
    std::string_view label;
    std::string_view shortcut;
    ui::CheckState checked;
    bool submenu;
    bool disabled;
  };
  const Expect expected[] = {
      {command_label(Command::toggle(ToggleKind::Bold)), "Ctrl+B", ui::CheckState::Checked, false, false},
      {command_label(Command::FontColor), shortcut_label(Command::FontColor), ui::CheckState::NotCheckable, false,
       false},
      // The popup entry of a command that also stands in the list reads differently.
      {"Font Color Options", shortcut_label(Command::FontColor), ui::CheckState::NotCheckable, true, false},
      {command_label(Command::Table), shortcut_label(Command::Table), ui::CheckState::NotCheckable, true, true},
      {"Oval", shortcut_label(Command::shape(ShapeKind::Ellipse)), ui::CheckState::NotCheckable, false, false},
      {"Remember for later", "Ctrl+2", ui::CheckState::NotCheckable, false, false},
  };
  for (std::size_t i = 0; i < rows.items.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rows.items[i].label, expected[i].label);
    EXPECT_EQ(rows.items[i].shortcut, expected[i].shortcut);
    EXPECT_EQ(rows.items[i].checked, expected[i].checked);
    EXPECT_EQ(rows.items[i].submenu, expected[i].submenu);
    EXPECT_EQ(rows.items[i].disabled, expected[i].disabled);
  }
  EXPECT_EQ(rows.items[0].icon, draw::icons::kBold);
  EXPECT_TRUE(rows.items[5].chip_color) << "a tag row shows its highlight";
}

TEST(TagMenuItems, EachTagIsItsNumberedCommandWithItsShortcutAndState) {
  std::vector<canvas::NoteTag> tags(10, canvas::NoteTag{"Plain", 0, std::nullopt, std::nullopt, {}});
  tags[0] = canvas::NoteTag{"To Do", 0, 0x0000FFu, 0x00FFFFu, {}};
  tags[2].label = "Question";
  const std::vector<TagMenuItem> items = tag_menu_items(tags, all_enabled_but({Command::note_tag(2)}));
  ASSERT_EQ(items.size(), tags.size());
  struct Expect {
    std::size_t index;
    std::string_view label;
    std::string_view shortcut;
    bool disabled;
  };
  // Ctrl and a digit serve the first nine tags only.
  const Expect expected[] = {
      {0, "To Do", "Ctrl+1", false}, {2, "Question", "Ctrl+3", true}, {8, "Plain", "Ctrl+9", false},
      {9, "Plain", "", false}};
  for (const Expect& e : expected) {
    SCOPED_TRACE(e.index);
    const TagMenuItem& item = items[e.index];
    EXPECT_EQ(item.command, Command::note_tag(e.index));
    EXPECT_EQ(item.label, e.label);
    EXPECT_EQ(item.shortcut, e.shortcut);
    EXPECT_EQ(item.disabled, e.disabled);
    EXPECT_FALSE(item.icon.empty());
  }
  EXPECT_EQ(items[0].text_colour, colorref_to_rgba(0x0000FFu));
  EXPECT_EQ(items[0].chip_colour, colorref_to_rgba(0x00FFFFu));
  EXPECT_FALSE(items[1].text_colour.has_value());
  // The menu shows the same rows, its icons in their own colours.
  std::vector<MenuEntry> entries;
  for (std::size_t i = 0; i < tags.size(); ++i) entries.push_back(TagEntry{tags[i], i});
  const DropdownRows rows = dropdown_rows(entries, all_enabled_but({Command::note_tag(2)}));
  ASSERT_EQ(rows.items.size(), items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rows.items[i].label, items[i].label);
    EXPECT_EQ(rows.items[i].shortcut, items[i].shortcut);
    EXPECT_EQ(rows.items[i].disabled, items[i].disabled);
    EXPECT_EQ(rows.items[i].icon, items[i].icon.front());
    EXPECT_FALSE(rows.items[i].icon_color.has_value());
  }
}

TEST(DropdownButton, AFaceLabelLosesItsTrailingEllipsis) {
  ASSERT_EQ(command_label(Command::Settings), "Settings\u2026");
  Harness h;
  h.face = dropdown_face::CommandFace{Command::Settings};
  h.entries = {CommandEntry{Command::Cut}};
  h.w.settle(2);
  const ui::AccessNode* button = h.w.access(ui::ui_id_with(h.face_id, "button"));
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->label, "Settings");
  EXPECT_EQ(h.w.access(ui::ui_id_with(h.face_id, "menu"))->label, "Settings Options");
  EXPECT_EQ(face_label("Print\u2026\u2026"), "Print");
  EXPECT_EQ(face_label("Paste"), "Paste");
}

TEST(DropdownButton, APopupEntryOpensItsPopupAfterThePointerRests) {
  Harness h;
  h.face = dropdown_face::Labelled{"Insert", draw::icons::kInsert};
  h.entries = {CommandEntry{Command::Picture}, PopupEntry{Command::Table, "table"}};
  h.w.settle(2);
  h.w.click(h.w.centre(h.face_id));
  h.w.settle();
  ASSERT_TRUE(ui::ui_popup_is_open(h.w.ctx, h.popup()));
  h.w.move(h.w.centre(h.row(1)));
  h.w.frame();
  EXPECT_FALSE(ui::ui_popup_is_open(h.w.ctx, popup_id("table"))) << "not before 200 ms";
  h.w.frame(std::chrono::milliseconds(100));
  EXPECT_FALSE(ui::ui_popup_is_open(h.w.ctx, popup_id("table")));
  h.w.frame(std::chrono::milliseconds(120));
  h.w.frame();
  EXPECT_TRUE(ui::ui_popup_is_open(h.w.ctx, popup_id("table")));
  EXPECT_EQ(h.last(), std::nullopt) << "a popup entry chooses nothing";
}

}  // namespace dropdown_test
}  // namespace
