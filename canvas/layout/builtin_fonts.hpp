// The canvas's built-in faces: metric-compatible open faces linked into the program as read-only data
// (assembled from the font files at build time), so they never come from the file system at run time.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace canvas {

struct BuiltInFace {
  std::string_view family;  // the substitute family: "Carlito", "Arimo", "Tinos" or "Cousine"
  std::string_view style;   // "Regular", "Bold", "Italic", "Bold Italic"
  std::span<const std::uint8_t> bytes;
};

// Carlito, Arimo, Tinos and Cousine, each Regular, Bold, Italic, Bold Italic, in that order.
std::span<const BuiltInFace> built_in_faces();

}  // namespace canvas
