// The pointer's gestures over the page canvas: the application forwards the primary button's press and
// release and every motion of the page area. A press decides the gesture from what lies under the
// pointer (hit_test.hpp) and the tool: placing the caret or selecting by word or paragraph, moving an
// outline by its grab bar or changing its width, moving or resizing a picture or file, toggling a
// note tag's check box, opening the date dialog, following links, starting an outline on empty page,
// and, with the other tools, collecting an ink stroke, a shape, an eraser path or a lasso. Moves update
// the gesture and its previews; the release applies it through the editor as one undo step.
//
// Window positions are pixels; P, the page point of the pointer, is (pointer − scroll) / zoom.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "canvas/editor/queries.hpp"
#include "canvas/gpu/page/page_drawing.hpp"
#include "canvas/interaction/page_canvas.hpp"

namespace canvas {

// The position is the one pointer_moved stored last.
CanvasOutcome pointer_pressed(PageCanvas& canvas, std::chrono::steady_clock::time_point time);
CanvasOutcome pointer_moved(PageCanvas& canvas, draw::Point position);
CanvasOutcome pointer_released(PageCanvas& canvas);

// Stores the tool and drops the stroke and the selected drawings.
CanvasOutcome set_tool(PageCanvas& canvas, CanvasTool tool);
// The "Insert Space" command: the next press starts the space tool.
CanvasOutcome begin_insert_space(PageCanvas& canvas);

// The picture or file being moved or resized and its rectangle (page points), once the drag left its
// threshold: a handle scales the picture from the opposite edge (a corner keeps the aspect ratio), a move
// snaps a free object to the grid and keeps an embedded one in its place.
std::optional<DragPreview> object_drag_preview(const PageCanvas& canvas);

// The space tool's axis for a press at window x: 0 (horizontal space) within 48 × scale pixels of the
// viewport's left or right edge, else 1.
std::uint8_t space_axis_at(const PageCanvas& canvas, float x);
// Whether the page point lies within the selected drawings' bounds, edges included.
bool inside_selected_drawings(const PageCanvas& canvas, draw::Point point);
// The play button of a paragraph stamped during a recording when the page point lies inside it.
std::optional<PlayButton> play_button_at(const PageCanvas& canvas, draw::Point point);

}  // namespace canvas
