// The commands: every action the user can start from the ribbon, a menu, the command palette or a key
// chord is one `Command`, and the command table gives each its label and default chords.
//
// `command_text` is the key under which the settings file stores a command's chords, so it is a stored
// form: the variant's name, then the payload in parentheses ("Toggle(Bold)", "Transport(Skip(-10))").
//
// The table has 113 rows in a fixed order: the order rows are searched and listed in. Every command the
// program makes has a row, except note tag commands, whose chords are Ctrl+1 to Ctrl+9 (`tag_shortcut`).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "canvas/canvas.hpp"
#include "quillmere/app/state/chord.hpp"
#include "quillmere/app/state/command_id.hpp"

namespace quillmere {

// "Settings", "Toggle(Bold)", "Align(Center)", "Style(3)", "Tag(0)", "Transport(Skip(-10))".
std::string command_text(const Command& command);

// At most two default chords; the table needs no more.
struct DefaultChords {
  std::array<Chord, 2> list{};
  std::uint8_t count = 0;
};

struct CommandRow {
  Command command;
  std::string_view label;  // "…" where a dialog follows
  DefaultChords defaults;
  std::span<const Chord> default_chords() const { return {defaults.list.data(), defaults.count}; }
};

inline constexpr std::size_t kCommandRowCount = 113;
std::span<const CommandRow, kCommandRowCount> command_table();

// The first row of the command, in table order. A command without a row (a note tag command, which
// callers never pass) ends the program: "Every command has a row".
const CommandRow& command_row(const Command& command);
// The row's position in the table, or none (a note tag command).
std::optional<std::size_t> command_row_index(const Command& command);
std::string_view command_label(const Command& command);
// A command label as a face or tooltip shows it: without its trailing "…".
std::string face_label(std::string_view label);

// The held modifiers of a key press, the page canvas's own: on Linux Ctrl sets both `control` and
// `command`, and only `command` counts as the chord's primary modifier.
using KeyModifiers = canvas::Modifiers;
// The toolkit's modifier bits as held modifiers; the logo key is ignored.
KeyModifiers held_modifiers(std::uint32_t bits);
// A named key, or the text the key produced.
using KeyPress = std::variant<ChordKey, std::string_view>;

// The chord of a key press: none for text that is not exactly one character. A capital letter becomes
// its lower-case letter; a shifted symbol of the US keyboard becomes the key that carries it, with Shift.
std::optional<Chord> chord_from_key(const KeyPress& key, KeyModifiers modifiers);

// The text shown beside a command in menus, tooltips and the palette: its first effective chord
// ("Ctrl+Shift+P"), or empty. A note tag command shows its tag shortcut.
std::string shortcut_label(const Command& command);

// Ctrl+1 to Ctrl+9 for the note tags 0 to 8, unless a row's effective chords already hold that chord.
std::optional<Chord> tag_shortcut(std::uint64_t index);

// The command the chord runs with the process's key map (`command_for_chord` of key_map.hpp): a row's,
// the first in table order, else a note tag's Ctrl+digit, else none.
std::optional<Command> command_for_chord(const Chord& chord);

}  // namespace quillmere
