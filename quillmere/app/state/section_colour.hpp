// Section colours as the window draws them: the colour of a section that has none, and a library
// colour (0xRRGGBB) as the toolkit's colour.
#pragma once

#include <cstdint>
#include <optional>

#include "ui/ui.hpp"

namespace quillmere {

// The colour of a section that has none of its own, 0xRRGGBB as the library keeps colours.
inline constexpr std::uint32_t kDefaultSectionColour = 0x8AA8E4;

// A 0xRRGGBB colour as the toolkit draws it.
ui::Rgba rgb_to_rgba(std::uint32_t rgb);
// The section's colour when it has one (black included), else the default.
std::uint32_t section_tab_colour(const std::optional<std::uint32_t>& colour);

}  // namespace quillmere
