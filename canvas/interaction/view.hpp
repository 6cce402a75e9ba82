// Moving the view over the page: the wheel, scroll bars and page keys; zoom about a point or to a
// level; the canvas area resized; the scroll offsets kept within what the page content allows; the
// caret or the focused object brought into view after an edit; and the caret blink.
//
// The scroll range: −scroll.x lies in [min_x, max_x] and −scroll.y in [min_y, max_y] (pixels). The
// content may come 11 × scale pixels from the left and top edges and leaves 36 points past its right
// and bottom edges (a right-to-left page the same 11 × scale pixels past its right edge instead); an
// area once visible before a zoom change stays reachable until another page is shown.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>

#include "canvas/interaction/page_canvas.hpp"

namespace canvas {

struct ScrollRange {
  float min_x = 0;
  float min_y = 0;
  float max_x = 0;
  float max_y = 0;
  friend bool operator==(const ScrollRange&, const ScrollRange&) = default;
};

// The content bounds of the page (points): every editable outline, widened left to its markers and
// tags and 6 points upwards, and every canvas object's box, each at its place on the page; none for a
// page with nothing measurable.
std::optional<draw::Rectangle> content_bounds(const PageCanvas& canvas);
ScrollRange page_extent(const PageCanvas& canvas);

// The wheel: a scroll, or with Control a zoom about the pointer by e^(delta.y × 0.005).
CanvasOutcome scroll_by(PageCanvas& canvas, draw::Point delta);
CanvasOutcome zoom_at(PageCanvas& canvas, draw::Point anchor, float factor);
// The level is a fraction of 100 %; the viewport's centre stays in place.
CanvasOutcome set_zoom(PageCanvas& canvas, float level);
// A scroll bar: axis 0 horizontal, 1 vertical; any other axis ends the program.
CanvasOutcome scroll_to(PageCanvas& canvas, std::uint8_t axis, float position);
CanvasOutcome set_viewport_size(PageCanvas& canvas, ViewportSize size);
// Page Up and Page Down: the caret moves by lines until it has moved a viewport height, and the view
// moves with it so that the caret keeps its place on the screen.
[[nodiscard]] std::expected<void, CanvasFailure> page_move(PageCanvas& canvas, bool up, bool extend);

// Clamps the scroll offsets to the page extent.
void clamp_offsets(PageCanvas& canvas);
// Clamps and reports a view change.
CanvasOutcome clamp_view(PageCanvas& canvas);
// Clamps after an edit and restarts the caret blink.
CanvasOutcome clamp_scroll(PageCanvas& canvas);

// Brings the caret, or the focused object, into view, then clamp_scroll. A focused object that is no
// longer on the page gives the focus back to the text first.
CanvasOutcome reveal_selection(PageCanvas& canvas);

// Scrolls each axis just far enough to show the target within a margin of min(16 × scale, a quarter of
// the viewport), showing the context with it when both fit.
void reveal_rect(PageCanvas& canvas, PageBox target, std::optional<PageBox> context);

struct CaretTick {
  bool redraw = false;
  std::optional<std::chrono::steady_clock::time_point> next;  // the next wake-up; none once the caret rests
  friend bool operator==(const CaretTick&, const CaretTick&) = default;
};
// Advances the blink while the window has focus and a collapsed caret shows in the text.
CaretTick caret_tick(PageCanvas& canvas, std::chrono::steady_clock::time_point now);

}  // namespace canvas
