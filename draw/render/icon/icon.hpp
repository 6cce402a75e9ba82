// The built-in icon rasterizer. Icons are layers of 16 × 16 SVG text in a small fixed vocabulary,
// drawn first to last at any pixel size, with "currentColor" and the theme's palette classes applied;
// raster pictures become layers of their own through image_to_icon_svg.
//
// The icon format, what a layer may hold:
//   - well-formed XML whose root carries viewBox="0 0 16 16" (other root attributes are ignored);
//   - drawn: every `image` and every `path` anywhere below the root (in `defs` and `g` too), in
//     document order, a layer's images before its paths; no other element is drawn, no attribute is
//     inherited, `transform` is ignored;
//   - path: `d` (required), `fill` (default "#000000"), `fill-opacity` (1), `fill-rule` (exactly
//     "evenodd" selects even-odd, else non-zero), `stroke` ("none"), `stroke-opacity` (1),
//     `stroke-width` (1), `class` ("accent", "highlight" or "badge", the whole value); strokes always
//     have round joins and caps and no dashes;
//   - a paint is "currentColor", "none", url(#id) or "#" and hexadecimal digits (#RRGGBB);
//   - url(#id) names the first element with that id, read as a linear gradient: no gradientTransform,
//     exactly two descendant `stop`s with `stop-color` ("#" colour) and `offset` (number or percentage,
//     default 0); gradientUnits exactly "userSpaceOnUse" is user space, anything else bounding-box
//     units; x1, y1, x2, y2 numbers or percentages, defaults 0, 0, 100 %, 0;
//   - image: x, y, width, height (required numbers) and href, a data URL "data:image/png;base64,...";
//   - numbers are decimal text read as 32-bit floats, without units.
// Layers are program data: one that breaks these rules ends the program with an invariant message,
// except that an image whose href or PNG cannot be read is skipped. Nothing here keeps state: calls
// may run on any thread and in parallel.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "draw/model/colour.hpp"
#include "draw/model/icon_palette.hpp"
#include "draw/render/icon/builtin_icons.hpp"

namespace draw {

// A rasterized icon: width = height = the size asked for, RGBA8 rows top to bottom, sRGB-encoded
// colour with straight alpha, as the atlas takes colour images (placed at left 0, top 0).
struct IconImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;
};

// Draws the layers into a size × size buffer of premultiplied linear light, then encodes it. The size
// is the caller's to bound (the renderer's atlas does): the buffer takes 16 bytes a pixel.
IconImage parse_icon_svg(std::span<const std::string_view> layers, std::uint32_t size, LinearRgb current_colour,
                         const IconPalette& palette);
// A layer showing the picture, fitted into the 16 × 16 box and centred; nothing when the picture's size
// cannot be read. The data URL says PNG, so callers hand it PNG bytes.
std::optional<std::string> image_to_icon_svg(std::span<const std::uint8_t> encoded);

}  // namespace draw
