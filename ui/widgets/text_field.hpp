// The single-line text field: search boxes, names in dialogs, the query of a filter list and, masked,
// passwords. The caller owns the string; the field edits it in place while it is declared, so the
// caller sees the edit when the call returns. The selection, the drag origin and a pending request to
// select everything live in the `edit` part of the `Id`'s state.
//
// The field has no clipboard, no undo and no horizontal scrolling. The input method's composition is
// shown in place of the selection, underlined, until the input method commits it (then it replaces the
// selection) or withdraws it; it is never part of the caller's text, and it is dropped when the field
// loses the focus. A masked field shows none. Keys follow the editing rules (`draw::key_to_motion`): arrows by
// cluster, Control+arrows by word, Home and End to the line's ends, Up and Down to the text's ends,
// Backspace and Delete by cluster or, with Control, by word, Control+A everything; any other key's
// text replaces the selection unless it holds a control character.
//
// Masked, the field shows one "•" per character of the text; every offset it keeps is one of the
// shown text, the accessibility tree gets the bullets only, and every buffer the secret leaves behind
// while being edited is overwritten with zeros before it is released.
#pragma once

#include <string>
#include <string_view>

#include "ui/lib/context.hpp"

namespace ui {

UiResponse ui_text_field(UiContext& ctx, Id id, std::string& text, std::string_view placeholder,
                         const NodeStyle& style, bool masked = false);
inline UiResponse ui_password_field(UiContext& ctx, Id id, std::string& text, std::string_view placeholder,
                                    const NodeStyle& style) {
  return ui_text_field(ctx, id, text, placeholder, style, true);
}

// The caret's blink phase (0..1) for the field `id`: the blink restarts solid when `restart` is set or
// the field did not ask in the previous frame; a repaint is requested for the phase's next change.
float ui_caret_phase(UiContext& ctx, Id id, bool restart);

// Overwrites the whole buffer of a string (its capacity, not only its size) with zeros and empties
// it; for callers letting go of a password.
void ui_wipe_secret(std::string& secret);

// Replaces `count` bytes at `at` of a secret so that no buffer holding part of it is released
// unwiped: the edit is made in place when it fits, else in a fresh buffer after which the old one is
// wiped.
void replace_secret(std::string& secret, std::size_t at, std::size_t count, std::string_view with);

}  // namespace ui
