// The path rasterizer of icons and of the renderer's paths: SVG path data to an 8-bit anti-aliased
// coverage mask, and the outline's bounding box. A small layer of our own over librsvg and cairo: each
// call draws the one path in white on a transparent surface of its own, so coverage is the surface's
// alpha. Icons map 16 × 16 units onto a square; the renderer places its paths by a transform. Malformed
// path data draws what parsed before the fault.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "draw/model/geometry.hpp"

namespace draw::icon {

struct CoverageStyle {
  bool stroke = false;     // a fill otherwise
  bool even_odd = false;   // fills: the even-odd rule instead of non-zero
  float width = 1;         // strokes: icon units, round joins and caps, no dashes
};

// size × size bytes, row-major, top row first: the path in icon units scaled by size / 16, pixel
// (i, j) covering [i, i + 1) × [j, j + 1). A stroke whose width is not above 0 covers nothing.
std::vector<std::uint8_t> path_coverage(std::string_view path_data, const CoverageStyle& style, std::uint32_t size);
// Where a path lands in a mask: mask point = path point × scale + (dx, dy). Strokes are as wide as
// their width scaled with the path.
struct PathPlacement {
  float scale = 1;
  float dx = 0, dy = 0;
};
// width × height bytes as above, for path data from anywhere: it is read up to the first character
// that SVG path data cannot hold (path_data_prefix).
std::vector<std::uint8_t> placed_path_coverage(std::string_view path_data, const CoverageStyle& style,
                                               const PathPlacement& placement, std::uint32_t width,
                                               std::uint32_t height);
// The longest start of the text made only of the characters of SVG path data (commands, numbers,
// separators), so no other text reaches the path rasterizer's document.
std::string_view path_data_prefix(std::string_view text);
// The outline's bounds in icon units, curves included and stroke width not; nothing for an outline
// that draws nothing.
std::optional<Rectangle> path_bounds(std::string_view path_data);

}  // namespace draw::icon
