// The theme colours of an icon's three palette classes. A path of an icon whose class is "accent",
// "highlight" or "badge" is recoloured to the matching colour; an absent colour leaves the class as
// the icon's author drew it.
#pragma once

#include <optional>

#include "draw/model/colour.hpp"

namespace draw {

struct IconPalette {
  std::optional<LinearRgb> accent;
  std::optional<LinearRgb> highlight;
  std::optional<LinearRgb> badge;

  friend bool operator==(const IconPalette&, const IconPalette&) = default;
};

}  // namespace draw
