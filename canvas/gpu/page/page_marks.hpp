// The marks the screen draws over the page's objects: the frame of the focused placeholder, file or
// picture (a picture with its eight resize handles), the play button beside a paragraph written during
// a recording, the lasso being drawn and the frame around the drawings it selected. Coordinates are
// page points; px = scale / zoom is one logical pixel, so every mark looks the same at every zoom.
// Fixed colours are 8-bit sRGB made linear.
#pragma once

#include <span>
#include <vector>

#include "canvas/document/extent.hpp"
#include "draw/model/frame.hpp"

namespace canvas {

// Four filled bars two device pixels (2 / zoom) thick inside the placeholder's box.
void placeholder_focus_primitives(const PageRect& box, float zoom, std::vector<draw::RenderPrimitive>& out);
// A faint shade over the file and a dashed one-pixel frame on it.
void file_focus_primitives(const PageRect& box, float px, std::vector<draw::RenderPrimitive>& out);
// A tinted shade over the picture, a dashed frame 5 px outside it and eight handles on that frame,
// row by row from the top left: round corners (4 px half-size), square edge handles (3.5 px).
void picture_focus_primitives(const PageRect& picture, float px, std::vector<draw::RenderPrimitive>& out);
// A round button in a vertical gradient, its blues keeping their contrast with the page background,
// with a white triangle pointing right.
void play_button_primitives(const PageRect& button, draw::LinearRgba background,
                            std::vector<draw::RenderPrimitive>& out);
// One grey round-ended segment per pair of consecutive points; nothing for fewer than two.
void lasso_primitives(std::span<const draw::Point> points, float px, std::vector<draw::RenderPrimitive>& out);
// A dashed frame 3 px outside the bounds of the selected drawings.
void selected_drawings_primitives(const PageRect& bounds, float px, std::vector<draw::RenderPrimitive>& out);

// The play button's triangle, in points from the button's top-left corner.
inline constexpr const char* kPlayTriangle = "M4 3L8 5.25L4 7.5Z";

}  // namespace canvas
