// The icon of a note tag wherever a tag is shown with one (the ribbon's tag buttons and menus, the
// customize-tags dialog): its own picture when that can be drawn, else the picture of its symbol, else
// a colour sample of its colours.
//
// Pictures are one of the fifteen built-in drawings or a file of the "tag-art" folder named by the
// SHA-256 of its content. Each is decoded once a process: the picture cache maps a name to its icon or
// to none (a name that gave no icon keeps giving none), and the colour-sample cache maps a colour pair
// to its sample. Each cache has its own mutex; entries are never removed, so the returned layers stay
// valid until the program ends. Any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "canvas/canvas.hpp"
#include "quillmere/app/views/shell/controls.hpp"

namespace quillmere {

// A built-in picture a tag can take as its own: its name (what the tag's `art` holds), the symbol other
// programs show in its place, and its drawing.
struct ExtraPicture {
  std::string_view name;
  std::uint16_t fallback = 0;
  std::string_view svg;
};
// The fifteen, "Snowflake" first and "Sparkles" last.
std::span<const ExtraPicture> extra_pictures();
const ExtraPicture* find_extra_picture(std::string_view name);

// The tick drawn over a completed tag's picture: one path filled with a top-to-bottom gradient.
extern const std::string_view kTagCheckLayer;

// A picture's icon: the picture alone, and the picture under the tick.
struct TagIcon {
  IconLayers plain;
  IconLayers completed;
};

// The "tag-art" folder the pictures are read from, beside the settings file; none without settings
// (nothing is read then but the built-in pictures). Set once the settings file is known.
void set_tag_art_dir(std::optional<std::filesystem::path> folder);
std::optional<std::filesystem::path> tag_art_dir();

// A picture's bytes: a built-in picture's drawing, else the file of that name in the folder (a name
// that is not a picture name reads nothing); none when there is no folder or no readable file.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> load_tag_picture(std::string_view name);

// The icon of the picture `name`, loaded and decoded on first use; none when it cannot be drawn.
const TagIcon* tag_icon_svg(std::string_view name);
// The same from bytes the caller holds (they are used only when the name is not cached yet).
const TagIcon* tag_icon_from_bytes(std::string_view name, std::span<const std::uint8_t> bytes);
// A picture just stored under `name`: its icon replaces a cached "none" (the name is the content's
// digest, so an icon once made never changes).
const TagIcon* remember_tag_picture(std::string_view name, std::span<const std::uint8_t> bytes);

// "#" and the red, green and blue bytes of the tag's highlight (else its font colour) as two upper-case
// hexadecimal digits each; "#000000" without either colour.
std::string tag_colour_key(const canvas::NoteTag& tag);
// The colour sample's drawing: a grey frame, a panel in the highlight (white without one) and two text
// bars in the font colour (black without one).
std::string colour_sample_svg(std::optional<std::uint32_t> colour, std::optional<std::uint32_t> highlight);

// The icon layers of `tag`, first that applies: its picture, its symbol (shape 1 and up), its colour
// sample.
IconLayers tag_icon_for(const canvas::NoteTag& tag);
// The same without the colour sample: none when the tag has neither picture nor symbol.
std::optional<IconLayers> tag_picture_or_symbol(const canvas::NoteTag& tag);

}  // namespace quillmere
