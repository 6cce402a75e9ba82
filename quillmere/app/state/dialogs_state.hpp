// The records of the main window's dialogs (notebook properties, customize tags, unpack, new iCloud
// notebook), held in the application state while each dialog is open, what a confirmed properties
// dialog asks the frame to do after it, and the customize-tags dialog's opener.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "canvas/canvas.hpp"
#include "quillmere/app/state/named_colour.hpp"
#include "quillmere/app/state/new_notebook_state.hpp"
#include "quillmere/app/state/options_state.hpp"
#include "quillmere/app/state/palette_state.hpp"
#include "quillmere/app/state/print_state.hpp"
#include "quillmere/app/state/save_as_state.hpp"
#include "quillmere/app/state/unpack_state.hpp"

namespace quillmere {

// A notebook colour of the menus (the values as the notebook files keep them, 0xBBGGRR).
using NotebookColour = NamedColour;
// The sixteen notebook colours in the menus' order.
inline constexpr std::array<NotebookColour, 16> kNotebookColours{{
    {"Blue", 0xE4A88A},      {"Yellow", 0x69D8FF},      {"Green", 0x97C9B7}, {"Red", 0x9795EE},
    {"Purple", 0xDE9EB4},    {"Cyan", 0xAEBA91},        {"Orange", 0x78B0F6}, {"Magenta", 0xBBA4D5},
    {"Blue Mist", 0xD2BB9B}, {"Purple Mist", 0xB79CAB}, {"Tan", 0x99D1E8},   {"Lemon", 0x6FF9F5},
    {"Apple", 0x92E7AD},     {"Teal", 0xCABC4D},        {"Red Chalk", 0x7575BA}, {"Silver", 0xAA9595},
}};

// What the properties dialog shows of the open notebook, read when it opens.
struct NotebookSummary {
  std::string path;      // the notebook folder, or its server location
  std::string location;  // shown under "Location:"
  std::string name;      // its display name
  std::optional<std::uint32_t> colour;  // 0xBBGGRR
};

struct NotebookPropertiesState {
  std::string name;  // being edited
  bool colour_chosen = false;
  std::uint32_t colour = 0;  // 0xBBGGRR, when chosen
  NotebookSummary notebook;
};

// A confirmed properties dialog: the trimmed name and the colour when one was chosen.
struct NotebookPropertiesChange {
  NotebookSummary notebook;
  std::string name;
  std::optional<std::uint32_t> colour;
};

// The shape a tag gets with a picture when it has none yet: "Blue Circle".
inline constexpr std::uint16_t kPictureFallbackShape = 36;

// The tag editor's state inside the customize-tags dialog.
enum class TagEditorMode : std::uint8_t { None, New, Modify };
struct TagEditorState {
  TagEditorMode mode = TagEditorMode::None;
  std::size_t index = 0;  // the tag modified
  canvas::NoteTag tag;    // being edited
};

struct CustomizeTagsState {
  std::vector<canvas::NoteTag> working;
  std::optional<std::size_t> selected;
  TagEditorState editor;
};

struct AppState;

// Replaces the dialog's record with a copy of the user's tags, the first selected when there is any,
// nothing being edited; opens the popup.
void open_customize_tags_dialog(AppState& state);

// The dialogs' records in the application state; each absent while its dialog is closed.
struct DialogStates {
  std::optional<NotebookPropertiesState> notebook_properties;
  std::optional<CustomizeTagsState> customize_tags;
  PaletteState palette;  // kept while closed too: the recent places
  std::optional<UnpackDialogState> unpack;
  std::optional<NewICloudNotebookState> new_icloud_notebook;
  std::optional<OptionsEdit> options;
  PrintDialogs print;  // the print dialog's record and the choices it last confirmed
  std::optional<SaveAsDialogState> save_as;
};

// The shown page brought to the theme now in force (after the Theme dialog's Apply or No Theme).
struct RestyleShownPage {};

// What the dialogs queue for after the frame.
// A picture file chosen for the tag being edited, checked and kept in the tag-art folder.
struct ImportTagPicture {};
using DialogAction = std::variant<NotebookPropertiesChange, ImportTagPicture, RestyleShownPage>;

}  // namespace quillmere
