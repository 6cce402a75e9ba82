// The command table, chords of key presses, shortcut texts and the note tags' shortcuts.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "quillmere/app/commands/command.hpp"
#include "quillmere/app/commands/key_map.hpp"

namespace {
namespace commands_test {

using namespace quillmere;

Chord ctrl(char32_t key) { return Chord{.key = key, .command = true}; }

// Puts the default key map back after a test that rebinds chords.
class KeyMapTest : public ::testing::Test {
 protected:
  void TearDown() override { set_key_map({}); }
};

TEST(CommandTable, RowsInOrder) {
  const auto table = command_table();
  ASSERT_EQ(table.size(), 113u);
  EXPECT_EQ(table.front().command, Command::Settings);
  EXPECT_EQ(table.back().command, Command::CheckForUpdates);
  EXPECT_EQ(command_row_index(Command::transport({TransportKind::Pause})), 60u);
  EXPECT_EQ(command_row_index(Command::skip(-600)), 62u);
  EXPECT_EQ(command_row_index(Command::skip(-10)), 63u);
  EXPECT_EQ(command_row_index(Command::style(10)), 104u);
  EXPECT_EQ(command_row_index(Command::note_tag(0)), std::nullopt);
  // Rows are found by their whole command: each row is the first of its command.
  for (std::size_t i = 0; i < table.size(); ++i) EXPECT_EQ(command_row_index(table[i].command), i) << i;
}

TEST(CommandTable, EveryVariantButTagHasARow) {
  for (std::size_t kind = 0; kind < Command::kKindCount; ++kind) {
    const Command command(static_cast<Command::Kind>(kind));
    if (command.kind() == Command::Tag) continue;
    EXPECT_TRUE(command_row_index(command).has_value()) << command_text(command);
  }
}

TEST(CommandTable, LabelsWithADialogEndInAnEllipsis) {
  std::set<std::size_t> ellipsis;
  const auto table = command_table();
  for (std::size_t i = 0; i < table.size(); ++i)
    if (table[i].label.ends_with("\u2026")) ellipsis.insert(i);
  const std::set<std::size_t> expected{0, 1, 2, 3, 11, 14, 21, 22, 33, 34, 44, 48, 50, 51, 66, 105, 106, 107, 108, 112};
  EXPECT_EQ(ellipsis, expected);
  EXPECT_EQ(command_label(Command::Settings), "Settings\u2026");
  EXPECT_EQ(command_label(Command::DateTime), "Date & Time");
  EXPECT_EQ(command_label(Command::shape(ShapeKind::Ellipse)), "Oval");
  EXPECT_EQ(command_label(Command::align(AlignKind::Center)), "Center");
  EXPECT_EQ(command_label(Command::theme(ThemeScope::Notebook)), "Notebook Theme\u2026");
}

TEST(CommandTable, TransportSkipLabels) {
  struct Case {
    std::int32_t seconds;
    const char* label;
  };
  const Case cases[] = {{-600, "Rewind 10 Minutes"},
                        {-10, "Rewind 10 Seconds"},
                        {10, "Fast Forward 10 Seconds"},
                        {600, "Fast Forward 10 Minutes"}};
  for (const Case& c : cases) EXPECT_EQ(command_label(Command::skip(c.seconds)), c.label) << c.seconds;
  EXPECT_EQ(command_label(Command::transport({TransportKind::SeekTo})), "Seek To\u2026");
}

TEST(CommandTable, NoChordRunsTwoCommands) {
  std::set<std::string> seen;
  for (const CommandRow& row : command_table())
    for (const Chord& chord : row.default_chords())
      EXPECT_TRUE(seen.insert(chord_text(chord)).second) << chord_text(chord) << " " << command_text(row.command);
}

TEST(CommandTable, RowOfANoteTagEndsTheProgram) {
  EXPECT_DEATH((void)command_row(Command::note_tag(0)), "Every command has a row");
}

TEST(Commands, EqualityLooksAtThePayloadItsVariantUses) {
  EXPECT_EQ(Command::transport({TransportKind::Pause, 5}), Command::transport({TransportKind::Pause}));
  EXPECT_NE(Command::skip(10), Command::skip(-10));
  EXPECT_NE(Command::skip(10), Command::transport({TransportKind::Stop}));
  EXPECT_EQ(Command(Command::Toggle), Command::toggle(ToggleKind::Bold));
  EXPECT_NE(Command::style(3), Command::note_tag(3));
  EXPECT_NE(Command::toggle(ToggleKind::Italic), Command::align(AlignKind::Center));  // both carry 1
}

TEST(Commands, TextForms) {
  struct Case {
    Command command;
    const char* text;
  };
  const Case cases[] = {
      {Command::Settings, "Settings"},
      {Command::CheckForUpdates, "CheckForUpdates"},
      {Command::toggle(ToggleKind::Bold), "Toggle(Bold)"},
      {Command::toggle(ToggleKind::Superscript), "Toggle(Superscript)"},
      {Command::align(AlignKind::Center), "Align(Center)"},
      {Command::theme(ThemeScope::Notebook), "Theme(Notebook)"},
      {Command::shape(ShapeKind::Ellipse), "Shape(Ellipse)"},
      {Command::style(3), "Style(3)"},
      {Command::style(10), "Style(10)"},
      {Command::note_tag(0), "Tag(0)"},
      {Command::transport({TransportKind::Pause}), "Transport(Pause)"},
      {Command::transport({TransportKind::SeePlayback}), "Transport(SeePlayback)"},
      {Command::skip(-10), "Transport(Skip(-10))"},
      {Command::skip(600), "Transport(Skip(600))"},
  };
  for (const Case& c : cases) EXPECT_EQ(command_text(c.command), c.text);
}

TEST(Chords, FromKeyPresses) {
  struct Case {
    KeyPress key;
    KeyModifiers modifiers;
    std::optional<Chord> chord;
  };
  const KeyModifiers none{};
  const KeyModifiers ctrl_held{.control = true, .command = true};
  const Case cases[] = {
      {std::string_view("ab"), ctrl_held, std::nullopt},
      {std::string_view(""), ctrl_held, std::nullopt},
      {std::string_view("\xff"), ctrl_held, std::nullopt},  // not UTF-8
      {std::string_view("A"), ctrl_held, ctrl(U'a')},
      {std::string_view("?"), none, Chord{.key = U'/', .shift = true}},  // Shift whatever is held
      {std::string_view("+"), ctrl_held, Chord{.key = U'=', .shift = true, .command = true}},
      {std::string_view(")"), ctrl_held, Chord{.key = U'0', .shift = true, .command = true}},
      {std::string_view("|"), none, Chord{.key = U'\\', .shift = true}},
      {std::string_view("\xc3\xa9"), ctrl_held, ctrl(U'\u00e9')},               // one character, two bytes
      {std::string_view("\xc3\x89"), ctrl_held, ctrl(U'\u00c9')},               // only ASCII is folded
      {std::string_view("b"), KeyModifiers{.control = true}, Chord{.key = U'b'}},  // only the command flag counts
      {std::string_view("d"), KeyModifiers{.shift = true, .alt = true}, Chord{.key = U'd', .shift = true, .alt = true}},
      {ChordKey::ArrowLeft, KeyModifiers{.alt = true}, Chord{.key = ChordKey::ArrowLeft, .alt = true}},
      {ChordKey::F7, KeyModifiers{.shift = true}, Chord{.key = ChordKey::F7, .shift = true}},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(chord_from_key(cases[i].key, cases[i].modifiers), cases[i].chord) << i;
}

TEST(Chords, Texts) {
  struct Case {
    Chord chord;
    const char* text;
  };
  const Case cases[] = {
      {Chord{.key = U'n', .shift = true, .alt = true, .command = true}, "Ctrl+Alt+Shift+N"},
      {Chord{.key = ChordKey::ArrowLeft, .alt = true}, "Alt+Left"},
      {Chord{.key = ChordKey::PageDown, .command = true}, "Ctrl+Page Down"},
      {Chord{.key = ChordKey::F7}, "F7"},
      {ctrl(U','), "Ctrl+,"},
      {ctrl(U'\u00e9'), "Ctrl+\xc3\xa9"},
  };
  for (const Case& c : cases) EXPECT_EQ(chord_text(c.chord), c.text);
}

TEST_F(KeyMapTest, ShortcutLabelsShowTheFirstChord) {
  struct Case {
    Command command;
    const char* label;
  };
  const Case cases[] = {
      {Command::toggle(ToggleKind::Superscript), "Ctrl+Shift+="},
      {Command::toggle(ToggleKind::Strikethrough), "Ctrl+-"},
      {Command::Back, "Alt+Left"},
      {Command::Spelling, "F7"},
      {Command::NewNotebook, ""},
      {Command::ZoomIn, "Ctrl+Alt+="},
      {Command::Settings, "Ctrl+,"},
      {Command::NewSubpage, "Ctrl+Alt+Shift+N"},
      {Command::Sidebar, "Ctrl+\\"},
      {Command::Indent, "Alt+Shift+Right"},
      {Command::style(0), "Ctrl+Alt+1"},
      {Command::note_tag(0), "Ctrl+1"},
      {Command::note_tag(9), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(shortcut_label(c.command), c.label) << command_text(c.command);
}

TEST_F(KeyMapTest, TheUsersChordsReplaceTheDefaults) {
  set_key_map(KeyMap{{{Command::toggle(ToggleKind::Bold), {ctrl(U'g'), ctrl(U'b')}}, {Command::Undo, {}}}});
  EXPECT_EQ(shortcut_label(Command::toggle(ToggleKind::Bold)), "Ctrl+G");
  EXPECT_EQ(shortcut_label(Command::Undo), "");
  EXPECT_EQ(command_for_chord(ctrl(U'z')), std::nullopt);
  EXPECT_EQ(command_for_chord(ctrl(U'g')), Command::toggle(ToggleKind::Bold));
  EXPECT_EQ(command_for_chord(ctrl(U'i')), Command::toggle(ToggleKind::Italic));
}

TEST_F(KeyMapTest, TagShortcuts) {
  EXPECT_EQ(tag_shortcut(0), ctrl(U'1'));
  EXPECT_EQ(tag_shortcut(8), ctrl(U'9'));
  EXPECT_EQ(tag_shortcut(9), std::nullopt);
  // A row holding Ctrl+1 takes it from tag 0; a chord with more modifiers does not.
  set_key_map(KeyMap{{{Command::toggle(ToggleKind::Bold), {ctrl(U'1')}}}});
  EXPECT_EQ(tag_shortcut(0), std::nullopt);
  EXPECT_EQ(shortcut_label(Command::note_tag(0)), "");
  EXPECT_EQ(tag_shortcut(1), ctrl(U'2'));
  for (Chord near :
       {Chord{.key = U'1', .shift = true, .command = true}, Chord{.key = U'1', .alt = true, .command = true}}) {
    set_key_map(KeyMap{{{Command::toggle(ToggleKind::Bold), {near}}}});
    EXPECT_EQ(tag_shortcut(0), ctrl(U'1')) << chord_text(near);
  }
}

}  // namespace commands_test
}  // namespace
