// The shape primitives as vertices: solid rectangles, rounded boxes (outline, dashed outline, fill),
// vertical two-colour gradients, soft shadows and segments (lines, tapered strokes, highlighter strokes).
// None samples more of the atlas than its white texel; coverage comes from the draw shader's distance
// functions, driven by each quad's flat shape, stroke and blur values (see draw_vertex.hpp).
//
// Geometry arrives in layer units and is mapped with the layer's scale and translation. Every emitter
// writes exactly six vertices or none, but for a large box: nothing when the shape lies off the target,
// an error before any vertex for bad numbers, except the rounded box's extent and second-colour checks,
// which follow its quad; the frame attempt fails then and its whole vertex list goes with it.
#pragma once

#include <expected>

#include "draw/model/frame.hpp"
#include "draw/render/quad.hpp"

namespace draw {

// A filled or outlined (not dashed) box whose middle, away from its corners and outline, covers at least
// this many pixels is written as the quads of its edge's bands (four, 24 vertices) and, for a fill, a
// plain quad over the middle: the same pixels, the shape's code run only on the bands.
inline constexpr float kBandedBoxMiddle = 4096.0f;

// A rounded box over `rect`: corners of radii (rx, ry), elliptical, square unless both are non-zero and
// at most the half size on their axis; an outline of `width` inside the edge, dashed, or a fill (the
// width is not read). The first colour on the top corners, the second on the bottom ones.
[[nodiscard]] std::expected<void, RenderError> push_box(FrameVertices& frame, const RenderLayer& layer, Rectangle rect,
                                                        float rx, float ry, primitive::BoxStyle style, float width,
                                                        LinearRgba first, LinearRgba second);

// A segment from a to b, `width_a` wide at a and `width_b` at b (at least one pixel each): a capsule or a
// square-ended bar for equal widths, a tapered capsule with round ends otherwise.
[[nodiscard]] std::expected<void, RenderError> push_segment(FrameVertices& frame, const RenderLayer& layer, Point a,
                                                            Point b, float width_a, float width_b, bool round_ends,
                                                            LinearRgba colour);

[[nodiscard]] std::expected<void, RenderError> push_rect(FrameVertices& frame, const RenderLayer& layer,
                                                         const primitive::Rect& rect);
[[nodiscard]] std::expected<void, RenderError> push_shadow(FrameVertices& frame, const RenderLayer& layer,
                                                           const primitive::Shadow& shadow);

}  // namespace draw
