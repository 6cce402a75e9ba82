// Text, Icon and Path: the primitives drawn from the atlas of rasterized glyphs, icons and paths. The
// atlas (its tile cache, rasterizers and the glyph walk of a text primitive) is not built yet, so each
// of them is left undrawn here and counted by the frame as not drawn yet; nothing stands in for them.
//
// Their drawing will write its quads to the renderer's frame vertices, upload tiles through its GPU
// objects and place them on its shelf, and fail with AtlasFull when a tile does not fit (the frame then
// resets or enlarges the atlas and builds again), UnreadableFont, UnsupportedGlyph, InvalidPrimitive or
// FrameTooLarge. An erasing path draws with kind Erase, everything else with kind Atlas.
#pragma once

#include <expected>

#include "draw/model/frame.hpp"
#include "draw/render/renderer.hpp"

namespace draw {

// What drawing one primitive gave the frame: the draw-call kind and key its vertices are filed under,
// or that it was not drawn at all yet.
struct PrimitiveDrawn {
  DrawKind kind = DrawKind::Atlas;
  std::uint64_t key = 0;
  bool not_drawn_yet = false;
};

[[nodiscard]] std::expected<PrimitiveDrawn, RenderError> draw_text(Renderer& renderer, const RenderLayer& layer,
                                                                   const primitive::Text& text);
[[nodiscard]] std::expected<PrimitiveDrawn, RenderError> draw_icon(Renderer& renderer, const RenderLayer& layer,
                                                                   const primitive::Icon& icon);
[[nodiscard]] std::expected<PrimitiveDrawn, RenderError> draw_path(Renderer& renderer, const RenderLayer& layer,
                                                                   const primitive::Path& path);

}  // namespace draw
