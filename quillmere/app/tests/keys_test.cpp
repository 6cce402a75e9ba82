// Chords in their stored form, the key map's rules over a list, and the shortcut editor's capture: what
// each typed chord comes to, and conflicts swapped, replaced or cancelled.
#include <gtest/gtest.h>

#include "quillmere/app/commands/key_map.hpp"
#include "quillmere/app/views/dialogs/shortcut_editor.hpp"

namespace {
namespace keys_test {

using namespace quillmere;

constexpr std::uint32_t kCtrl = ui::kModifierControl;
constexpr std::uint32_t kAlt = ui::kModifierAlt;
constexpr std::uint32_t kShift = ui::kModifierShift;

Chord ctrl(char32_t key) { return Chord{.key = key, .command = true}; }
Chord named(ChordKey key, bool alt = false, bool shift = false, bool primary = false) {
  return Chord{.key = key, .shift = shift, .alt = alt, .command = primary};
}
const Command kBold = Command::toggle(ToggleKind::Bold);

TEST(ChordStorage, EachFormReadsBackAsItsChord) {
  struct Case {
    Chord chord;
    const char* text;
  };
  const Case cases[] = {
      {ctrl(U'b'), "Command+b"},
      {Chord{.key = U'n', .shift = true, .alt = true, .command = true}, "Option+Shift+Command+n"},
      {Chord{.key = U'=', .shift = true, .command = true}, "Shift+Command+="},
      {named(ChordKey::F7), "F7"},
      {named(ChordKey::Home, true, true), "Option+Shift+Home"},
      {named(ChordKey::ArrowLeft, true), "Option+ArrowLeft"},  // not the digit key 6
      {named(ChordKey::Tab, false, false, true), "Command+Tab"},
      {named(ChordKey::PageDown, false, false, true), "Command+PageDown"},
      {ctrl(U'6'), "Command+6"},
      {ctrl(U'+'), "Command++"},
      {Chord{.key = U'+'}, "+"},
      {Chord{.key = U'+', .shift = true, .alt = true}, "Option+Shift++"},
      {Chord{.key = U'x', .shift = true, .alt = true, .control = true, .command = true}, "Control+Option+Shift+Command+x"},
      {ctrl(U'B'), "Command+B"},              // the case is kept
      {ctrl(U'\u00e9'), "Command+\xC3\xA9"},  // one character, two bytes
      {Chord{.key = U' ', .alt = true}, "Option+ "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(chord_storage_text(c.chord), c.text) << chord_text(c.chord);
    EXPECT_EQ(parse_chord_text(c.text), c.chord) << c.text;
  }
  // Every named key, with every modifier, comes back as that key.
  for (std::size_t code = 1; code <= 15; ++code) {
    const Chord chord{.key = static_cast<ChordKey>(code), .shift = true, .alt = true, .control = true, .command = true};
    EXPECT_EQ(parse_chord_text(chord_storage_text(chord)), chord) << chord_storage_text(chord);
  }
}

TEST(ChordStorage, OlderFormsAndTextsThatAreNoChord) {
  struct Case {
    const char* text;
    std::optional<Chord> chord;
  };
  const Case cases[] = {
      {"Shift+Shift+Command+n", Chord{.key = U'n', .shift = true, .command = true}},  // repeats and order
      {"Command+Option+n", Chord{.key = U'n', .alt = true, .command = true}},
      {"+Command+k", ctrl(U'k')},  // empty pieces
      {"Command+13", named(ChordKey::PageDown, false, false, true)},
      {"Option+Shift+10", named(ChordKey::Home, true, true)},
      {"14", named(ChordKey::F7)},
      {"15", named(ChordKey::F11)},
      {"Option+6", Chord{.key = U'6', .alt = true}},  // one digit is the digit key
      {"++", Chord{.key = U'+'}},
      {"shift+Command+n", std::nullopt},
      {"Command+", std::nullopt},
      {"Command+ab", std::nullopt},
      {"Command+09", std::nullopt},
      {"Command+16", std::nullopt},
      {"Command+Left", std::nullopt},  // the display name is not the stored one
      {"Ctrl+K", std::nullopt},
      {"Command++Shift", std::nullopt},
      {"Command+\xC3", std::nullopt},  // not UTF-8
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_chord_text(c.text), c.chord) << c.text;
}

TEST(ChordStorage, EveryDefaultChordOfTheTable) {
  for (const CommandRow& row : command_table())
    for (const Chord& chord : row.default_chords()) {
      EXPECT_EQ(parse_chord_text(chord_storage_text(chord)), chord) << command_text(row.command);
      EXPECT_EQ(parse_chord(chord_text(chord)), chord) << command_text(row.command);
    }
}

TEST(KeyMapList, ChordsResolveToRowsThenTags) {
  struct Case {
    const char* name;
    KeyMap map;
    Chord chord;
    std::optional<Command> command;
  };
  const Case cases[] = {
      {"a row's default", {}, ctrl(U'z'), Command::Undo},
      {"a named key", {}, named(ChordKey::ArrowLeft, true), Command::Back},
      {"a tag's digit", {}, ctrl(U'3'), Command::note_tag(2)},
      {"a style's digit", {}, Chord{.key = U'3', .alt = true, .command = true}, Command::style(2)},
      {"zero is a row's", {}, ctrl(U'0'), Command::RemoveTags},
      {"a digit with Shift is no tag's", {}, Chord{.key = U'1', .shift = true, .command = true}, std::nullopt},
      {"a digit a row took", {{{kBold, {ctrl(U'1')}}}}, ctrl(U'1'), kBold},
      {"the next digit is still the tag's", {{{kBold, {ctrl(U'1')}}}}, ctrl(U'2'), Command::note_tag(1)},
      {"a command without chords", {{{Command::Undo, {}}}}, ctrl(U'z'), std::nullopt},
      {"the default lapses", {{{kBold, {ctrl(U'g')}}}}, ctrl(U'b'), std::nullopt},
      {"the override runs", {{{kBold, {ctrl(U'g')}}}}, ctrl(U'g'), kBold},
  };
  for (const Case& c : cases) EXPECT_EQ(command_for_chord(c.map, c.chord), c.command) << c.name;
  EXPECT_EQ(tag_shortcut(KeyMap{{{kBold, {ctrl(U'1')}}}}, 0), std::nullopt);
  EXPECT_EQ(tag_shortcut(KeyMap{}, 8), ctrl(U'9'));
}

TEST(KeyMapList, SettingTheDefaultsDropsTheEntry) {
  KeyMap map;
  set_command_chords(map, Command::Undo, std::vector<Chord>{ctrl(U'u')});
  set_command_chords(map, kBold, {});
  ASSERT_EQ(map.overrides.size(), 2u);
  EXPECT_TRUE(key_map_has_command(map, kBold));
  EXPECT_TRUE(map.overrides[1].second.empty());
  // Changed again, the entry moves to the end; set to the defaults it goes.
  set_command_chords(map, Command::Undo, std::vector<Chord>{ctrl(U'y')});
  EXPECT_EQ(map.overrides.back().first, Command::Undo);
  set_command_chords(map, Command::Undo, command_row(Command::Undo).default_chords());
  EXPECT_FALSE(key_map_has_command(map, Command::Undo));
  // Two defaults in another order are not the defaults.
  const std::span<const Chord> zoom = command_row(Command::ZoomIn).default_chords();
  set_command_chords(map, Command::ZoomIn, std::vector<Chord>{zoom[1], zoom[0]});
  EXPECT_TRUE(key_map_has_command(map, Command::ZoomIn));
}

TEST(KeyMapList, TheLiveMapTellsWhetherItChanged) {
  const KeyMap map{{{kBold, {ctrl(U'g')}}}};
  EXPECT_TRUE(set_key_map(map));
  EXPECT_FALSE(set_key_map(map));
  EXPECT_EQ(key_map_snapshot(), map);
  EXPECT_EQ(command_for_chord(ctrl(U'g')), kBold);
  EXPECT_TRUE(set_key_map({}));
}

// --- The editor's capture ---

ShortcutCapture editing(const Command& command, CaptureMode mode, std::size_t index = 0) {
  ShortcutCapture capture;
  capture.mode = mode;
  capture.index = index;
  capture.command = command;
  return capture;
}

TEST(ShortcutCapture, WhatATypedChordComesTo) {
  struct Case {
    const char* name;
    Command command;
    draw::UiKey key;
    std::uint32_t modifiers;
    CaptureMode mode;  // after the key
    std::string status;
    std::vector<Chord> chords;  // the edited command's after the key
  };
  const Chord redo = command_row(Command::Redo).default_chords()[0];
  const Case cases[] = {
      {"a letter alone", Command::Redo, std::string("a"), 0, CaptureMode::Add, "A types text. Include Ctrl or Alt", {redo}},
      {"a shifted letter", Command::Redo, std::string("A"), kShift, CaptureMode::Add,
       "Shift+A types text. Include Ctrl or Alt", {redo}},
      {"Tab alone", Command::Redo, ChordKey::Tab, 0, CaptureMode::Add, "Tab types text. Include Ctrl or Alt", {redo}},
      {"a caret motion", Command::Redo, ChordKey::ArrowLeft, kCtrl, CaptureMode::Add,
       "Ctrl+Left moves through text. Type another", {redo}},
      {"a selection motion", Command::Redo, ChordKey::Home, kCtrl | kShift, CaptureMode::Add,
       "Ctrl+Shift+Home moves through text. Type another", {redo}},
      {"Alt with an arrow is no motion", Command::Redo, ChordKey::ArrowLeft, kAlt, CaptureMode::Add,
       "Alt+Left already runs Back", {redo}},
      {"Ctrl+Alt with an arrow is free", Command::Redo, ChordKey::ArrowLeft, kCtrl | kAlt, CaptureMode::Idle, "",
       {redo, named(ChordKey::ArrowLeft, true, false, true)}},
      {"F7 alone is allowed", Command::Redo, ChordKey::F7, 0, CaptureMode::Add, "F7 already runs Spelling", {redo}},
      {"Shift+F7 is free", Command::Redo, ChordKey::F7, kShift, CaptureMode::Idle, "",
       {redo, named(ChordKey::F7, false, true)}},
      {"another command's chord", Command::Redo, std::string("b"), kCtrl, CaptureMode::Add, "Ctrl+B already runs Bold",
       {redo}},
      {"a tag's digit", kBold, std::string("1"), kCtrl, CaptureMode::Add, "Ctrl+1 already runs Tag 1", {ctrl(U'b')}},
      {"the command's own chord", Command::Redo, std::string("Z"), kCtrl | kShift, CaptureMode::Idle, "", {redo}},
      {"Escape", Command::Redo, ChordKey::Escape, 0, CaptureMode::Idle, "", {redo}},
      {"a modifier alone", Command::Redo, ChordKey::Modifier, kCtrl, CaptureMode::Add, "Type a shortcut for Redo", {redo}},
      {"a key no chord names", Command::Redo, ChordKey::F6, kCtrl, CaptureMode::Add, "Type a shortcut for Redo", {redo}},
      {"text of two characters", Command::Redo, std::string("ab"), kCtrl, CaptureMode::Add, "Type a shortcut for Redo",
       {redo}},
  };
  for (const Case& c : cases) {
    ShortcutCapture capture = editing(c.command, CaptureMode::Add);
    EXPECT_TRUE(capture_key(capture, c.key, c.modifiers)) << c.name;
    EXPECT_EQ(capture.mode, c.mode) << c.name;
    if (capture.mode != CaptureMode::Idle) {
      EXPECT_EQ(shortcut_status_text(capture), c.status) << c.name;
    }
    const std::span<const Chord> chords = command_chords(capture.working, command_row(c.command));
    EXPECT_EQ(std::vector<Chord>(chords.begin(), chords.end()), c.chords) << c.name;
  }
  ShortcutCapture idle;
  EXPECT_FALSE(capture_key(idle, std::string("k"), kCtrl));
}

TEST(ShortcutCapture, ConflictsSwappedOrReplaced) {
  const Chord undo = ctrl(U'z'), bold = ctrl(U'b'), redo = command_row(Command::Redo).default_chords()[0];
  struct Case {
    const char* name;
    Command command;
    CaptureMode mode;
    Chord typed;
    Command other;
    bool swap;
    std::vector<Chord> own, others;
  };
  const Case cases[] = {
      {"replace, adding", Command::Redo, CaptureMode::Add, bold, kBold, false, {redo, bold}, {}},
      {"swap, replacing", Command::Undo, CaptureMode::Replace, bold, kBold, true, {bold}, {undo}},
      {"replace, replacing", Command::Undo, CaptureMode::Replace, bold, kBold, false, {bold}, {}},
      {"swap while adding only takes", Command::Undo, CaptureMode::Add, bold, kBold, true, {undo, bold}, {}},
  };
  for (const Case& c : cases) {
    ShortcutCapture capture = editing(c.command, c.mode);
    capture.chord = c.typed;
    resolve_shortcut_conflict(capture, c.typed, c.other, c.swap);
    EXPECT_EQ(capture.mode, CaptureMode::Idle) << c.name;
    const auto chords = [&](const Command& command) {
      const std::span<const Chord> list = command_chords(capture.working, command_row(command));
      return std::vector<Chord>(list.begin(), list.end());
    };
    EXPECT_EQ(chords(c.command), c.own) << c.name;
    EXPECT_EQ(chords(c.other), c.others) << c.name;
    EXPECT_TRUE(key_map_has_command(capture.working, c.other)) << c.name;
  }
  // A tag is left alone: the row that takes its digit takes its shortcut.
  ShortcutCapture capture = editing(kBold, CaptureMode::Replace);
  resolve_shortcut_conflict(capture, ctrl(U'1'), Command::note_tag(0), false);
  EXPECT_EQ(capture.working.overrides, (std::vector<std::pair<Command, std::vector<Chord>>>{{kBold, {ctrl(U'1')}}}));
  EXPECT_EQ(tag_shortcut(capture.working, 0), std::nullopt);
  EXPECT_EQ(command_for_chord(capture.working, ctrl(U'2')), Command::note_tag(1));
}

// --- Groups and filtering ---

TEST(ShortcutFilter, GroupsAndWords) {
  struct Group {
    Command command;
    std::string_view name;
  };
  const Group groups[] = {
      {Command::Settings, ""},      {Command::NewNotebook, "File"},   {Command::CheckForUpdates, "Help"},
      {Command::Redo, "Edit"},      {Command::GoTo, "View"},          {Command::Table, "Insert"},
      {Command::SnapToGrid, "Draw"}, {Command::theme(ThemeScope::Page), "Format"},
      {Command::FindTags, "Tags"},
  };
  for (const Group& g : groups) EXPECT_EQ(command_group_name(g.command), g.name) << command_text(g.command);
  EXPECT_EQ(shortcut_title(Command::Settings), "Settings");
  EXPECT_EQ(shortcut_title(Command::note_tag(4)), "Tag 5");

  struct Case {
    const char* filter;
    std::size_t shown;  // rows listed
    std::optional<Command> first;
  };
  std::size_t with_ctrl = 0;
  for (const CommandRow& row : command_table())
    if (std::ranges::any_of(row.default_chords(), [](const Chord& chord) { return chord.command; })) ++with_ctrl;
  const Case cases[] = {
      {"", 112, Command::Settings},            // every row but Screen Clipping
      {"ctrl", with_ctrl, Command::Settings},  // a chord's text
      {"CTRL alt shift", 3, Command::NewSubpage},  // New Subpage, Print, Zoom In
      {"format heading", 6, Command::style(0)},  // the group and the label
      {"f11", 1, Command::FullPageView},
      {"old", 112, Command::Settings},  // not at a word start: nothing matches, all are shown
      {"screen", 112, Command::Settings},
  };
  for (const Case& c : cases) {
    const std::vector<std::size_t> rows = shown_shortcut_rows({}, filter_words(c.filter));
    EXPECT_EQ(rows.size(), c.shown) << c.filter;
    ASSERT_FALSE(rows.empty()) << c.filter;
    EXPECT_EQ(command_table()[rows.front()].command, c.first) << c.filter;
  }
  EXPECT_TRUE(any_command_matches_filter(filter_words("print")));
  EXPECT_FALSE(any_command_matches_filter(filter_words("old")));
  EXPECT_EQ(filter_words("  two\twords "), (std::vector<std::string>{"two", "words"}));
}

}  // namespace keys_test
}  // namespace
