// The page area's small input rules; its buttons and check boxes are the shell's.
#pragma once

#include <optional>

#include "ui/ui.hpp"

namespace quillmere {

// Takes Enter and Escape out of the text field's queued keys, so that neither reaches the field or
// anything else; the first of them that was pressed, if any.
std::optional<draw::NamedKey> take_field_end(ui::UiContext& ui, ui::Id field);

}  // namespace quillmere
