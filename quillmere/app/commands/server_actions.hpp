// The recent servers' rows, from the navigation menu and the start page: a server connected to again or
// forgotten.
#pragma once

#include <cstddef>

namespace quillmere {

struct AppState;

// A recent server's row used: forgotten (and the settings saved), or connected to without opening
// anything by itself.
void saved_server_action(AppState& state, std::size_t index, bool forget);

}  // namespace quillmere
