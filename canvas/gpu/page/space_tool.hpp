// The insert-space tool's drawing: the band from the line where the drag started to the pointer, with
// the rectangles of what will move shown at their new place, an arrow along the drag and the two guide
// lines across the visible area. Coordinates are page points; px is one logical pixel in points, so
// the arrow and the guides look the same at every zoom.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "canvas/document/extent.hpp"
#include "draw/model/frame.hpp"

namespace canvas {

// Appends the tool along `axis` (0 horizontal space, a vertical line; 1 vertical space, a horizontal
// line) from `start` to `end` (the same coordinate when no drag is under way): each moving rectangle
// shifted by end − start, the arrow once the drag is at least a pixel long (a shaft 73 px wide, a head
// up to 31 px long and 146 px wide, drawn as one-pixel slices, and its outline), then the guide lines
// at start and end, centred across the visible area.
void space_tool_primitives(std::uint8_t axis, float start, float end, std::span<const PageRect> moving,
                           const PageRect& visible, std::vector<draw::RenderPrimitive>& out, float px);

}  // namespace canvas
