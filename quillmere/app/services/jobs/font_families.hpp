// The font families the font lists offer: the ribbon's Font box, the default font of the Options dialog
// and the theme dialog all read the one list the state holds (`AppState::font_families`). Listing the
// installed families asks fontconfig to read its whole configuration, which takes long enough on a
// machine with many fonts to be felt, so it runs once on a thread of its own and the list reaches the
// state through the event loop; until it arrives the lists offer their built-in families alone.
#pragma once

#include <string>
#include <vector>

#include "canvas/canvas.hpp"
#include "quillmere/app/state/user_event.hpp"

namespace quillmere {

// The names as the lists show them: those beginning with "." (hidden faces of the system) left out,
// sorted by their lower-case forms, and each run of identical names reduced to one.
[[nodiscard]] std::vector<std::string> font_list_names(std::vector<std::string> names);

// Every family name of the fonts fontconfig lists for every program (FONTCONFIG_FILE included), in the
// order it lists them; a font with several family names gives each. Empty when fontconfig has no
// configuration.
[[nodiscard]] std::vector<std::string> installed_font_families();

// Lists the installed families beside the ones `fonts` registered on a thread of its own, then posts the
// list (`font_list_names`) to the window, which keeps it in `AppState::font_families`.
void spawn_font_families_job(EventProxy proxy, const canvas::CanvasFonts& fonts);

}  // namespace quillmere
