// The options dialog opened: its working copy made from the settings, the key map and the update
// checker in effect now.
#pragma once

#include "quillmere/app/state/app_state.hpp"
#include "quillmere/app/state/options_state.hpp"

namespace quillmere {

// The working copy of what is in effect now.
OptionsEdit options_edit_from(const AppState& state);
// Fills the working copy, opens the popup and focuses the search field.
void open_options(AppState& state);

}  // namespace quillmere
