// The pointer's gestures: press, motion and release over the page canvas.
#include "canvas/interaction/pointer.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "canvas/editor/caret.hpp"
#include "canvas/editor/edits.hpp"
#include "canvas/editor/format/apply.hpp"
#include "canvas/editor/geometry.hpp"
#include "canvas/editor/ink/ink.hpp"
#include "canvas/editor/links.hpp"
#include "canvas/editor/pointer.hpp"
#include "canvas/editor/space/space.hpp"
#include "canvas/editor/table/table.hpp"
#include "canvas/interaction/hit_test.hpp"
#include "canvas/interaction/view.hpp"

namespace canvas {

namespace pointer_gesture_detail {

constexpr float kSpaceBandPixels = 48.0f;
constexpr float kDragThresholdPixels = 2.0f;
constexpr float kClickSlopPixels = 4.0f;
constexpr float kMinimumOutlineWidth = 36.0f;
constexpr float kNewOutlineWidth = 468.0f;
constexpr float kNewOutlineAbovePixels = 7.0f;
// A stroke keeps no two points closer than a hundredth of a millimetre.
constexpr float kPointSpacing = 72.0f / 2540.0f;
constexpr float kDrawingRadiusPixels = 4.0f;

CanvasOutcome failed(EditError error) { return CanvasOutcome::failed(error); }
CanvasOutcome failed(const EditorError& error) { return CanvasOutcome::failed(error); }

bool inside_viewport(const PageCanvas& canvas) {
  return canvas.pointer.x >= 0 && canvas.pointer.x < static_cast<float>(canvas.viewport.width) &&
         canvas.pointer.y >= 0 && canvas.pointer.y < static_cast<float>(canvas.viewport.height);
}

float drawing_radius(const PageCanvas& canvas) { return kDrawingRadiusPixels * canvas.scale / canvas.zoom; }

float distance(draw::Point a, draw::Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

bool before(std::uint64_t element_a, std::uint32_t offset_a, std::uint64_t element_b, std::uint32_t offset_b) {
  return element_a < element_b || (element_a == element_b && offset_a < offset_b);
}

// A selection's ends in document order, with their affinities.
struct OrderedRange {
  std::uint64_t start_element = 0;
  std::uint32_t start_offset = 0;
  std::uint8_t start_affinity = 0;
  std::uint64_t end_element = 0;
  std::uint32_t end_offset = 0;
  std::uint8_t end_affinity = 0;
};
OrderedRange ordered(const OutlineSelection& s) {
  if (before(s.focus_element, s.focus_offset, s.anchor_element, s.anchor_offset)) {
    return {s.focus_element, s.focus_offset, s.focus_affinity, s.anchor_element, s.anchor_offset, s.anchor_affinity};
  }
  return {s.anchor_element, s.anchor_offset, s.anchor_affinity, s.focus_element, s.focus_offset, s.focus_affinity};
}

ClickMode click_mode(std::uint8_t clicks) {
  return clicks == 1 ? ClickMode::Word : clicks == 2 ? ClickMode::Paragraph : ClickMode::Caret;
}

// The selection a drag to `range` makes from the press's `press` range: a caret drag moves the focus;
// a word or paragraph drag keeps the press's unit selected and reaches the far end of the unit under
// the pointer.
OutlineSelection dragged_selection(std::uint8_t clicks, const OutlineSelection& press, const OutlineSelection& range) {
  if (clicks == 0) {
    OutlineSelection out = press;
    out.focus_element = range.focus_element;
    out.focus_offset = range.focus_offset;
    out.focus_affinity = range.focus_affinity;
    return out;
  }
  const OrderedRange p = ordered(press);
  const OrderedRange r = ordered(range);
  if (before(r.start_element, r.start_offset, p.start_element, p.start_offset)) {
    return {p.end_element, p.end_offset, r.start_element, r.start_offset, p.end_affinity, r.start_affinity};
  }
  return {p.start_element, p.start_offset, r.end_element, r.end_offset, p.start_affinity, r.end_affinity};
}

bool is_free_object(const PageEditor& editor, const ExGuid& object) {
  return !locate_object_element(editor.outlines, object).has_value();
}

// --- The press, by what lies under the pointer ---

CanvasOutcome press_text(PageCanvas& canvas, const page_hit::Text& hit, std::uint8_t clicks, draw::Point p) {
  if (clicks == 0 && !canvas.modifiers.shift) {
    if (std::optional<std::string> address = link_address_at_point(canvas.editor, hit.outline, p.x, p.y)) {
      abandon_gesture(canvas.pointer_mode);
      return CanvasOutcome::request(canvas_request::FollowLink{std::move(*address)});
    }
  }
  const bool extend = canvas.modifiers.shift && std::holds_alternative<object_focus::Text>(canvas.focus) &&
                      active_outline(canvas.editor).identity == hit.outline;
  set_focus(canvas, object_focus::Text{});
  if (!focus_outline(canvas.editor, hit.outline)) return failed(EditError::InvalidRange);
  const OutlineSelection previous = active_outline(canvas.editor).selection;
  if (auto prepared = extend_outline_to_point(canvas.editor, canvas.layout, hit.outline, hit.point.x, hit.point.y);
      !prepared) {
    return failed(prepared.error());
  }
  auto selection = hit_test_point(canvas.editor, click_mode(clicks), hit.point.x, hit.point.y);
  if (!selection) return failed(selection.error());
  if (extend) {
    selection->anchor_element = previous.anchor_element;
    selection->anchor_offset = previous.anchor_offset;
    selection->anchor_affinity = previous.anchor_affinity;
  }
  if (!set_selection(canvas.editor, *selection)) return failed(EditError::InvalidRange);
  canvas.pointer_mode = pointer_mode::Selecting{clicks, *selection};
  return clamp_scroll(canvas);
}

CanvasOutcome press_empty_page(PageCanvas& canvas, draw::Point p) {
  const float px = canvas.scale / canvas.zoom;
  const draw::Point at = snap_point(canvas, {p.x, p.y - kNewOutlineAbovePixels * px});
  if (auto started = start_outline_at(canvas.editor, canvas.layout, at.x, at.y, kNewOutlineWidth); !started) {
    return failed(started.error());
  }
  set_focus(canvas, object_focus::Text{});
  canvas.pointer_mode = pointer_mode::Selecting{0, active_outline(canvas.editor).selection};
  return clamp_scroll(canvas);
}

CanvasOutcome press_hit(PageCanvas& canvas, const std::optional<PageHit>& hit, std::uint8_t clicks, draw::Point p) {
  if (!hit) return press_empty_page(canvas, p);
  return std::visit(
      onestore::overloaded{
          [&](const page_hit::DateTime& date) {
            finish_provisional_edit(canvas.editor);
            abandon_gesture(canvas.pointer_mode);
            return CanvasOutcome::request(canvas_request::ChangePageDateTime{date.which}, kEdited);
          },
          [&](const page_hit::WidthHandle& handle) {
            set_focus(canvas, object_focus::Text{});
            if (!focus_outline(canvas.editor, handle.outline)) return failed(EditError::InvalidRange);
            canvas.pointer_mode = pointer_mode::ResizingOutline{handle.grab, nullptr};
            return clamp_scroll(canvas);
          },
          [&](const page_hit::ColumnBorder& border) {
            set_focus(canvas, object_focus::Text{});
            if (!focus_outline(canvas.editor, border.outline)) return failed(EditError::InvalidRange);
            canvas.pointer_mode =
                pointer_mode::ResizingColumn{border.border.table, border.border.column, border.border.width, p.x,
                                             nullptr, 0.0f};
            return clamp_scroll(canvas);
          },
          [&](const page_hit::Text& text) { return press_text(canvas, text, clicks, p); },
          [&](const page_hit::GrabBar& bar) {
            set_focus(canvas, object_focus::Text{});
            // With every outline selected the drag moves them all, so the selection stays.
            if (whole_selection_mode(canvas.editor) != WholeSelectionMode::Page &&
                !focus_outline(canvas.editor, bar.outline)) {
              return failed(EditError::InvalidRange);
            }
            canvas.pointer_mode = pointer_mode::MovingOutline{bar.outline, bar.point, true, canvas.pointer};
            return clamp_scroll(canvas);
          },
          [&](const page_hit::Placeholder& placeholder) {
            set_focus(canvas, object_focus::Placeholder{placeholder.index});
            return clamp_scroll(canvas);
          },
          [&](const page_hit::CheckBox& box) {
            set_focus(canvas, object_focus::Text{});
            abandon_gesture(canvas.pointer_mode);
            auto toggled = toggle_paragraph_checkboxes(canvas.editor, canvas.layout, box.outline, box.box.owner);
            if (!toggled) return failed(toggled.error());
            return clamp_scroll(canvas);
          },
          [&](const page_hit::Picture& picture) {
            if (!picture.handle && canvas.modifiers.command) {
              if (std::optional<std::string> link = picture_link(canvas.editor, picture.object)) {
                abandon_gesture(canvas.pointer_mode);
                return CanvasOutcome::request(canvas_request::FollowLink{std::move(*link)});
              }
            }
            set_focus(canvas, object_focus::Picture{picture.object});
            const PictureHandle handle = picture.handle.value_or(PictureHandle{});
            canvas.pointer_mode = pointer_mode::MovingObject{handle.x, handle.y, picture.object, p, true, canvas.pointer};
            return clamp_scroll(canvas);
          },
          [&](const page_hit::File& file) {
            set_focus(canvas, object_focus::File{file.object});
            abandon_gesture(canvas.pointer_mode);
            if (clicks != 0) {
              if (const onestore::Attachment* object = find_attachment(canvas.editor, file.object)) {
                return CanvasOutcome::request(canvas_request::OpenObject{*object}, kEdited);
              }
            } else if (is_free_object(canvas.editor, file.object)) {
              canvas.pointer_mode = pointer_mode::MovingObject{0, 0, file.object, p, true, canvas.pointer};
            }
            return clamp_scroll(canvas);
          },
          [&](const page_hit::ObjectCheckBox& box) {
            set_focus(canvas, object_focus::Text{});
            abandon_gesture(canvas.pointer_mode);
            (void)toggle_object_checkboxes(canvas.editor, box.object);
            return clamp_scroll(canvas);
          },
      },
      *hit);
}

// --- Tool strokes ---

// A tool's press: the stroke it starts, or none for the selection tool outside the selected drawings.
std::optional<ToolStroke> tool_stroke_at(PageCanvas& canvas, draw::Point p) {
  return std::visit(
      onestore::overloaded{
          [&](const canvas_tool::SelectType&) -> std::optional<ToolStroke> {
            if (inside_selected_drawings(canvas, p)) return tool_stroke::MoveDrawings{p};
            return std::nullopt;
          },
          [&](const canvas_tool::Pen&) -> std::optional<ToolStroke> {
            tool_stroke::PenStroke stroke{{p}, {}};
            if (canvas.pressure) stroke.pressures.push_back(*canvas.pressure);
            return stroke;
          },
          [&](const canvas_tool::Shape&) -> std::optional<ToolStroke> {
            return tool_stroke::Shape{snap_point(canvas, p)};
          },
          [&](const canvas_tool::Eraser&) -> std::optional<ToolStroke> {
            return tool_stroke::Erase{p, erase_at(canvas.editor, p, p, false, drawing_radius(canvas))};
          },
          [&](const canvas_tool::Lasso&) -> std::optional<ToolStroke> {
            if (inside_selected_drawings(canvas, p)) return tool_stroke::MoveDrawings{p};
            canvas.selected_drawings.clear();
            return tool_stroke::Lasso{{p}};
          },
      },
      canvas.tool);
}

CanvasOutcome move_stroke(PageCanvas& canvas, ToolStroke& stroke, draw::Point p) {
  return std::visit(
      onestore::overloaded{
          [&](tool_stroke::PenStroke& pen) {
            if (!pen.points.empty() && distance(p, pen.points.back()) < kPointSpacing) {
              return CanvasOutcome::unchanged(kRedraw);
            }
            pen.points.push_back(p);
            if (!pen.pressures.empty()) pen.pressures.push_back(canvas.pressure.value_or(pen.pressures.back()));
            return CanvasOutcome::unchanged(kRedraw);
          },
          [&](tool_stroke::Lasso& lasso) {
            if (lasso.points.empty() || distance(p, lasso.points.back()) >= kPointSpacing) lasso.points.push_back(p);
            return CanvasOutcome::unchanged(kRedraw);
          },
          [&](tool_stroke::Erase& erase) {
            const bool changed = erase_at(canvas.editor, erase.last, p, erase.erased, drawing_radius(canvas));
            erase.last = p;
            if (!changed) return CanvasOutcome::unchanged();
            erase.erased = true;
            return clamp_scroll(canvas);
          },
          [&](tool_stroke::MoveDrawings& move) {
            canvas.editor.drawing_drag = DrawingDrag{canvas.selected_drawings, p.x - move.start.x, p.y - move.start.y};
            return CanvasOutcome::unchanged(kRedraw);
          },
          // The shape's end and the drag of drawings follow the pointer.
          [&](auto&) { return CanvasOutcome::unchanged(kRedraw); },
      },
      stroke);
}

CanvasOutcome release_stroke(PageCanvas& canvas, ToolStroke stroke, draw::Point p) {
  return std::visit(
      onestore::overloaded{
          [&](tool_stroke::PenStroke& pen) {
            const auto* tool = std::get_if<canvas_tool::Pen>(&canvas.tool);
            if (!tool) return CanvasOutcome::unchanged();
            auto identity = onestore::new_ex_guid();
            if (!identity) return failed(identity.error());
            auto made = make_ink_stroke(tool->pen.color, tool->pen.width, tool->pen.highlighter, pen.points, pen.pressures);
            if (!made) return failed(made.error());
            onestore::Ink ink;
            ink.id = *identity;
            ink.strokes.push_back(std::move(*made));
            if (auto added = add_drawing(canvas.editor, std::move(ink)); !added) return failed(added.error());
            return clamp_scroll(canvas);
          },
          [&](tool_stroke::Shape& shape) {
            const auto* tool = std::get_if<canvas_tool::Shape>(&canvas.tool);
            if (!tool) return CanvasOutcome::unchanged();
            const draw::Point end = snap_point(canvas, p);
            if (end == shape.start) return CanvasOutcome::unchanged(kRedraw);
            const ShapeRecord& record = tool->shape;
            auto ink = shape_ink(record.kind, record.color, record.width, record.highlighter, shape.start, end);
            if (!ink) return failed(ink.error());
            if (auto added = add_drawing(canvas.editor, std::move(*ink)); !added) return failed(added.error());
            return clamp_scroll(canvas);
          },
          [&](tool_stroke::Erase&) { return CanvasOutcome::unchanged(kRedraw); },
          [&](tool_stroke::Lasso& lasso) {
            lasso.points.push_back(p);
            canvas.selected_drawings.clear();
            for (const CanvasObject& object : canvas.editor.objects) {
              if (auto enclosed = drawing_in_lasso(lasso.points, object)) canvas.selected_drawings.push_back(*enclosed);
            }
            return CanvasOutcome::unchanged(kRedraw);
          },
          [&](tool_stroke::MoveDrawings& move) {
            // Released outside the window the drag only ends.
            const draw::Point offset =
                inside_viewport(canvas) ? draw::Point{p.x - move.start.x, p.y - move.start.y} : draw::Point{0, 0};
            (void)move_drawings(canvas.editor, canvas.selected_drawings, offset.x, offset.y);
            return clamp_scroll(canvas);
          },
      },
      stroke);
}

// --- Motion by gesture ---

CanvasOutcome move_selecting(PageCanvas& canvas, const pointer_mode::Selecting& selecting, draw::Point p) {
  const EditableOutline& outline = active_outline(canvas.editor);
  const float x = p.x - outline.x.value_or(0.0f), y = p.y - outline.y.value_or(0.0f);
  auto range = hit_test_point(canvas.editor, click_mode(selecting.clicks), x, y);
  if (!range) return failed(range.error());
  if (!set_selection(canvas.editor, dragged_selection(selecting.clicks, selecting.selection, *range))) {
    return failed(EditError::InvalidRange);
  }
  return clamp_scroll(canvas);
}

CanvasOutcome move_resizing_outline(PageCanvas& canvas, pointer_mode::ResizingOutline& resizing, draw::Point p) {
  const EditableOutline& outline = active_outline(canvas.editor);
  const float width = std::max(p.x - outline.x.value_or(0.0f) - resizing.grab, kMinimumOutlineWidth);
  // The grab offset is measured from the bounds' right edge, so the width is the bounds' too.
  const PageRect bounds = outline_bounds(outline);
  if (!resizing.preview && !(canvas.zoom * std::fabs(width - (bounds.x1 - bounds.x0)) > kDragThresholdPixels * canvas.scale)) {
    return CanvasOutcome::unchanged();
  }
  auto preview = relayout_outline_width(canvas.editor, canvas.layout, width);
  if (!preview) return failed(preview.error());
  resizing.preview = std::make_unique<EditableOutline>(std::move(*preview));
  return clamp_scroll(canvas);
}

CanvasOutcome move_resizing_column(PageCanvas& canvas, pointer_mode::ResizingColumn& resizing, draw::Point p) {
  const float width = resizing.width + (p.x - resizing.press_x);
  if (resizing.preview && resizing.preview_width == width) return CanvasOutcome::unchanged();
  auto preview = preview_column_width(canvas.editor, canvas.layout, resizing.table, resizing.column, width);
  if (!preview) return failed(preview.error());
  resizing.preview = std::make_unique<EditableOutline>(std::move(*preview));
  // The gesture keeps the width it asked for; the preview may have widened it to the narrowest column.
  resizing.preview_width = width;
  return clamp_scroll(canvas);
}

// A pending move becomes a drag once the pointer leaves the threshold on either axis.
void leave_pending(const PageCanvas& canvas, bool& pending, draw::Point press) {
  const float threshold = kDragThresholdPixels * canvas.scale;
  if (pending && (std::fabs(canvas.pointer.x - press.x) > threshold || std::fabs(canvas.pointer.y - press.y) > threshold)) {
    pending = false;
  }
}

}  // namespace pointer_gesture_detail

bool inside_selected_drawings(const PageCanvas& canvas, draw::Point point) {
  if (canvas.selected_drawings.empty()) return false;
  const std::optional<PageRect> b =
      selected_drawings_bounds(canvas.editor.objects, canvas.selected_drawings, canvas.editor.drawing_drag);
  return b && point.x >= b->x0 && point.x <= b->x1 && point.y >= b->y0 && point.y <= b->y1;
}

std::uint8_t space_axis_at(const PageCanvas& canvas, float x) {
  const float band = pointer_gesture_detail::kSpaceBandPixels * canvas.scale;
  return x < band || x > static_cast<float>(canvas.viewport.width) - band ? 0 : 1;
}

std::optional<PlayButton> play_button_at(const PageCanvas& canvas, draw::Point point) {
  std::optional<PlayButton> button = recording_button_at(canvas.editor, point);
  if (!button || !(point.x >= button->left && point.x <= button->right && point.y >= button->top &&
                   point.y <= button->bottom)) {
    return std::nullopt;
  }
  return button;
}

CanvasOutcome set_tool(PageCanvas& canvas, CanvasTool tool) {
  canvas.tool = std::move(tool);
  canvas.stroke.reset();
  canvas.editor.drawing_drag.reset();
  canvas.selected_drawings.clear();
  return CanvasOutcome::unchanged(kRedraw);
}

CanvasOutcome begin_insert_space(PageCanvas& canvas) {
  canvas.space_armed = true;
  abandon_gesture(canvas.pointer_mode);
  return CanvasOutcome::unchanged(kRedraw);
}

CanvasOutcome pointer_pressed(PageCanvas& canvas, std::chrono::steady_clock::time_point time) {
  using namespace pointer_gesture_detail;
  const draw::Point p = pointer_page_point(canvas);
  if (canvas.space_armed) {
    const auto* space = std::get_if<pointer_mode::InsertingSpace>(&canvas.pointer_mode);
    const std::uint8_t axis = space ? space->axis : space_axis_at(canvas, canvas.pointer.x);
    canvas.space_armed = false;
    set_focus(canvas, object_focus::Text{});
    abandon_gesture(canvas.pointer_mode);
    canvas.pointer_mode = pointer_mode::InsertingSpace{axis == 0 ? p.x : p.y, axis};
    return CanvasOutcome::unchanged(kRedraw);
  }
  if (canvas.hovering) {
    if (const std::optional<PlayButton> button = play_button_at(canvas, p)) {
      if (const onestore::Attachment* recording = find_recording_attachment(canvas.editor, button->recording)) {
        abandon_gesture(canvas.pointer_mode);
        return CanvasOutcome::request(canvas_request::PlayRecording{*recording, button->start}, kEdited);
      }
    }
  }
  if (std::optional<ToolStroke> stroke = tool_stroke_at(canvas, p)) {
    abandon_gesture(canvas.pointer_mode);
    canvas.stroke = std::move(stroke);
    return clamp_scroll(canvas);
  }
  canvas.selected_drawings.clear();
  const std::optional<PageHit> hit = hit_test_at(canvas, p);
  if (!hit) {
    if (std::optional<ExGuid> drawing = drawing_at(canvas.editor.objects, p, drawing_radius(canvas))) {
      set_focus(canvas, object_focus::Text{});
      canvas.selected_drawings = {*drawing};
      canvas.stroke = tool_stroke::MoveDrawings{p};
      return clamp_scroll(canvas);
    }
  }
  const std::uint8_t clicks =
      draw::count_clicks(canvas.last_click, time, canvas.pointer, canvas.click_interval, kClickSlopPixels * canvas.scale);
  return press_hit(canvas, hit, clicks, p);
}

CanvasOutcome pointer_moved(PageCanvas& canvas, draw::Point position) {
  using namespace pointer_gesture_detail;
  canvas.pointer = position;
  canvas.hovering = true;
  const draw::Point p = pointer_page_point(canvas);
  if (canvas.stroke) return move_stroke(canvas, *canvas.stroke, p);
  return std::visit(
      onestore::overloaded{
          [&](pointer_mode::Selecting& selecting) { return move_selecting(canvas, selecting, p); },
          [&](pointer_mode::ResizingOutline& resizing) { return move_resizing_outline(canvas, resizing, p); },
          [&](pointer_mode::ResizingColumn& resizing) { return move_resizing_column(canvas, resizing, p); },
          [&](pointer_mode::MovingOutline& moving) {
            leave_pending(canvas, moving.pending, moving.press);
            return clamp_scroll(canvas);
          },
          [&](pointer_mode::MovingObject& moving) {
            leave_pending(canvas, moving.pending, moving.press);
            return clamp_scroll(canvas);
          },
          [&](auto&) { return CanvasOutcome::unchanged(kRedraw); },
      },
      canvas.pointer_mode);
}

CanvasOutcome pointer_released(PageCanvas& canvas) {
  using namespace pointer_gesture_detail;
  const draw::Point p = pointer_page_point(canvas);
  if (canvas.stroke) {
    ToolStroke stroke = std::move(*canvas.stroke);
    canvas.stroke.reset();
    return release_stroke(canvas, std::move(stroke), p);
  }
  if (const auto* space = std::get_if<pointer_mode::InsertingSpace>(&canvas.pointer_mode)) {
    const pointer_mode::InsertingSpace drag = *space;
    abandon_gesture(canvas.pointer_mode);
    const float end = drag.axis == 0 ? p.x : p.y;
    if (auto applied = apply_space(canvas.editor, canvas.layout, drag.axis, drag.start, end - drag.start); !applied) {
      return failed(applied.error());
    }
    return clamp_scroll(canvas);
  }
  const bool inside = inside_viewport(canvas);
  const auto* moving = std::get_if<pointer_mode::MovingOutline>(&canvas.pointer_mode);
  const bool bar_click = moving && moving->pending;
  const std::optional<ExGuid> dragged = moving ? std::optional(moving->outline) : std::nullopt;
  std::optional<draw::Point> dropped;
  std::optional<draw::Point> offset;
  if (const std::optional<OutlineDragPlace> preview = drag_preview(canvas); preview && inside) {
    if (const std::optional<ObjectPosition> stored = outline_by_identity(canvas.editor, preview->outline)) {
      dropped = preview->position;
      offset = draw::Point{preview->position.x - stored->x.value_or(0.0f), preview->position.y - stored->y.value_or(0.0f)};
    }
  }
  if (const auto* object = std::get_if<pointer_mode::MovingObject>(&canvas.pointer_mode)) {
    const bool handle = object->handle_x != 0 || object->handle_y != 0;
    if (const std::optional<DragPreview> rect = object_drag_preview(canvas); rect && (handle || inside)) {
      const draw::Rectangle& r = rect->rect;
      if (auto placed = place_object(canvas.editor, canvas.layout, rect->object, r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0);
          !placed) {
        abandon_gesture(canvas.pointer_mode);
        return failed(placed.error());
      }
    }
  }
  PointerMode mode = std::exchange(canvas.pointer_mode, pointer_mode::Idle{});
  if (const auto* resizing = std::get_if<pointer_mode::ResizingColumn>(&mode); resizing && resizing->preview) {
    if (auto set = set_column_width(canvas.editor, canvas.layout, resizing->table, resizing->column,
                                    resizing->preview_width);
        !set) {
      return failed(set.error());
    }
  }
  if (const auto* resizing = std::get_if<pointer_mode::ResizingOutline>(&mode); resizing && resizing->preview) {
    const PageRect bounds = outline_bounds(*resizing->preview);
    if (auto resized = resize_outline(canvas.editor, canvas.layout, bounds.x1 - bounds.x0); !resized) {
      return failed(resized.error());
    }
  }
  if (bar_click) {
    if (!select_outline(canvas.editor, *dragged)) return failed(EditError::InvalidRange);
  } else if (dropped && dragged) {
    if (whole_selection_mode(canvas.editor) == WholeSelectionMode::Page) {
      if (auto moved = move_all_outlines(canvas.editor, offset->x, offset->y); !moved) return failed(moved.error());
    } else if (auto moved = move_outline(canvas.editor, *dragged, dropped->x, dropped->y); !moved) {
      return failed(moved.error());
    }
  }
  return clamp_scroll(canvas);
}

std::optional<DragPreview> object_drag_preview(const PageCanvas& canvas) {
  const auto* moving = std::get_if<pointer_mode::MovingObject>(&canvas.pointer_mode);
  if (!moving || moving->pending) return std::nullopt;
  const std::optional<PictureBox> box = object_box(canvas.editor, moving->object);
  if (!box) return std::nullopt;
  const draw::Point p = pointer_page_point(canvas);
  const draw::Point delta{p.x - moving->press_point.x, p.y - moving->press_point.y};
  const float w = box->width, h = box->height;
  if (moving->handle_x != 0 || moving->handle_y != 0) {
    float sx = (delta.x * moving->handle_x + w) / w;
    float sy = (delta.y * moving->handle_y + h) / h;
    if (moving->handle_x != 0 && moving->handle_y != 0) sx = sy = std::max(sx, sy);  // a corner keeps the ratio
    const float nw = std::max(w * sx, 1.0f), nh = std::max(h * sy, 1.0f);
    const float x = moving->handle_x < 0 ? box->x + w - nw : box->x;
    const float y = moving->handle_y < 0 ? box->y + h - nh : box->y;
    return DragPreview{moving->object, {x, y, x + nw, y + nh}};
  }
  draw::Point at{box->x, box->y};
  if (pointer_gesture_detail::is_free_object(canvas.editor, moving->object)) {
    at = snap_point(canvas, {box->x + delta.x, box->y + delta.y});
  }
  return DragPreview{moving->object, {at.x, at.y, at.x + w, at.y + h}};
}

}  // namespace canvas
