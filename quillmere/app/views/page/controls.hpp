// The page area's small shared pieces: the cards floating over the page and the field keys; its buttons
// and check boxes are the shell's.
#pragma once

#include <optional>

#include "ui/ui.hpp"

namespace quillmere {

// A card over the page: a column on the popup background with its shadow, 8 points in from its edges and
// 6 between its rows, clickable so that presses on it stay off the page. The caller sizes and places it.
ui::NodeStyle card_style(const ui::UiTheme& theme);

// Takes Enter and Escape out of the text field's queued keys, so that neither reaches the field or
// anything else; the first of them that was pressed, if any.
std::optional<draw::NamedKey> take_field_end(ui::UiContext& ui, ui::Id field);

}  // namespace quillmere
