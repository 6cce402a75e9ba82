// The whole interface of one frame: the window body, then every dialog and context menu, then the
// toolkit's frame end, then what needs the laid-out rectangles (the page viewport follows the page
// node).
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "quillmere/app/state/app_state.hpp"
#include "quillmere/app/views/body/window_body.hpp"
#include "quillmere/desktop/appearance.hpp"

namespace quillmere {

// Declares this frame's interface at the scale and logical size, routing the page area's input to
// the canvas.
[[nodiscard]] std::expected<void, std::string> build_frame_ui(AppState& state, float scale, ui::WindowSize size);

// The colour of the strokes drawn after layout: the frame palette's edge at the frame's top blending
// into its accent at the bottom, the pair first put in contrast with the shown page's own colour.
struct OutlineColours {
  ui::Rgba top{};
  ui::Rgba bottom{};
  float y0 = 0;
  float height = 1;  // at least 1
  friend bool operator==(const OutlineColours&, const OutlineColours&) = default;
};
OutlineColours outline_colours(const AppState& state, const WindowBodyResult& body, ui::Rect frame);
ui::Rgba outline_colour_at(const OutlineColours& colours, float y);

// The strokes along the foot of the section tab strip, on the frame's top edge, with a gap under the
// current tab so that it opens onto the frame.
struct TabStripStroke {
  float x0 = 0, x1 = 0, y = 0;
  friend bool operator==(const TabStripStroke&, const TabStripStroke&) = default;
};
std::vector<TabStripStroke> tab_strip_strokes(std::optional<ui::Rect> strip, std::optional<ui::Rect> tab,
                                              ui::Rect frame);

// The page node's size in device pixels, the canvas's viewport: points times the scale, truncated.
canvas::ViewportSize page_viewport_pixels(ui::Rect page, float scale);



// The edge of the window's own frame at (x, y) in the last frame's window, if it draws one.
std::optional<FrameEdge> window_frame_edge(const AppState& state, float x, float y);

// What a press at (x, y) does before the application sees it: on an edge of the window's own frame, the
// window resizes from there; in a title area the window moves with the pointer, or a second press
// within 400 ms maximizes or restores it.
HitArea title_area_hit(AppState& state, float x, float y, Instant now);

}  // namespace quillmere
