// The icon rasterizer's path rasterizer: SVG path data to an 8-bit anti-aliased coverage mask, and the
// outline's bounding box. A small layer of our own over librsvg and cairo: each call draws the one path
// in white on a transparent surface of its own, so coverage is the surface's alpha. Malformed path data
// draws what parsed before the fault.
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
// The outline's bounds in icon units, curves included and stroke width not; nothing for an outline
// that draws nothing.
std::optional<Rectangle> path_bounds(std::string_view path_data);

}  // namespace draw::icon
