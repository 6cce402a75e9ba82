#include "draw/edit/motion.hpp"

namespace draw {

namespace {

using namespace edit_action;

// The table of editing keys without Alt: the first column without Control, the second with it.
struct KeyRow {
  NamedKey key;
  std::optional<EditAction> plain;
  std::optional<EditAction> with_control;
};

const KeyRow kKeyRows[] = {
    {NamedKey::Backspace, DeleteCharacter{DeleteDirection::Backward}, DeleteTo{Motion::WordLeft}},
    {NamedKey::Delete, DeleteCharacter{DeleteDirection::Forward}, DeleteTo{Motion::WordRight}},
    {NamedKey::ArrowLeft, Move{Motion::Left}, Move{Motion::WordLeft}},
    {NamedKey::ArrowRight, Move{Motion::Right}, Move{Motion::WordRight}},
    {NamedKey::ArrowUp, Move{Motion::Up}, Move{Motion::ParagraphUp}},
    {NamedKey::ArrowDown, Move{Motion::Down}, Move{Motion::ParagraphDown}},
    {NamedKey::Home, Move{Motion::LineStart}, Move{Motion::DocumentStart}},
    {NamedKey::End, Move{Motion::LineEnd}, Move{Motion::DocumentEnd}},
    {NamedKey::PageUp, MovePage{VerticalDirection::Up}, std::nullopt},
    {NamedKey::PageDown, MovePage{VerticalDirection::Down}, std::nullopt},
};

}  // namespace

std::optional<EditAction> key_to_motion(const UiKey& key, EditModifiers modifiers) {
  const NamedKey* named = std::get_if<NamedKey>(&key);
  if (!named) return std::nullopt;
  if (modifiers.alt()) {
    if (!modifiers.shift() || modifiers.control()) return std::nullopt;
    if (*named == NamedKey::ArrowUp) return MoveParagraphs{VerticalDirection::Up};
    if (*named == NamedKey::ArrowDown) return MoveParagraphs{VerticalDirection::Down};
    return std::nullopt;
  }
  for (const KeyRow& row : kKeyRows) {
    if (row.key == *named) return modifiers.control() ? row.with_control : row.plain;
  }
  return std::nullopt;
}

}  // namespace draw
