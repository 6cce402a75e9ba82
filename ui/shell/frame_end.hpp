// The frame end: what turns a declared frame into everything the application reads before it draws.
//
// In order: the layout pass; the laid-out rectangles and content heights into the per-`Id` states;
// forgetting states, cached texts, list memories and popups that were not seen; the tooltip decision;
// painting the base layer, then each floating child of the root as a layer of its own with its opening
// motion, then the fading remains of layers that closed, then the tooltip; and last the hit list's
// pointer floor, the input targets that vanished and the focus order. The previous frame's display
// list is set aside meanwhile (closing layers copy their commands from it) and dropped at the end.
#pragma once

#include "ui/lib/context.hpp"

namespace ui {

void ui_end_frame(UiContext& ctx);

}  // namespace ui
