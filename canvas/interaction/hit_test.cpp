// Hit testing over the canvas and the pointer cursor.
#include "canvas/interaction/hit_test.hpp"

#include <algorithm>
#include <array>
#include <set>

#include "canvas/editor/links.hpp"
#include "canvas/editor/pointer.hpp"
#include "canvas/editor/queries.hpp"
#include "canvas/interaction/pointer.hpp"

namespace canvas {

namespace hit_test_detail {

constexpr std::array<std::string_view, 11> kCursorNames = {
    "default",     "text",        "pointer",    "move",       "ew-resize", "ns-resize",
    "nwse-resize", "nesw-resize", "row-resize", "col-resize", "crosshair",
};

// The cursor over a picture's handle: none or (0, 0) moves it.
PointerCursor handle_cursor(std::optional<PictureHandle> handle) {
  if (!handle || (handle->x == 0 && handle->y == 0)) return PointerCursor::Move;
  if (handle->y == 0) return PointerCursor::EwResize;
  if (handle->x == 0) return PointerCursor::NsResize;
  return handle->x == handle->y ? PointerCursor::NwseResize : PointerCursor::NeswResize;
}

PointerCursor idle_cursor(const PageCanvas& canvas, draw::Point point, const std::optional<PageHit>& hit) {
  if (!hit) return PointerCursor::Text;
  return std::visit(
      onestore::overloaded{
          [](const page_hit::DateTime&) { return PointerCursor::Pointer; },
          [](const page_hit::WidthHandle&) { return PointerCursor::EwResize; },
          [](const page_hit::ColumnBorder&) { return PointerCursor::ColResize; },
          [&](const page_hit::Text& text) {
            return link_address_at_point(canvas.editor, text.outline, point.x, point.y) ? PointerCursor::Pointer
                                                                                      : PointerCursor::Text;
          },
          [](const page_hit::GrabBar&) { return PointerCursor::Move; },
          [](const page_hit::Placeholder&) { return PointerCursor::Default; },
          [](const page_hit::CheckBox&) { return PointerCursor::Default; },
          [&](const page_hit::Picture& picture) {
            if (!picture.handle && canvas.modifiers.control && picture_link(canvas.editor, picture.object)) {
              return PointerCursor::Pointer;
            }
            return handle_cursor(picture.handle);
          },
          [](const page_hit::File&) { return PointerCursor::Default; },
          [](const page_hit::ObjectCheckBox&) { return PointerCursor::Default; },
      },
      *hit);
}

}  // namespace hit_test_detail

std::optional<PageHit> hit_test_page(const PageCanvas& canvas, const CanvasPictures* pictures, draw::Point point,
                                     float px) {
  const std::vector<const EditableOutline*> outlines = editor_outlines(canvas.editor);
  // The outlines the set lists are tested in its list's order, at its drawing origin.
  std::set<ExGuid> listed;
  const std::vector<CanvasObject>* objects = nullptr;
  const Definitions* definitions = nullptr;
  if (pictures) {
    objects = pictures->set.objects ? &*pictures->set.objects : &canvas.editor.objects;
    definitions = pictures->set.objects ? &pictures->set.definitions : &canvas.editor.definitions;
    for (const CanvasObject& object : *objects) {
      if (const auto* ref = std::get_if<canvas_object::OutlineRef>(&object)) listed.insert(ref->outline);
    }
  }
  for (std::uint8_t pass = 0; pass < 3; ++pass) {
    for (auto outline = outlines.rbegin(); outline != outlines.rend(); ++outline) {
      if (listed.contains((*outline)->identity)) continue;
      if (auto hit = outline_hit(**outline, point, pass, px)) return hit;
    }
    if (!objects) continue;
    const draw::Point local{point.x - pictures->origin.x, point.y - pictures->origin.y};
    if (auto hit = hit_test_canvas_objects(*objects, *definitions, &canvas.editor, local, pass, px)) return hit;
  }
  return std::nullopt;
}

std::optional<PageHit> hit_test_at(const PageCanvas& canvas, draw::Point point) {
  const float px = canvas.scale / canvas.zoom;
  if (const auto* picture = std::get_if<object_focus::Picture>(&canvas.focus)) {
    if (const std::optional<PageBox> box = focused_object_box(canvas)) {
      const draw::Rectangle rect{static_cast<float>(box->x0), static_cast<float>(box->y0),
                                 static_cast<float>(box->x1), static_cast<float>(box->y1)};
      if (auto handle = picture_handle_at(rect, point, px)) return page_hit::Picture{picture->identity, handle};
    }
  }
  return hit_test_page(canvas, canvas.pictures ? &*canvas.pictures : nullptr, point, px);
}

std::string_view cursor_name(PointerCursor cursor) {
  return hit_test_detail::kCursorNames.at(static_cast<std::size_t>(cursor));
}

PointerCursor pointer_cursor(const PageCanvas& canvas) {
  using namespace hit_test_detail;
  if (const auto* space = std::get_if<pointer_mode::InsertingSpace>(&canvas.pointer_mode)) {
    return space->axis == 0 ? PointerCursor::ColResize : PointerCursor::RowResize;
  }
  if (canvas.space_armed) {
    return space_axis_at(canvas, canvas.pointer.x) == 0 ? PointerCursor::ColResize : PointerCursor::RowResize;
  }
  const draw::Point p = pointer_page_point(canvas);
  if (inside_selected_drawings(canvas, p)) return PointerCursor::Move;
  if (!std::holds_alternative<canvas_tool::SelectType>(canvas.tool)) return PointerCursor::Crosshair;
  const bool idle = std::holds_alternative<pointer_mode::Idle>(canvas.pointer_mode);
  if (idle && play_button_at(canvas, p)) return PointerCursor::Pointer;
  const std::optional<PageHit> hit = hit_test_at(canvas, p);
  return std::visit(
      onestore::overloaded{
          [](const pointer_mode::ResizingOutline&) { return PointerCursor::EwResize; },
          [](const pointer_mode::ResizingColumn&) { return PointerCursor::ColResize; },
          [](const pointer_mode::MovingOutline&) { return PointerCursor::Move; },
          [](const pointer_mode::MovingObject& moving) {
            const PictureHandle handle{moving.handle_x, moving.handle_y};
            return handle_cursor(handle);
          },
          [&](const pointer_mode::Idle&) { return idle_cursor(canvas, p, hit); },
          [](const auto&) { return PointerCursor::Text; },
      },
      canvas.pointer_mode);
}

}  // namespace canvas
