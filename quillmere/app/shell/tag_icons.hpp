// The icon of a note tag wherever a tag is shown with one (the ribbon's tag buttons and menus): its own
// picture when that can be drawn, else the picture of its symbol, else a colour sample of its colours.
// The samples are made once per colour and kept for the life of the process behind a mutex, so the
// returned layers stay valid until the program ends; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "canvas/canvas.hpp"
#include "quillmere/app/shell/controls.hpp"

namespace quillmere {

// The picture of a tag's own art by its name, or none when it cannot be turned into an icon. Nothing
// registers art yet, so every name gives none and the tag falls back to its symbol.
std::optional<IconLayers> tag_icon_svg(std::string_view art);

// The key of a tag's colour sample: "#" and the red, green and blue bytes of its highlight (else its
// font colour) as two upper-case hexadecimal digits each; "#000000" without either colour.
std::string tag_colour_key(const canvas::NoteTag& tag);

// The icon layers of `tag`, first that applies: its art, its symbol (shape 1 and up), its colour sample.
IconLayers tag_icon_for(const canvas::NoteTag& tag);

}  // namespace quillmere
