// Paths rasterized for the atlas: SVG path data scaled by the layer scale and shifted by its
// quarter-pixel phase, filled with the non-zero rule or stroked (round joins and caps), through the icon
// layer's path rasterizer; a glow is the filled mask blurred by three box filters.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "draw/render/atlas.hpp"

namespace draw {

// The pixels a path's mask covers, from the pen's pixel: left and top (downwards) of its corner.
struct PathBox {
  std::int64_t left = 0, top = 0;
  std::int64_t width = 0, height = 0;
  friend bool operator==(const PathBox&, const PathBox&) = default;
};

// The glow's radius in pixels: half the width at the layer scale, rounded up, at least 1.
std::uint32_t glow_radius(float width, float scale);

// Where the key's mask lies, glow padding included; nothing when the path draws nothing.
std::optional<PathBox> path_box(const PathKeyView& key);
// The mask over `box` (as path_box gave it): a coverage byte a pixel, placed at the box's corner; an
// empty image when nothing is covered.
AtlasImage rasterize_path(const PathKeyView& key, const PathBox& box);

// Three passes of a box filter of 2r + 1 pixels, each horizontal then vertical, over a mask padded by
// 3r on every side (samples beyond it count as 0); rounded to nearest. The result is (width + 6r) ×
// (height + 6r).
std::vector<std::uint8_t> glow_mask(const std::vector<std::uint8_t>& mask, std::uint32_t width, std::uint32_t height,
                                    std::uint32_t radius);

}  // namespace draw
