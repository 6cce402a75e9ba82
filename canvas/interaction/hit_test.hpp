// What lies under a point of the page, for pointer presses, context clicks and hover feedback, and the
// pointer cursor the application shows for it. Points are page points; px = scale / zoom is one
// logical pixel in points, so every tolerance looks the same at every zoom. Nothing here changes the
// canvas.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "canvas/gpu/page/page_drawing.hpp"
#include "canvas/interaction/page_canvas.hpp"

namespace canvas {

// Three passes, each first over the editable outlines from the last to the first (those the picture
// set lists are left to it), then over the picture set's objects: the precise zones, the loose zones,
// then the band below the outlines' text. The first hit ends the search.
std::optional<PageHit> hit_test_page(const PageCanvas& canvas, const CanvasPictures* pictures, draw::Point point,
                                     float px);
// The resize handles of a focused picture in front of hit_test_page, with the canvas's own picture set
// and pixel size.
std::optional<PageHit> hit_test_at(const PageCanvas& canvas, draw::Point point);

// The cursor shapes the application shows, named as the CSS cursors.
enum class PointerCursor : std::uint8_t {
  Default, Text, Pointer, Move, EwResize, NsResize, NwseResize, NeswResize, RowResize, ColResize, Crosshair,
};
std::string_view cursor_name(PointerCursor cursor);

// The cursor for the pointer's current window position and the gesture in progress.
PointerCursor pointer_cursor(const PageCanvas& canvas);

}  // namespace canvas
