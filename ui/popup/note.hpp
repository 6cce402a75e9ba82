// A note: a small panel with a bold title and a line of text, opened below a rectangle the caller
// names (a tag on the page, say) for as long as the caller asks for it each frame. It takes no input
// and no focus, so the pointer can stay on what it explains.
#pragma once

#include <string_view>

#include "ui/lib/context.hpp"

namespace ui {

// The note's node is keyed "note" under the root; the anchor is in window points.
void ui_note(UiContext& ctx, Rect anchor, std::string_view title, std::string_view text);

}  // namespace ui
