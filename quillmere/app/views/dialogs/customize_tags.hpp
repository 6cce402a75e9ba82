// The "customize-tags" dialog: the note tags of the settings reordered, removed, added and changed on a
// working copy, written back to the settings on OK. One tag is added or changed in the tag editor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "quillmere/app/commands/tag_pictures.hpp"
#include "quillmere/app/state/dialogs_state.hpp"
#include "quillmere/app/state/ids.hpp"
#include "ui/ui.hpp"

namespace quillmere {

struct AppState;

// The most tags the list holds.
inline constexpr std::size_t kTagLimit = 100;

// What the dialog's buttons may do now.
struct TagButtons {
  bool up = false;
  bool down = false;
  bool remove = false;
  bool add = false;
  bool modify = false;
};
TagButtons tag_buttons(const CustomizeTagsState& record);

// A row's label: the tag's name, and " (Ctrl+N)" for a tag with a default shortcut.
std::string tag_row_label(const canvas::NoteTag& tag, std::size_t index);

// The selected tag swapped with its neighbour, the selection moving with it; nothing at the end.
void move_selected_tag(CustomizeTagsState& record, bool up);
// The selected tag removed; the selection stays in place, falls back to the new last tag, or is gone
// with the last tag.
void remove_selected_tag(CustomizeTagsState& record);
// The editor opened on a new "Undefined" tag, or on a copy of the selected one.
void start_new_tag(CustomizeTagsState& record);
void start_modifying_tag(CustomizeTagsState& record);
// A confirmed editor's tag put in place: over the tag modified, or at the top of the list, selected.
void put_edited_tag(CustomizeTagsState& record, canvas::NoteTag tag);

// Whether OK has anything to write: a different count or a tag that differs.
bool tags_changed(const CustomizeTagsState& record, std::span<const canvas::NoteTag> saved);

// One frame of the dialog and its tag editor.
void customize_tags_dialog(AppState& state);

}  // namespace quillmere
