// The ribbon's drop-down button: a face and, below it, a menu of entries. The ribbon uses it for the
// drop-downs of its full groups and for the one menu button of each folded group. Entries and faces
// come from the ribbon; this module fixes how they are shown and answered.
//
// Identities: the face is keyed by the given key under the current parent, its menu "popup" under the
// face. A popup entry opens the popup keyed ("popup", key) at the root, the one its full control opens,
// as a sub-menu; the ribbon declares that popup's content.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "canvas/canvas.hpp"
#include "quillmere/app/views/menus/command_controls.hpp"
#include "quillmere/app/state/ids.hpp"

namespace quillmere {

namespace dropdown_face {
struct CommandFace {
  Command command;
};
struct TagFace {
  std::uint64_t index = 0;
  canvas::NoteTag tag;
};
// A label and an icon; never shown checked.
struct Labelled {
  std::string_view label;
  std::string_view icon;
};
// The same, shown checked while any entry's command is checked.
struct LabelledWithState {
  std::string_view label;
  std::string_view icon;
};
// A plain menu icon button.
struct Menu {
  std::string_view label;
};
}  // namespace dropdown_face
using DropdownFace = std::variant<dropdown_face::CommandFace, dropdown_face::TagFace, dropdown_face::Labelled,
                                  dropdown_face::LabelledWithState, dropdown_face::Menu>;

namespace menu_entry {
struct CommandEntry {
  Command command;
  std::string_view label{};  // empty: the command table's label
};
// Opens the popup ("popup", key) as a sub-menu; chooses nothing itself.
struct PopupEntry {
  Command command;
  std::string_view key;
};
// Stands for the note tag command of its index.
struct TagEntry {
  canvas::NoteTag tag;
  std::uint64_t index = 0;
};
struct Separator {};
}  // namespace menu_entry
using MenuEntry =
    std::variant<menu_entry::CommandEntry, menu_entry::PopupEntry, menu_entry::TagEntry, menu_entry::Separator>;

// The command an entry stands for; none for a separator.
std::optional<Command> entry_command(const MenuEntry& entry);

// A ribbon group's commands as menu entries, in order; absent ones and Screen Clipping, which the
// ribbon never offers, are left out.
std::vector<MenuEntry> command_menu_items(std::span<const std::optional<Command>> commands);

// A note tag as a menu row: its label, the command Tag(n) with its shortcut, its icon in the tag's own
// colours (never tinted), and disabled while the command is. Tag n of a list is `tags[n]`.
struct TagMenuItem {
  std::string label;
  Command command;
  std::string shortcut;
  IconLayers icon;
  std::optional<ui::Rgba> text_colour;  // the tag's font colour
  std::optional<ui::Rgba> chip_colour;  // its highlight
  bool disabled = false;
};
[[nodiscard]] TagMenuItem tag_menu_item(const canvas::NoteTag& tag, std::uint64_t index, const CommandStateOf& states);
[[nodiscard]] std::vector<TagMenuItem> tag_menu_items(std::span<const canvas::NoteTag> tags,
                                                      const CommandStateOf& states);

// One shortcut text per entry, in order: a command's chords, a note tag's, nothing for the rest (a
// sub-menu's row shows its mark there instead).
std::vector<std::string> menu_item_shortcuts(std::span<const MenuEntry> entries);

// A list is live when an entry that stands for a command is enabled.
bool entries_live(std::span<const MenuEntry> entries, const CommandStateOf& states);

// The rows of a menu, one per entry that is not a separator, with the texts they borrow. A separator
// marks the row after it (however many separators stand in a row). A popup entry whose command also
// stands in the list as a command entry shows its label followed by " Options", so the two rows differ.
struct DropdownRows {
  std::vector<std::string> labels;
  std::vector<std::string> shortcuts;
  std::vector<ui::MenuItem> items;
  std::vector<std::size_t> entry_of_row;
  // The colour samples of tag rows are kept here so the rows can borrow them.
  std::vector<IconLayers> icons;
};
DropdownRows dropdown_rows(std::span<const MenuEntry> entries, const CommandStateOf& states);

// Declares the face and, while it is open, the menu. Answers the command chosen this frame: the face's
// own when its main part was clicked, else the menu's, else none.
std::optional<Command> dropdown_button(ui::UiContext& ctx, std::string_view key, const DropdownFace& face,
                                       std::span<const MenuEntry> entries, const CommandStateOf& states);

}  // namespace quillmere
