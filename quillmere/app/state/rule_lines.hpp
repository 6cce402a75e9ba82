// The rule-line presets the page gallery shows and the Rule Lines choice applies: four ruled with a
// margin line, four grids.
#pragma once

#include <span>
#include <string_view>

#include "onestore/onestore.hpp"

namespace quillmere {

struct RuleLinePreset {
  std::string_view name;
  onestore::RuleLines lines;
};
// The eight rule-line presets in gallery order: four ruled with a margin line, four grids whose
// vertical lines repeat the horizontal ones.
std::span<const RuleLinePreset, 8> rule_line_preset_table();

}  // namespace quillmere
