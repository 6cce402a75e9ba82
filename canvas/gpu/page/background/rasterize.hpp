// Template art and icons drawn from their SVG text through librsvg onto a cairo image surface. The
// text is parsed from memory with no base file, so a reference to an outside file or URL stays
// unresolved and drawing never reads another file. Pure functions of the text; any thread.
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace canvas {

// A drawing's own size in pixels as the parser reports it: its width and height attributes (at 96
// pixels an inch), else its view box.
struct ArtPixelSize {
  double width = 0;
  double height = 0;
};

// The own size of the SVG text. A text the parser refuses ends the program ("Bundled template art is
// valid"), as does a drawing of no size ("Art has a size").
ArtPixelSize art_pixel_size(std::string_view svg);
// Where the drawing stands on a page at its own size: its pixel size times 0.75, in points (width,
// height).
std::pair<float, float> art_point_size(std::string_view svg);

// The drawing stretched over width × height pixels (its aspect ratio not kept) on a transparent
// canvas, as straight RGBA bytes, rows top to bottom. A zero width or height ends the program ("Art has
// a size"), as a text the parser refuses does ("Bundled template art is valid").
std::vector<std::uint8_t> rasterize_art(std::string_view svg, std::uint32_t width, std::uint32_t height);

}  // namespace canvas
