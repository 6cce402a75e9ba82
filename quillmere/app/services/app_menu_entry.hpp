// The program's entry in the desktop's application menu: where it goes, and putting it in or taking it
// out from the Options dialog or the start page.
#pragma once

#include "quillmere/desktop/app_menu.hpp"

namespace quillmere {

struct AppState;

// The app-menu entry installed, or uninstalled after asking; each reports in a message.
void toggle_desktop_entry(AppState& state);

// Where the app-menu entry goes, from this process's environment.
[[nodiscard]] AppMenuPlaces app_menu_places();

}  // namespace quillmere
