// The plain clickable text buttons of the page area's cards (the template offer, the transport card):
// a rounded node with a label, lit under the pointer. The ribbon's and dialogs' richer controls are
// the shell's.
#pragma once

#include <optional>
#include <string_view>

#include "ui/ui.hpp"

namespace quillmere {

struct TextButtonLook {
  ui::Rgba fill{0, 0, 0, 0};
  ui::Rgba hover{0, 0, 0, 0};
  std::optional<ui::Rgba> text;  // absent: the theme's text colour
  float height = 24;
  std::optional<float> width;  // absent: the label's width
  std::optional<std::string_view> access_label;  // absent: the label
};

// Declares the button under the current parent; true when it was clicked this frame.
bool text_button(ui::UiContext& ui, ui::Id id, std::string_view label, const TextButtonLook& look);

// The look of a button over a card of the theme: transparent, lit with the theme's first tone.
TextButtonLook card_button_look(const ui::UiTheme& theme);

}  // namespace quillmere

namespace quillmere {

// Takes Enter and Escape out of the text field's queued keys, so that neither reaches the field or
// anything else; the first of them that was pressed, if any.
std::optional<draw::NamedKey> take_field_end(ui::UiContext& ui, ui::Id field);

}  // namespace quillmere
