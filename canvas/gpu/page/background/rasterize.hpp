// SVG drawings (template art, icons and the user's own tag pictures) drawn through librsvg onto a cairo
// image surface. The text is parsed from memory with no base file, so a reference to an outside file
// or URL stays unresolved and drawing never reads another file. Pure functions of the text; any thread.
//
// Bundled art is trusted: a refusal of the parser ends the program. A user's drawing goes through
// `parse_svg_picture` and `rasterize_svg`, whose refusals are values.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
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

// The parser's handle, kept behind the pointer so that callers need no librsvg headers.
struct SvgDocument;

// A parsed drawing with its own size; 0 × 0 when it has neither a size nor a view box.
struct SvgPicture {
  std::shared_ptr<const SvgDocument> document;
  ArtPixelSize size;
};

// The parser's or the renderer's refusal, with its reason.
struct SvgError {
  std::string message;
  friend bool operator==(const SvgError&, const SvgError&) = default;
};

// The parser with its default options; image references that name outside files resolve to nothing.
[[nodiscard]] std::expected<SvgPicture, SvgError> parse_svg_picture(std::span<const std::uint8_t> bytes);

// The drawing stretched over width × height pixels (its aspect ratio not kept) on a transparent
// canvas, as straight RGBA bytes, rows top to bottom. A zero width or height, or a drawing of no size,
// ends the program ("Art has a size").
[[nodiscard]] std::expected<std::vector<std::uint8_t>, SvgError> rasterize_svg(const SvgPicture& picture,
                                                                               std::uint32_t width,
                                                                               std::uint32_t height);

// The own size of the SVG text. A text the parser refuses ends the program ("Bundled template art is
// valid"), as does a drawing of no size ("Art has a size").
ArtPixelSize art_pixel_size(std::string_view svg);
// Where the drawing stands on a page at its own size: its pixel size times 0.75, in points (width,
// height).
std::pair<float, float> art_point_size(std::string_view svg);

// `rasterize_svg` of bundled art: a zero width or height ends the program ("Art has a size"), as a
// text the parser or the renderer refuses does ("Bundled template art is valid").
std::vector<std::uint8_t> rasterize_art(std::string_view svg, std::uint32_t width, std::uint32_t height);

}  // namespace canvas
