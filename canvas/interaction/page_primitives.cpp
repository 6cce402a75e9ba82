#include "canvas/interaction/page_primitives.hpp"

#include <algorithm>
#include <set>
#include <utility>

#include "canvas/editor/edits.hpp"
#include "canvas/editor/ink/ink.hpp"
#include "canvas/editor/queries.hpp"
#include "canvas/editor/space/space.hpp"
#include "canvas/gpu/page/page_marks.hpp"
#include "canvas/gpu/page/rule_lines.hpp"
#include "canvas/gpu/page/space_tool.hpp"
#include "canvas/interaction/hit_test.hpp"
#include "canvas/interaction/page_frame.hpp"
#include "canvas/interaction/pointer.hpp"
#include "canvas/interaction/spelling.hpp"

namespace canvas {
namespace page_primitives_detail {

FrameError drawing_error(EditorError error) {
  return frame_error::Drawing{std::make_shared<const PageDrawFailure>(std::move(error))};
}

PageRect visible_rect(const PageCanvas& canvas) {
  const float z = canvas.zoom;
  return {(0 - canvas.scroll.x) / z, (0 - canvas.scroll.y) / z,
          (static_cast<float>(canvas.viewport.width) - canvas.scroll.x) / z,
          (static_cast<float>(canvas.viewport.height) - canvas.scroll.y) / z};
}

PageRect page_rect(const PageBox& b) {
  return {static_cast<float>(b.x0), static_cast<float>(b.y0), static_cast<float>(b.x1), static_cast<float>(b.y1)};
}
PageRect page_rect(const draw::Rectangle& r) { return {r.x0, r.y0, r.x1, r.y1}; }

const EditableOutline* width_preview(const PointerMode& mode) {
  if (const auto* resizing = std::get_if<pointer_mode::ResizingOutline>(&mode)) return resizing->preview.get();
  if (const auto* resizing = std::get_if<pointer_mode::ResizingColumn>(&mode)) return resizing->preview.get();
  return nullptr;
}

bool hovers_outline(const PageHit& hit) {
  return std::holds_alternative<page_hit::Text>(hit) || std::holds_alternative<page_hit::GrabBar>(hit) ||
         std::holds_alternative<page_hit::WidthHandle>(hit);
}
ExGuid hit_outline(const PageHit& hit) {
  if (const auto* h = std::get_if<page_hit::Text>(&hit)) return h->outline;
  if (const auto* h = std::get_if<page_hit::GrabBar>(&hit)) return h->outline;
  return std::get<page_hit::WidthHandle>(hit).outline;
}

// The page's objects and outlines: the picture set's list (its outline entries through the outline
// drawing), then the editable outlines that list does not name.
std::expected<void, FrameError> draw_objects(const PageCanvas& canvas, const OutlineDrawingContext& context,
                                             const PageView& view, std::vector<draw::RenderPrimitive>& out) {
  std::set<ExGuid> drawn;
  if (canvas.pictures) {
    auto done = draw_page_content(view, out, canvas.pictures->origin, &canvas.editor, context.object_move,
                                  theme_pair(context.colors), outline_drawing(context));
    if (!done) return std::unexpected(frame_error::Drawing{done.error()});
    for (const CanvasObject& object : canvas_objects(canvas)) {
      if (const auto* ref = std::get_if<canvas_object::OutlineRef>(&object)) drawn.insert(ref->outline);
    }
  }
  // An outline begun on empty page is not listed until it gets content; it is drawn in its place.
  std::vector<const EditableOutline*> outlines = editor_outlines(canvas.editor);
  if (const auto* begun = std::get_if<active_outline_kind::New>(&canvas.editor.active); begun && begun->outline) {
    outlines.insert(outlines.begin() + static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(begun->index, outlines.size())),
                    begun->outline.get());
  }
  for (const EditableOutline* outline : outlines) {
    if (drawn.contains(outline->identity)) continue;
    if (auto done = draw_outline(context, outline->identity, {0, 0}, out); !done) {
      return std::unexpected(drawing_error(done.error()));
    }
  }
  return {};
}

std::expected<void, FrameError> draw_focus(const PageCanvas& canvas, const PointerPreview& preview, float px,
                                           std::vector<draw::RenderPrimitive>& out) {
  // A moved or resized object is framed where it would land; one no longer on the page fails the frame.
  const auto focused_rect = [&](const ExGuid& object, const char* missing) -> std::expected<PageRect, FrameError> {
    if (preview.object && preview.object->object == object) return page_rect(preview.object->rect);
    const std::optional<PageBox> box = focused_object_box(canvas);
    if (!box) return std::unexpected(frame_error::Message{missing});
    return page_rect(*box);
  };
  if (std::holds_alternative<object_focus::Placeholder>(canvas.focus)) {
    // A focus index beyond the placeholders does not come from the canvas's own focus changes: no frame.
    if (const std::optional<PageBox> box = focused_object_box(canvas)) {
      placeholder_focus_primitives(page_rect(*box), canvas.zoom, out);
    }
  } else if (const auto* file = std::get_if<object_focus::File>(&canvas.focus)) {
    auto rect = focused_rect(file->identity, "The selected file is missing.");
    if (!rect) return std::unexpected(rect.error());
    file_focus_primitives(*rect, px, out);
  } else if (const auto* picture = std::get_if<object_focus::Picture>(&canvas.focus)) {
    auto rect = focused_rect(picture->identity, "The selected picture is missing.");
    if (!rect) return std::unexpected(rect.error());
    picture_focus_primitives(*rect, px, out);
  }
  return {};
}

void draw_space_tool(const PageCanvas& canvas, draw::Point p, const PageRect& visible, float px,
                     std::vector<draw::RenderPrimitive>& out) {
  if (const auto* space = std::get_if<pointer_mode::InsertingSpace>(&canvas.pointer_mode)) {
    const float a = space->axis == 0 ? p.x : p.y;
    const SpaceTargets targets = space_targets(canvas.editor, space->axis, space->start);
    std::vector<PageRect> moving;
    moving.reserve(targets.targets.size());
    for (const SpaceTarget& target : targets.targets) moving.push_back(target.rect);
    space_tool_primitives(space->axis, space->start, space_band_end(space->start, a, targets.limit), moving, visible,
                          out, px);
  } else if (canvas.space_armed && canvas.hovering) {
    const std::uint8_t axis = space_axis_at(canvas, canvas.pointer.x);
    const float a = axis == 0 ? p.x : p.y;
    space_tool_primitives(axis, a, a, {}, visible, out, px);
  }
}

void draw_ink_gesture(const PageCanvas& canvas, const PageColors& colors, float px,
                      std::vector<draw::RenderPrimitive>& out) {
  if (!canvas.stroke) return;
  if (const auto* pen = std::get_if<tool_stroke::PenStroke>(&*canvas.stroke)) {
    const auto* tool = std::get_if<canvas_tool::Pen>(&canvas.tool);
    if (!tool) return;
    // The stroke as the pen will store it; without an identity to give it there is only nothing to show.
    auto stroke = make_ink_stroke(tool->pen.color, tool->pen.width, tool->pen.highlighter, pen->points, pen->pressures);
    if (!stroke) return;
    draw_ink({std::move(*stroke)}, {}, {0, 0}, colors.text, out);
  } else if (const auto* shape = std::get_if<tool_stroke::Shape>(&*canvas.stroke)) {
    const auto* tool = std::get_if<canvas_tool::Shape>(&canvas.tool);
    if (!tool) return;
    // The drawing the release would add, ending at the snapped pointer; nothing while it is at the start.
    const draw::Point end = snap_point(canvas, pointer_page_point(canvas));
    if (end == shape->start) return;
    const ShapeRecord& record = tool->shape;
    auto ink = shape_ink(record.kind, record.color, record.width, record.highlighter, shape->start, end);
    if (!ink) return;
    draw_ink(ink->strokes, ink->groups, {0, 0}, colors.text, out);
  } else if (const auto* lasso = std::get_if<tool_stroke::Lasso>(&*canvas.stroke)) {
    lasso_primitives(lasso->points, px, out);
  }
}

}  // namespace page_primitives_detail

std::string display_text(const FrameError& error) {
  return std::visit(onestore::overloaded{
                        [](const frame_error::Drawing& e) { return display_text(*e.error); },
                        [](const frame_error::Message& e) { return e.text; },
                    },
                    error);
}

PointerPreview pointer_preview(const PageCanvas& canvas) {
  using namespace page_primitives_detail;
  PointerPreview preview;
  preview.object = object_drag_preview(canvas);
  if (const EditableOutline* copy = width_preview(canvas.pointer_mode)) {
    preview.outline = outline_preview::OutlineResize{copy};
    return preview;
  }
  if (const std::optional<OutlineDragPlace> place = drag_preview(canvas)) {
    for (const EditableOutline* outline : editor_outlines(canvas.editor)) {
      if (outline->identity != place->outline) continue;
      preview.outline = outline_preview::OutlineMove{
          place->outline,
          {place->position.x - outline->x.value_or(0.0f), place->position.y - outline->y.value_or(0.0f)}};
      return preview;
    }
  }
  if (preview.object) return preview;
  if (canvas.hovering && !canvas.space_armed) {
    const CanvasPictures* pictures = canvas.pictures ? &*canvas.pictures : nullptr;
    if (const std::optional<PageHit> hit =
            hit_test_page(canvas, pictures, pointer_page_point(canvas), canvas.scale / canvas.zoom);
        hit && hovers_outline(*hit)) {
      preview.outline = outline_preview::Hover{hit_outline(*hit)};
    }
  }
  return preview;
}

std::expected<std::vector<draw::RenderPrimitive>, FrameError> page_primitives(const PageCanvas& canvas,
                                                                              const PageColors& colors) {
  using namespace page_primitives_detail;
  const PointerPreview preview = pointer_preview(canvas);
  const draw::Point p = pointer_page_point(canvas);
  const PageRect visible = visible_rect(canvas);
  const float px = canvas.scale / canvas.zoom;

  std::vector<draw::RenderPrimitive> out;
  rule_line_primitives(out, canvas.editor.rule_lines, canvas.editor.margin_origin, visible, px, colors.background);

  // The objects and the focus frame go to their own list, so a failure leaves the rule lines unmixed.
  std::vector<draw::RenderPrimitive> objects;
  const PageView view = canvas_page_view(canvas);
  const FrameRanges ranges = frame_ranges(canvas);
  std::optional<ParagraphFindings> spelling;
  if (canvas.spelling && canvas.spelling->state) {
    spelling = [&handle = *canvas.spelling](const FormattedText& text) { return request_findings(handle, text); };
  }
  OutlineDrawingContext context =
      outline_drawing_context(canvas, colors, preview.outline, ranges, spelling ? &*spelling : nullptr, &view);
  context.object_move = preview.object;
  if (auto drawn = draw_objects(canvas, context, view, objects); !drawn) return std::unexpected(drawn.error());
  if (auto drawn = draw_focus(canvas, preview, px, objects); !drawn) return std::unexpected(drawn.error());
  out.insert(out.end(), std::make_move_iterator(objects.begin()), std::make_move_iterator(objects.end()));

  if (std::holds_alternative<pointer_mode::Idle>(canvas.pointer_mode) && canvas.hovering && !canvas.space_armed) {
    if (const std::optional<PlayButton> button = play_button_at(canvas, p)) {
      play_button_primitives({button->left, button->top, button->right, button->bottom}, colors.background, out);
    }
  }
  draw_space_tool(canvas, p, visible, px, out);
  draw_ink_gesture(canvas, colors, px, out);
  if (const std::optional<PageRect> bounds =
          selected_drawings_bounds(canvas.editor.objects, canvas.selected_drawings, canvas.editor.drawing_drag)) {
    selected_drawings_primitives(*bounds, px, out);
  }
  return out;
}

}  // namespace canvas
