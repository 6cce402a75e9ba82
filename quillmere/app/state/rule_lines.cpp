#include "quillmere/app/state/rule_lines.hpp"

#include <array>
#include <cstdint>

namespace quillmere {

namespace rule_lines_detail {

// As the page keeps rule colours: 0xRRGGBB.
constexpr std::uint32_t kLineColour = 0xCAEBFD;
constexpr std::uint32_t kMarginColour = 0xFF5050;

onestore::RuleLines ruled(float spacing) {
  return onestore::RuleLines{spacing, kLineColour, onestore::vertical_rule::Margin{kMarginColour}};
}
onestore::RuleLines grid(float spacing) {
  return onestore::RuleLines{spacing, kLineColour, onestore::vertical_rule::Grid{spacing, kLineColour}};
}

// Spacings in half inches, as the page stores them.
const std::array<RuleLinePreset, 8> kPresets{{
    {"Narrow Ruled", ruled(0.3729921f)},
    {"College Ruled", ruled(0.66f)},
    {"Standard Ruled", ruled(0.92f)},
    {"Wide Ruled", ruled(1.3f)},
    {"Small Grid", grid(0.33333334f)},
    {"Medium Grid", grid(0.7874f)},
    {"Large Grid", grid(1.1811f)},
    {"Very Large Grid", grid(1.5748f)},
}};

}  // namespace rule_lines_detail

std::span<const RuleLinePreset, 8> rule_line_preset_table() { return rule_lines_detail::kPresets; }

}  // namespace quillmere
