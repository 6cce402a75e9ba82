// The tag editor: the child popup "tag" of the customize-tags dialog, where one tag gets its name,
// symbol and colour. It is declared every frame while the dialog's editor state is open.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "quillmere/app/dialogs/dialogs_state.hpp"
#include "ui/ui.hpp"

namespace quillmere {

ui::Id tag_editor_popup_id(ui::Id dialog);
ui::Id tag_editor_name_id(ui::Id dialog);

// The symbols the editor offers: no symbol, then each symbol of the built-in tags once, in their order.
std::span<const std::uint16_t> offered_tag_shapes();
// The highlight colours it offers (COLORREF); "none" first.
std::span<const std::optional<std::uint32_t>> offered_tag_highlights();

enum class TagEditorStep : std::uint8_t { Closed, Open, Confirmed, Cancelled };
struct TagEditorAnswer {
  TagEditorStep step = TagEditorStep::Closed;
  canvas::NoteTag tag;  // when confirmed
  bool repaint = false;
};

// Opens the popup above the dialog when it is not open and focuses the name field.
void open_tag_editor(ui::UiContext& ui, ui::Id dialog);
// One frame of the editor over its state; nothing while the state is not open. OK (or Enter in the name
// field) with a blank name keeps it open.
TagEditorAnswer tag_editor(ui::UiContext& ui, ui::Id dialog, TagEditorState& editor);

}  // namespace quillmere
