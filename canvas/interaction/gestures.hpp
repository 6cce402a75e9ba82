// The pointer's gesture state the page canvas holds between events: the mode of the gesture in
// progress, the stroke a tool is collecting and the tool records the application hands over; and what
// the view reads of them (the dragged outline's place, grid snapping). Page points are (pointer −
// scroll) / zoom; window positions are pixels.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "canvas/editor/records.hpp"
#include "draw/model/geometry.hpp"

namespace canvas {

// --- The gesture in progress ---

namespace pointer_mode {
// A press placed a selection by unit (click count 0 caret, 1 word, 2 paragraph); a drag extends it.
struct Selecting {
  std::uint8_t clicks = 0;
  OutlineSelection selection;
};
struct ResizingOutline {
  float grab = 0;                            // points
  std::unique_ptr<EditableOutline> preview;  // the active outline at the new width
};
struct ResizingColumn {
  ExGuid table;
  std::uint64_t column = 0;
  float width = 0;
  float press_x = 0;  // page x of the press
  std::unique_ptr<EditableOutline> preview;
  float preview_width = 0;
};
struct MovingOutline {
  ExGuid outline;
  draw::Point grab;  // the page point of the press minus the outline's position
  bool pending = true;
  draw::Point press;  // window position of the press
};
struct MovingObject {
  std::int8_t handle_x = 0;  // −1, 0 or 1; both 0 moves the object
  std::int8_t handle_y = 0;
  ExGuid object;
  draw::Point press_point;  // page point of the press
  bool pending = true;
  draw::Point press;
};
struct InsertingSpace {
  float start = 0;
  std::uint8_t axis = 0;  // 0 horizontal, 1 vertical
};
struct Idle {};
}  // namespace pointer_mode
using PointerMode =
    std::variant<pointer_mode::Selecting, pointer_mode::ResizingOutline, pointer_mode::ResizingColumn,
                 pointer_mode::MovingOutline, pointer_mode::MovingObject, pointer_mode::InsertingSpace,
                 pointer_mode::Idle>;

// --- Tools and their strokes ---

// A pen as the application's pen list gives it; the width in hundredths of a millimetre.
struct PenRecord {
  std::optional<std::uint32_t> color;
  float width = 0;
  bool highlighter = false;
  friend bool operator==(const PenRecord&, const PenRecord&) = default;
};
// A shape command: the shape kind byte numbered as the ink shape builder numbers it.
struct ShapeRecord {
  std::optional<std::uint32_t> color;
  float width = 50.0f;
  bool highlighter = false;
  std::uint8_t kind = 0;
  friend bool operator==(const ShapeRecord&, const ShapeRecord&) = default;
};

namespace canvas_tool {
struct SelectType {
  friend bool operator==(const SelectType&, const SelectType&) = default;
};
struct Pen {
  PenRecord pen;
  friend bool operator==(const Pen&, const Pen&) = default;
};
struct Shape {
  ShapeRecord shape;
  friend bool operator==(const Shape&, const Shape&) = default;
};
struct Eraser {
  friend bool operator==(const Eraser&, const Eraser&) = default;
};
struct Lasso {
  friend bool operator==(const Lasso&, const Lasso&) = default;
};
}  // namespace canvas_tool
using CanvasTool = std::variant<canvas_tool::SelectType, canvas_tool::Pen, canvas_tool::Shape, canvas_tool::Eraser,
                                canvas_tool::Lasso>;

namespace tool_stroke {
struct PenStroke {
  std::vector<draw::Point> points;
  std::vector<float> pressures;  // empty when the press came without a pressure
};
struct Shape {
  draw::Point start;
};
struct Erase {
  draw::Point last;
  bool erased = false;
};
struct Lasso {
  std::vector<draw::Point> points;
};
// A drag of the selected drawings.
struct MoveDrawings {
  draw::Point start;
};
}  // namespace tool_stroke
using ToolStroke = std::variant<tool_stroke::PenStroke, tool_stroke::Shape, tool_stroke::Erase, tool_stroke::Lasso,
                                tool_stroke::MoveDrawings>;

// --- What the view reads of the gesture ---

// Grid snapping on a page point: per axis the nearest 18-point step from the margin origin, unless the
// value lies on a half-way point within rounding error. Nothing snaps while snapping is off or Alt is
// held.
draw::Point snap_point(draw::Point point, onestore::Point margin_origin, bool snap, bool alt);

// The abandoned gesture's previews are dropped with it.
inline void abandon_gesture(PointerMode& mode) { mode = pointer_mode::Idle{}; }

}  // namespace canvas
