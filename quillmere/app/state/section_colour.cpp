#include "quillmere/app/state/section_colour.hpp"

#include "draw/draw.hpp"

namespace quillmere {

ui::Rgba rgb_to_rgba(std::uint32_t rgb) {
  return draw::srgb8_to_linear(static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                               static_cast<std::uint8_t>(rgb));
}

std::uint32_t section_tab_colour(const std::optional<std::uint32_t>& colour) {
  return colour.value_or(kDefaultSectionColour);
}

}  // namespace quillmere
