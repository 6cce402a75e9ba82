// The editing keys: which navigation or deletion key, with which modifiers, does what to a caret. The
// toolkit's text field and the page canvas both ask `key_to_motion`, so the two edit text the same way,
// and the application's key handling asks it whether a chord is an editing key at all. The answer is
// a description; moving carets and changing text are the callers' work. Shift never changes the
// answer: callers extend their selection themselves while it is held.
#pragma once

#include <cstdint>
#include <optional>
#include <variant>

#include "draw/model/ui_key.hpp"

namespace draw {

// A word of four flag bytes, each 0 or 1: byte 0 Shift, byte 1 Control, byte 2 Alt, byte 3 the primary
// shortcut modifier (Control here: `edit_modifiers` sets bytes 1 and 3 together). Only the lowest bit of
// bytes 0 to 2 is read.
struct EditModifiers {
  std::uint32_t bits = 0;

  bool shift() const { return (bits & 0x1u) != 0; }
  bool control() const { return (bits & 0x100u) != 0; }
  bool alt() const { return (bits & 0x1'0000u) != 0; }
  friend bool operator==(const EditModifiers&, const EditModifiers&) = default;
};

inline EditModifiers edit_modifiers(bool shift, bool control, bool alt) {
  return {(shift ? 0x1u : 0u) | (control ? 0x0100'0100u : 0u) | (alt ? 0x1'0000u : 0u)};
}

// In code order. What each one does is the caller's: the single-line field goes to the start of its
// text on Up, ParagraphUp and DocumentStart and to the end on Down, ParagraphDown and DocumentEnd.
enum class Motion : std::uint8_t {
  Left,
  Right,
  Up,
  Down,
  WordLeft,
  WordRight,
  LineStart,
  LineEnd,
  ParagraphUp,
  ParagraphDown,
  DocumentStart,
  DocumentEnd,
};

enum class DeleteDirection : std::uint8_t { Backward, Forward };
enum class VerticalDirection : std::uint8_t { Up, Down };

namespace edit_action {
struct Move {
  Motion motion;
  friend bool operator==(const Move&, const Move&) = default;
};
// One character towards the start (Backward) or the end.
struct DeleteCharacter {
  DeleteDirection direction;
  friend bool operator==(const DeleteCharacter&, const DeleteCharacter&) = default;
};
// From the caret to where the motion would move it.
struct DeleteTo {
  Motion motion;
  friend bool operator==(const DeleteTo&, const DeleteTo&) = default;
};
// The caret by one visible page.
struct MovePage {
  VerticalDirection direction;
  friend bool operator==(const MovePage&, const MovePage&) = default;
};
// The selected paragraphs past their neighbour.
struct MoveParagraphs {
  VerticalDirection direction;
  friend bool operator==(const MoveParagraphs&, const MoveParagraphs&) = default;
};
}  // namespace edit_action

using EditAction = std::variant<edit_action::Move, edit_action::DeleteCharacter, edit_action::DeleteTo,
                                edit_action::MovePage, edit_action::MoveParagraphs>;

// The editing action of a key, or nothing for character keys and every key that is not an editing key
// with these modifiers. With Alt held only Alt+Shift ArrowUp/ArrowDown (without Control) answer.
std::optional<EditAction> key_to_motion(const UiKey& key, EditModifiers modifiers);

}  // namespace draw
