// Which typed text an editor inserts: the toolkit's text field and the page canvas both refuse text
// that holds a control character (C0, DEL or C1), so a chord that produces one edits neither.
#pragma once

#include <string_view>

namespace draw {

// Whether UTF-8 text holds a character below U+0020, U+007F or one of U+0080 to U+009F.
bool has_control_character(std::string_view text);

}  // namespace draw
