// The accent the window's frame takes its colours from: the colour of the section shown.
#pragma once

#include "quillmere/app/state/app_state.hpp"
#include "ui/ui.hpp"

namespace quillmere {

// The accent the frame's colours are built from: the current section's colour, else sRGB (138, 168, 228).
ui::Rgba frame_accent(const AppState& state);

}  // namespace quillmere
