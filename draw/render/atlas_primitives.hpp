// Text, Icon and Path: the primitives drawn from the atlas of rasterized glyphs, icons and paths. Each
// looks its tiles up in the renderer's atlas cache, rasterizes and uploads those it misses, and writes
// one quad a tile to the frame's vertices.
//
// Text: pen positions snap to quarter pixels, so a glyph has at most 16 phases; masks are corrected for
// the run's luminance (glyph_raster.hpp), and a colour the run supplies itself is lightened against a
// dark backdrop (`contrast_adjusted`). A colour emoji taller than its line box is shrunk into it.
// Icons are drawn at whole pixels; paths snap like glyphs. An erasing path draws with kind Erase,
// everything else with kind Atlas.
//
// Failures: AtlasFull when a tile does not fit the atlas as it is (the frame then resets or enlarges it
// and builds again), UnreadableFont, UnsupportedGlyph, InvalidPrimitive, FrameTooLarge. A tile that no
// atlas the frame may grow to could hold does not fail the frame: a glyph is drawn from a smaller
// rasterization stretched to its size, an icon or path is left out, and the frame notes it once.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>

#include "draw/model/frame.hpp"
#include "draw/render/renderer.hpp"

namespace draw {

// The layer as its primitives see it: its scissor in target pixels and the largest atlas edge the
// frame may grow to.
struct LayerState {
  const RenderLayer& layer;
  Scissor scissor;
  std::uint32_t max_atlas_size = 0;
};

// What drawing one primitive gave the frame: the draw-call kind and key its vertices are filed under,
// and a scissor of its own when it has one (text with bounds).
struct PrimitiveDrawn {
  DrawKind kind = DrawKind::Atlas;
  std::uint64_t key = 0;
  std::optional<Scissor> scissor;
};

[[nodiscard]] std::expected<PrimitiveDrawn, RenderError> draw_text(Renderer& renderer, const LayerState& layer,
                                                                   const primitive::Text& text);
[[nodiscard]] std::expected<PrimitiveDrawn, RenderError> draw_icon(Renderer& renderer, const LayerState& layer,
                                                                   const primitive::Icon& icon);
[[nodiscard]] std::expected<PrimitiveDrawn, RenderError> draw_path(Renderer& renderer, const LayerState& layer,
                                                                   const primitive::Path& path);

// A text or decoration colour a run supplies itself, against the layer's background and the run's own
// backdrop: on a dark layer (OKLab lightness below 0.5) over a dark backdrop, a colour less than 0.4
// lighter than the backdrop gets the backdrop's lightness + 0.4, keeping its OKLab a and b and alpha.
LinearRgba contrast_adjusted(LinearRgba colour, const std::optional<LinearRgba>& background,
                             const std::optional<LinearRgb>& backdrop);

// A pen position snapped to quarter pixels: its whole pixel and the phase in quarters (0..3) per axis.
struct SnappedPen {
  Point pixel;
  std::uint8_t subpixel_x = 0, subpixel_y = 0;
  friend bool operator==(const SnappedPen&, const SnappedPen&) = default;
};
SnappedPen snap_to_quarter_pixels(Point pen);

// The rectangle a colour image of width × height drawn at (x, y) takes, shrunk to fit the line box
// [line_top, line_bottom] when taller, centred where it was, and kept inside the box.
Rectangle fit_colour_glyph(float x, float y, float width, float height, float line_top, float line_bottom);

}  // namespace draw
