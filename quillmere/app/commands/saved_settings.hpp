// The settings as the running application holds them. The record in the application state mirrors
// the file; the values the window keeps elsewhere (the window's flags, the pen and grid choices, the
// update checks, the recent places, the open notebook) are gathered into it when it is saved, and put
// back where they live when the window is made, so a save never writes a value the window lost.
#pragma once

#include "quillmere/start/settings.hpp"

namespace quillmere {

struct AppState;

// The record `save_settings` writes: the settings mirror with every remembered value taken from where
// the application keeps it.
[[nodiscard]] Settings gathered_settings(const AppState& state);

// The values of the settings that live outside the mirror, put where the window keeps them (at start).
void apply_saved_settings(AppState& state);

}  // namespace quillmere
