// The shortcut editor: the Options dialog's "Shortcuts" row. It lists every command of the table with
// its chords and lets the user add, replace, remove and reset them, in a working copy of the key map
// that reaches the live map only when the dialog is confirmed. While a chip waits for its chord, the
// window's key handling hands every key press to `capture_key` before any shortcut runs.
//
// A capture goes Idle → Add or Replace (a click on the "+" chip or on a chord chip) and back to Idle
// when a free chord is applied, the command's own chord is typed, or on Escape, "Cancel", "Remove",
// "Reset" and "Reset All". A refused chord (one that types text, or moves through text) keeps waiting
// and says why; a chord another command holds waits for "Swap", "Replace" or "Cancel".
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "draw/model/ui_key.hpp"
#include "quillmere/app/state/chord.hpp"
#include "quillmere/app/commands/command.hpp"
#include "quillmere/app/commands/key_map.hpp"
#include "quillmere/app/state/options_state.hpp"
#include "ui/ui.hpp"

namespace quillmere {

// The group a command is listed under: "File" from New Notebook, "Edit" from Undo, "View" from Go To,
// "Insert" from Table, "Draw" from Select & Type, "Format" from Bold, "Tags" from Customize Tags, "Help"
// from Help on; empty for Settings, the first row, and for a command without a row.
std::string_view command_group_name(const Command& command);
// A command as the editor names it: the table's label without its trailing "…", "Tag 1" for tag 0.
std::string shortcut_title(const Command& command);

// The words of a filter text, split at white space.
std::vector<std::string> filter_words(std::string_view text);
// Every word names, at a word start, the command's label, its group or the display text of one of its
// chords; no words match everything.
bool command_matches_filter(std::span<const std::string> words, const Command& command, std::span<const Chord> chords);
// Whether any listed command matches, with the chords of the process's key map: the Options search
// shows the Shortcuts row when one does.
bool any_command_matches_filter(std::span<const std::string> words);
// The table rows the editor lists, by index: every row but Screen Clipping, narrowed to those matching
// the words when any does.
std::vector<std::size_t> shown_shortcut_rows(const KeyMap& working, std::span<const std::string> words);

// The status line under the edited command, by the capture's result.
std::string shortcut_status_text(const ShortcutCapture& capture);

// A command's chords after one of them was edited: every chord equal to `from` becomes `to` when one
// is given and replacing is allowed, and goes otherwise; empty chords (no key) go too. Order is kept.
std::vector<Chord> replace_chord(std::span<const Chord> chords, const Chord& from, const std::optional<Chord>& to,
                                 bool allowed);

// Takes a key press while a capture lasts (true: consumed, which is exactly while one lasts). Escape
// ends it; a modifier alone, another named key or a key that makes no chord is ignored.
bool capture_key(ShortcutCapture& capture, const draw::UiKey& key, std::uint32_t modifiers);
// Puts the chord at the replaced place (Replace) or at the end (Add) of the edited command's chords and
// ends the capture; a list equal to the defaults leaves no entry.
void apply_captured_chord(ShortcutCapture& capture, const Chord& chord);
// Frees the chord from the other command (a tag is left alone: it loses its Ctrl+digit by itself), giving
// it the replaced chord instead when swapping, then applies it.
void resolve_shortcut_conflict(ShortcutCapture& capture, const Chord& chord, const Command& other, bool swap);

// Declares the editor under the current parent for this frame.
void shortcut_editor(ShortcutCapture& capture, ui::UiContext& ui, std::span<const std::string> words);

}  // namespace quillmere
