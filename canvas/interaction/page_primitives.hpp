// The page area of one frame: the open page of a canvas as renderer primitives in page points, back to
// front: rule lines; the page's objects and outlines; the frame of the focused object; the play button
// under the pointer; the space tool; the preview of the pointer's ink gesture; the frame around the
// drawings the lasso selected. The application draws the list under the canvas transform (a page point
// p at window pixel p × zoom + scroll) once per frame, after it has asked for the visible pictures.
//
// Everything that changes from frame to frame (the gesture, hover, the caret's phase, search hits,
// spelling findings) is read from the canvas at the call; nothing in the canvas changes.
#pragma once

#include <expected>
#include <string>
#include <variant>
#include <vector>

#include "canvas/gpu/page/outline_drawing.hpp"
#include "canvas/interaction/page_canvas.hpp"
#include "draw/model/frame.hpp"

namespace canvas {

namespace frame_error {
// An outline or object that could not be drawn.
struct Drawing {
  PageDrawError error;
};
// The focused picture or file is gone: "The selected picture is missing." or "The selected file is
// missing.".
struct Message {
  std::string text;
};
}  // namespace frame_error
using FrameError = std::variant<frame_error::Drawing, frame_error::Message>;
std::string display_text(const FrameError& error);

// What the pointer does to an outline or object this frame: an outline's width being changed (the
// gesture's preview copy), an outline dragged, a picture or file moved or resized, an outline hovered.
struct PointerPreview {
  OutlinePreview outline;
  std::optional<DragPreview> object;
};
PointerPreview pointer_preview(const PageCanvas& canvas);

// The frame's primitives; on failure nothing of the page is drawn this frame.
[[nodiscard]] std::expected<std::vector<draw::RenderPrimitive>, FrameError> page_primitives(const PageCanvas& canvas,
                                                                                            const PageColors& colors);

}  // namespace canvas
