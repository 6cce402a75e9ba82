// Note tags as records: the tag the user can apply (`NoteTag`), the built-in list the application offers
// when its settings hold none, the stored tag definition made from a tag when it is applied, and the
// shapes that are check boxes. What is drawn or described of a laid-out tag is the editor's
// (canvas/editor/note_tags.hpp).
//
// Colours are COLORREF values, red in the lowest byte (0x00FFFF is yellow). Shape codes are the stored
// note-tag shapes: 1 to 143 are icons, 0 is none.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "onestore/onestore.hpp"

namespace canvas {

// A note tag the user can apply. The settings file writes it as "label", "shape", "color", "highlight"
// and "art", in this order, "art" left out when absent.
struct NoteTag {
  std::string label;
  std::uint16_t shape = 0;  // 0: no icon
  std::optional<std::uint32_t> color;      // COLORREF
  std::optional<std::uint32_t> highlight;  // COLORREF
  std::optional<std::string> art;          // custom art by name
  friend bool operator==(const NoteTag&, const NoteTag&) = default;
};
// A row of the built-in tag table.
struct NoteTagRow {
  std::string_view label;
  std::uint16_t shape = 0;
  std::optional<std::uint32_t> highlight;
};
// One tag per row, in row order; a highlighted tag's text is black, no tag has art.
std::vector<NoteTag> default_note_tag_records(std::span<const NoteTagRow> rows);

// The 29 built-in rows, "To Do" first and "Client request" last.
std::span<const NoteTagRow> built_in_note_tag_rows();
// A fresh list of the built-in tags. The application saves no tag list equal to it.
std::vector<NoteTag> default_note_tags();

// The stored definition of a tag applied with an action type (the formatting command's): every format
// field unset, the label, shape and colours as the tag has them.
onestore::Definition tag_definition_for(const NoteTag& tag, std::uint16_t action_type);
NoteTag note_tag_without_art(const NoteTag& tag);

// The shapes that are check boxes: a completed tag shows them ticked, an unfinished one reads as
// incomplete, and a click on one toggles it. 1 to 12, 28, 30, 32, 48, 50, 52, 69, 71, 73 and 89 to 99.
bool is_checkbox_shape(std::uint16_t shape);

}  // namespace canvas
