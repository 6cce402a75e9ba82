// The tag editor: the child popup "tag" of the customize-tags dialog, where one tag gets its display
// name, symbol, font colour, highlight and, in place of the symbol, a picture of its own. It is declared
// every frame while the dialog's editor state is open.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "quillmere/app/state/dialogs_state.hpp"
#include "quillmere/app/views/dialogs/tag_pickers.hpp"
#include "ui/ui.hpp"

namespace quillmere {

ui::Id tag_editor_popup_id(ui::Id dialog);
ui::Id tag_editor_name_id(ui::Id dialog);
// The editor's drop-down popups: "symbol", "color", "highlight" and "fallback".
ui::Id tag_editor_picker_id(ui::Id dialog, std::string_view key);

// A choice of the editor's symbol picker applied to its tag: a symbol replaces any picture, a built-in
// picture brings its fallback symbol. True for "Custom Image…", which the caller carries out.
bool apply_symbol_choice(canvas::NoteTag& tag, const SymbolChoice& choice);
// A choice of the "In other apps" picker: a symbol other than none becomes the shape.
void apply_fallback_choice(canvas::NoteTag& tag, const SymbolChoice& choice);

enum class TagEditorStep : std::uint8_t { Closed, Open, Confirmed, Cancelled };
struct TagEditorAnswer {
  TagEditorStep step = TagEditorStep::Closed;
  canvas::NoteTag tag;  // when confirmed
  bool repaint = false;
  bool custom_image = false;  // "Custom Image…" was chosen
};

// Opens the popup above the dialog when it is not open and focuses the name field.
void open_tag_editor(ui::UiContext& ui, ui::Id dialog);
// One frame of the editor over its state; nothing while the state is not open. OK (or Enter in the name
// field) with a blank name keeps it open.
TagEditorAnswer tag_editor(ui::UiContext& ui, ui::Id dialog, TagEditorState& editor);

// The tag's name as the list and the preview show it: in its font colour on its highlight; with `fill`
// and no highlight it takes the rest of the row, cut with an ellipsis.
void tag_label_sample(ui::UiContext& ui, std::string_view key, std::string_view text, const canvas::NoteTag& tag,
                      bool fill);

}  // namespace quillmere
