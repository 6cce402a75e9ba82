// A colour of a menu or picker by name: the notebook colours, the font and highlight colours.
#pragma once

#include <cstdint>
#include <string_view>

namespace quillmere {

// A colour of a menu or picker by name (a COLORREF, red in the lowest byte).
struct NamedColour {
  std::string_view name;
  std::uint32_t colour;
};

}  // namespace quillmere
