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

#include "quillmere/app/dialogs/dialogs_state.hpp"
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

// Why a picture file was not taken, as the message dialog shows it.
struct TagPictureFault {
  std::string title;
  std::string text;
  friend bool operator==(const TagPictureFault&, const TagPictureFault&) = default;
};
// The most bytes of a picture file read: past it the file is refused without being read.
inline constexpr std::uintmax_t kTagPictureFileLimit = 64u << 20;
// The picture file's bytes prepared (an SVG as it is, any other picture as a PNG of at most 128 pixels
// a side), refused past 1 MiB, and kept in `folder` under its digest and extension; the folder is
// made when missing. A file of that name counts as kept: its name is its content. The file appears
// whole or not at all. Answers the name.
[[nodiscard]] std::expected<std::string, TagPictureFault> store_tag_picture(
    const std::optional<std::filesystem::path>& folder, std::span<const std::uint8_t> file);
// The same for a file on disk, read whole.
[[nodiscard]] std::expected<std::string, TagPictureFault> store_tag_picture_file(
    const std::optional<std::filesystem::path>& folder, const std::filesystem::path& file);
// The stored picture made the edited tag's own: its art, and "Blue Circle" as its symbol when it had
// none.
void take_tag_picture(TagEditorState& editor, std::string name);
// The command step's "Custom Image…": a PNG or SVG file chosen, stored and taken, or the reason shown
// in a message dialog (the tag keeping its picture). Nothing unless the dialog and the editor are open.
[[nodiscard]] std::expected<void, std::string> import_tag_picture(AppState& state);

}  // namespace quillmere
