// The interface theme and the window's appearance: a dark or light toolkit theme, the page colours
// that go with it, and the colour-scheme setting ("system", "light", "dark") applied to both.
#pragma once

#include <optional>
#include <string_view>

#include "quillmere/app/state/app_state.hpp"

namespace quillmere {

// The toolkit theme for the mode. Pages kept light in a dark theme take the light page colours.
ui::UiTheme make_ui_theme(bool dark, bool light_pages);

// "system" asks the desktop, "light" and "dark" decide.
bool scheme_is_dark(ColorScheme scheme);

// Rebuilds the theme for the mode, with the desktop's title-bar colours for it (the theme's third
// background tone without them).
void apply_theme(AppState& state, bool dark);
// Sets the window's theme from the setting, decides dark, then applies the theme.
void apply_color_scheme(AppState& state);

}  // namespace quillmere
