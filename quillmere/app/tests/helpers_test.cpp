// The application's small helpers: plain command labels, chords read from their texts, the key map of
// the settings (through the settings file too) and the spelling switch.
#include <gtest/gtest.h>

#include <algorithm>

#include "quillmere/app/services/action_trace.hpp"
#include "quillmere/app/state/chord.hpp"
#include "quillmere/app/commands/helpers.hpp"
#include "quillmere/app/views/menus/command_controls.hpp"
#include "quillmere/app/tests/body_fixture.hpp"
#include "quillmere/start/settings.hpp"

namespace {
namespace helpers_test {

using namespace quillmere;

TEST(Helpers, PlainCommandLabels) {
  EXPECT_EQ(plain_command_label(Command::CustomizeTags), "Customize Tags");
  EXPECT_EQ(plain_command_label(Command::CopyPageLink), "Copy Link to Page");
  EXPECT_EQ(face_label("Two\u2026\u2026"), "Two");  // every trailing ellipsis
  EXPECT_EQ(face_label("Mid\u2026dle"), "Mid\u2026dle");
}

TEST(Helpers, ChordTexts) {
  struct Case {
    const char* text;
    std::optional<Chord> chord;
  };
  Chord ctrl_shift_p;
  ctrl_shift_p.key = U'p';
  ctrl_shift_p.command = ctrl_shift_p.shift = true;
  Chord alt_left;
  alt_left.key = ChordKey::ArrowLeft;
  alt_left.alt = true;
  Chord f7;
  f7.key = ChordKey::F7;
  Chord ctrl_comma;
  ctrl_comma.key = U',';
  ctrl_comma.command = true;
  const Case cases[] = {
      {"Ctrl+Shift+P", ctrl_shift_p}, {"Ctrl+Shift+p", ctrl_shift_p}, {"Alt+Left", alt_left}, {"F7", f7},
      {"Ctrl+,", ctrl_comma},         {"ctrl+p", std::nullopt},       {"Ctrl+", std::nullopt}, {"", std::nullopt},
      {"Ctrl+\xC3\xA9", std::nullopt}, {"Hyper+K", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_chord(c.text), c.chord) << c.text;
  for (const CommandRow& row : command_table())
    for (const Chord& chord : std::span(row.defaults.list.data(), row.defaults.count))
      EXPECT_EQ(parse_chord(chord_text(chord)), chord) << chord_text(chord);
}

TEST(Helpers, TheKeyMapOfTheSettings) {
  const StoredKeys keys = {
      {"CopyPageLink", {"Shift+Command+l", "not a chord", "F7"}},
      {"Back", {"Option+ArrowLeft", "Option+Shift+10", "Alt+Left"}},  // a name, the older code, no stored form
      {"Toggle(Bold)", {}},
      {"NoSuchCommand", {"Ctrl+Q"}},
      {"Undo", {"not a chord"}},  // no chord left: the command has none
  };
  const KeyMap map = build_key_map(command_table(), keys);
  ASSERT_EQ(map.overrides.size(), 4u);
  // In table order: Copy Link to Page comes before Undo, then Back, then Bold.
  EXPECT_EQ(map.overrides[0].first, Command::CopyPageLink);
  EXPECT_EQ(map.overrides[0].second, (std::vector<Chord>{*parse_chord("Ctrl+Shift+L"), *parse_chord("F7")}));
  EXPECT_EQ(map.overrides[1].first, Command::Undo);
  EXPECT_TRUE(map.overrides[1].second.empty());
  EXPECT_EQ(map.overrides[2].first, Command::Back);
  EXPECT_EQ(map.overrides[2].second, (std::vector<Chord>{*parse_chord("Alt+Left"), *parse_chord("Alt+Shift+Home")}));
  EXPECT_EQ(map.overrides[3].first, Command::toggle(ToggleKind::Bold));
  EXPECT_TRUE(map.overrides[3].second.empty());
  EXPECT_TRUE(build_key_map(command_table(), StoredKeys{}).overrides.empty());
}

// Overrides stored as the Options dialog stores them, written into the settings file and read back at
// the next start: every chord comes back, a "+" key after its modifiers and alone among them.
TEST(Helpers, TheKeyMapComesBackThroughTheSettingsFile) {
  const Chord plus{.key = U'+', .command = true};
  const KeyMap map{{
      {Command::ZoomIn, {plus, Chord{.key = U'+', .alt = true, .control = true}, Chord{.key = U'+'}}},
      {Command::Back, {Chord{.key = ChordKey::ArrowLeft, .alt = true}, Chord{.key = U'6', .alt = true}}},
      {Command::toggle(ToggleKind::Bold), {Chord{.key = U'b', .shift = true, .command = true}}},
      {Command::Help, {}},
  }};
  Settings settings;
  for (const auto& [command, chords] : map.overrides) {
    std::vector<std::string>& texts = settings.keys[command_text(command)];
    for (const Chord& chord : chords) texts.push_back(chord_storage_text(chord));
  }
  auto text = settings_text(settings);
  ASSERT_TRUE(text) << text.error();
  EXPECT_NE(text->find(R"("ZoomIn": [
      "Command++",
      "Control+Option++",
      "+"
    ])"),
            std::string::npos)
      << *text;
  auto read = parse_settings(*text);
  ASSERT_TRUE(read) << read.error();
  // In table order, as the start installs it.
  const KeyMap back = build_key_map(command_table(), read->keys);
  ASSERT_EQ(back.overrides.size(), map.overrides.size());
  for (const auto& [command, chords] : map.overrides) {
    const auto found = std::ranges::find(back.overrides, command, [](const auto& entry) { return entry.first; });
    ASSERT_NE(found, back.overrides.end()) << command_text(command);
    EXPECT_EQ(found->second, chords) << command_text(command);
  }
}

TEST(Helpers, TheSpellingSwitch) {
  auto state = body_testing::headless_state(false);
  canvas::SpellingChannel channel = canvas::spelling_channel(nullptr);
  state->spelling = channel.handle;
  state->settings.hide_spelling = true;
  apply_spelling_setting(*state);
  EXPECT_FALSE(state->canvas->spelling.has_value());
  state->settings.hide_spelling = false;
  apply_spelling_setting(*state);
  ASSERT_TRUE(state->canvas->spelling.has_value());
  EXPECT_EQ(state->canvas->spelling->state, channel.handle.state);
  state->spelling.reset();  // no service: nothing to lend
  apply_spelling_setting(*state);
  EXPECT_FALSE(state->canvas->spelling.has_value());
}

}  // namespace helpers_test
}  // namespace

namespace helpers_test_trace {

TEST(Helpers, ActionTraceLinesQuoteWhatWouldSplitThem) {
  struct Case {
    std::vector<quillmere::TraceField> fields;
    std::string line;
  };
  const Case cases[] = {
      {{}, "Action print\n"},
      {{{"range", "0"}, {"title", "Plans"}}, "Action print range=0 title=Plans\n"},
      {{{"title", ""}}, "Action print title=\"\"\n"},
      {{{"title", "Two words"}}, "Action print title=\"Two words\"\n"},
      {{{"path", "a\"b\\c"}}, "Action print path=\"a\\\"b\\\\c\"\n"},
      {{{"name", "tab\there\n"}}, "Action print name=\"tab\\x09here\\x0A\"\n"},
      {{{"name", "Café"}}, "Action print name=Café\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(quillmere::action_trace_line("print", c.fields), c.line);
}

}  // namespace helpers_test_trace
