// The page canvas's construction, page replacement, focus and the calls that only set view state.
#include "canvas/interaction/page_canvas.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "canvas/document/walk.hpp"
#include "canvas/editor/edits.hpp"
#include "canvas/editor/geometry.hpp"
#include "canvas/editor/queries.hpp"
#include "canvas/editor/reload.hpp"
#include "canvas/gpu/page/picture/picture_jobs.hpp"
#include "canvas/interaction/view.hpp"

namespace canvas {

namespace page_canvas_detail {

// 100 % is one point shown at 96 / 72 pixels of the window's scale.
constexpr float kPixelsPerPoint = 96.0f / 72.0f;

// The view's first place on a page: the top of the scroll range, its left end, or its right end on a
// right-to-left page.
void scroll_to_start(PageCanvas& canvas) {
  const ScrollRange range = page_extent(canvas);
  canvas.scroll.y = -range.min_y;
  canvas.scroll.x = canvas.editor.rtl ? -range.max_x : -range.min_x;
}

// The editable outline of that identity as it stands now: the active working copy or new outline in
// place of its list entry.
const EditableOutline* current_outline(const PageEditor& editor, const ExGuid& identity) {
  const EditableOutline& active = active_outline(editor);
  if (active.identity == identity) return &active;
  for (const EditableOutline& outline : editor.outlines) {
    if (outline.identity == identity) return &outline;
  }
  return nullptr;
}

}  // namespace page_canvas_detail

const CanvasFailure* CanvasOutcome::failure() const {
  const auto* failed = std::get_if<canvas_result::Failed>(&result_);
  return failed ? failed->error.get() : nullptr;
}

PageCanvas new_canvas(PageEditor editor, LayoutContext layout, PagePictures pictures, draw::Point origin,
                      ViewportSize viewport, std::chrono::nanoseconds click_interval, float scale) {
  PageCanvas canvas{
      .editor = std::move(editor),
      .layout = layout,
      .spelling = std::nullopt,
      .search_hits = {},
      .selected_drawings = {},
      .stroke = std::nullopt,
      .pressure = std::nullopt,
      .tool = canvas_tool::SelectType{},
      .pictures = CanvasPictures{std::move(pictures), origin},
      .focus = object_focus::Text{},
      .caret_reset_at = std::chrono::steady_clock::now(),
      .last_click = {},
      .click_interval = click_interval,
      .playback_highlight = std::nullopt,
      .pointer_mode = pointer_mode::Idle{},
      .picture_cache = std::make_shared<std::vector<DecodedPicture>>(),
      .pointer = {0, 0},
      .zoom_region = std::nullopt,
      .modifiers = {},
      .viewport = viewport,
      .scroll = {0, 0},
      .zoom = scale * page_canvas_detail::kPixelsPerPoint,
      .scale = scale,
      .caret_phase = 1.0f,
      .hovering = false,
      .space_armed = false,
      .window_focused = true,
      .snap_to_grid = true,
  };
  page_canvas_detail::scroll_to_start(canvas);
  return canvas;
}

PageEditor replace_page(PageCanvas& canvas, PageEditor editor, PagePictures pictures, draw::Point origin,
                        std::optional<ViewPlace> place) {
  editor.default_font = std::move(canvas.editor.default_font);
  PageEditor old = std::exchange(canvas.editor, std::move(editor));
  old.default_font = DefaultFont{};
  canvas.pictures = CanvasPictures{std::move(pictures), origin};

  // What belongs to the old page goes with it. The new editor has no pre-edit of the old focus to
  // finish, so the focus is set directly.
  abandon_gesture(canvas.pointer_mode);
  canvas.space_armed = false;
  canvas.focus = object_focus::Text{};
  canvas.selected_drawings.clear();
  canvas.stroke.reset();
  canvas.playback_highlight.reset();
  canvas.zoom_region.reset();
  canvas.search_hits.clear();

  if (place && place->selection) {
    canvas.scroll = place->scroll;
    clamp_offsets(canvas);
    // A place that no longer fits the page leaves the editor's own selection.
    if (focus_outline(canvas.editor, place->outline)) (void)set_selection(canvas.editor, *place->selection);
  } else {
    page_canvas_detail::scroll_to_start(canvas);
  }
  return old;
}

std::expected<void, CanvasFailure> restore_editor(PageCanvas& canvas, PageEditor editor) {
  // The earlier state is brought to the stored page the canvas shows now: what changed there since
  // wins, with the undo steps that touch it; the default font stays the canvas's.
  if (auto adopted = adopt_editor(canvas.editor, std::move(editor), canvas.layout); !adopted)
    return std::unexpected(CanvasFailure{adopted.error()});
  if (canvas.pictures) {
    auto refreshed = refresh_page_pictures(canvas.pictures->set, canvas.editor, canvas.layout);
    if (!refreshed) return std::unexpected(refreshed.error());
  }
  drop_stale_focus(canvas);
  return {};
}

// ---- focus ---------------------------------------------------------------------------------------------

const std::vector<CanvasObject>& canvas_objects(const PageCanvas& canvas) {
  if (canvas.pictures && canvas.pictures->set.objects) return *canvas.pictures->set.objects;
  return canvas.editor.objects;
}

void set_focus(PageCanvas& canvas, ObjectFocus focus) {
  if (focus == canvas.focus) return;
  if (canvas.editor.provisional) finish_provisional_edit(canvas.editor);
  abandon_gesture(canvas.pointer_mode);
  canvas.focus = std::move(focus);
}

std::optional<PageBox> focused_object_box(const PageCanvas& canvas) {
  const draw::Point origin = canvas.pictures ? canvas.pictures->origin : draw::Point{};
  const auto moved = [&](double x0, double y0, double x1, double y1) {
    return PageBox{x0 + origin.x, y0 + origin.y, x1 + origin.x, y1 + origin.y};
  };
  return std::visit(
      onestore::overloaded{
          [](const object_focus::Text&) -> std::optional<PageBox> { return std::nullopt; },
          [&](const object_focus::Placeholder& focus) -> std::optional<PageBox> {
            std::uint64_t index = 0;
            for (const CanvasObject& object : canvas_objects(canvas)) {
              const auto* placeholder = std::get_if<canvas_object::Placeholder>(&object);
              if (!placeholder) continue;
              if (index++ != focus.index) continue;
              const PlaceholderBounds b = placeholder_bounds(placeholder->box);
              return moved(b.x0, b.y0, b.x1, b.y1);
            }
            return std::nullopt;
          },
          [&](const object_focus::Picture& focus) -> std::optional<PageBox> {
            const std::optional<PictureBox> box = object_box(canvas.editor, focus.identity);
            if (!box) return std::nullopt;
            return moved(box->x, box->y, static_cast<double>(box->x) + box->width,
                         static_cast<double>(box->y) + box->height);
          },
          [&](const object_focus::File& focus) -> std::optional<PageBox> {
            const std::optional<PageRect> frame = object_frame(canvas.editor, focus.identity);
            if (!frame) return std::nullopt;
            return moved(frame->x0, frame->y0, frame->x1, frame->y1);
          },
      },
      canvas.focus);
}

bool focus_target_exists(const PageCanvas& canvas) {
  return std::holds_alternative<object_focus::Text>(canvas.focus) || focused_object_box(canvas).has_value();
}

void drop_stale_focus(PageCanvas& canvas) {
  if (!focus_target_exists(canvas)) set_focus(canvas, object_focus::Text{});
}

// ---- view state ----------------------------------------------------------------------------------------

CanvasOutcome set_window_focused(PageCanvas& canvas, bool focused) {
  canvas.window_focused = focused;
  if (!focused) {
    abandon_gesture(canvas.pointer_mode);
    canvas.space_armed = false;
    canvas.stroke.reset();
    // Drawings dragged when the window went away stay where they were.
    canvas.editor.drawing_drag.reset();
  }
  return clamp_scroll(canvas);
}

CanvasOutcome set_modifiers(PageCanvas& canvas, Modifiers modifiers) {
  canvas.modifiers = modifiers;
  // A dragged outline's drop place depends on Alt.
  if (std::holds_alternative<pointer_mode::MovingOutline>(canvas.pointer_mode)) return clamp_scroll(canvas);
  return CanvasOutcome::unchanged();
}

CanvasOutcome set_scale_factor(PageCanvas& canvas, float scale) {
  const float r = scale / canvas.scale;
  canvas.scroll.x *= r;
  canvas.scroll.y *= r;
  canvas.zoom *= r;
  canvas.scale = scale;
  clamp_offsets(canvas);
  return CanvasOutcome::unchanged(kViewMoved);
}

std::expected<draw::Rectangle, EditError> caret_rect(const PageCanvas& canvas) {
  const EditableOutline& outline = active_outline(canvas.editor);
  const OutlineSelection& s = outline.selection;
  // The caret box itself has no width; the rectangle gets at least a pixel.
  auto box = caret_rect(canvas.editor, s.focus_element, s.focus_offset, s.focus_affinity == 1, 0.0f);
  if (!box) return std::unexpected(box.error());
  draw::Point origin{outline.x.value_or(0.0f), outline.y.value_or(0.0f)};
  const std::optional<OutlineDragPlace> preview = drag_preview(canvas);
  if (preview && preview->outline == outline.identity) origin = preview->position;
  const float x = static_cast<float>(static_cast<double>(origin.x) + box->x0);
  const float y = static_cast<float>(static_cast<double>(origin.y) + box->y0);
  const float left = canvas.scroll.x + x * canvas.zoom;
  const float top = canvas.scroll.y + y * canvas.zoom;
  const float width = std::max((box->x1 - box->x0) * canvas.zoom, 1.0f);
  const float height = std::max((box->y1 - box->y0) * canvas.zoom, 1.0f);
  return draw::Rectangle{left, top, left + width, top + height};
}

void zoom_about(PageCanvas& canvas, draw::Point anchor, float factor) {
  const float old_zoom = canvas.zoom;
  const draw::Rectangle visible{(0 - canvas.scroll.x) / old_zoom, (0 - canvas.scroll.y) / old_zoom,
                                (static_cast<float>(canvas.viewport.width) - canvas.scroll.x) / old_zoom,
                                (static_cast<float>(canvas.viewport.height) - canvas.scroll.y) / old_zoom};
  if (!canvas.zoom_region) {
    canvas.zoom_region = visible;
  } else {
    draw::Rectangle& r = *canvas.zoom_region;
    r = {std::fmin(r.x0, visible.x0), std::fmin(r.y0, visible.y0), std::fmax(r.x1, visible.x1),
         std::fmax(r.y1, visible.y1)};
  }
  const float new_zoom = std::clamp(old_zoom * factor, canvas.scale / 3.0f, canvas.scale * 16.0f / 3.0f);
  canvas.zoom = new_zoom;
  canvas.scroll.x = anchor.x - (anchor.x - canvas.scroll.x) / old_zoom * new_zoom;
  canvas.scroll.y = anchor.y - (anchor.y - canvas.scroll.y) / old_zoom * new_zoom;
}

PendingPageChanges take_page_changes(PageCanvas& canvas) { return take_page_changes(canvas.editor); }

CanvasOutcome set_playback_highlight(PageCanvas& canvas, std::optional<PlaybackHighlight> range) {
  if (!range) {
    if (!canvas.playback_highlight) return CanvasOutcome::unchanged();
    canvas.playback_highlight.reset();
    return CanvasOutcome::unchanged(kRedraw);
  }
  if (canvas.playback_highlight == range) return CanvasOutcome::unchanged();
  canvas.playback_highlight = range;
  const EditableOutline* outline = page_canvas_detail::current_outline(canvas.editor, range->outline);
  if (!outline || canvas.viewport.width == 0 || canvas.viewport.height == 0) return CanvasOutcome::unchanged(kRedraw);
  auto rects = selection_rectangles(*outline, range->range);
  if (!rects) return CanvasOutcome::failed(rects.error());
  if (const std::optional<PageRect> shown = rect_union(*rects)) {
    const double dx = outline->x.value_or(0.0f);
    const double dy = outline->y.value_or(0.0f);
    reveal_rect(canvas, {shown->x0 + dx, shown->y0 + dy, shown->x1 + dx, shown->y1 + dy}, std::nullopt);
  }
  clamp_offsets(canvas);
  return CanvasOutcome::unchanged(kViewMoved);
}

std::optional<PlaybackHighlight> playback_paragraph_range(const PageCanvas& canvas, const onestore::Guid& recording,
                                                          std::uint32_t position) {
  const std::optional<PlaybackParagraph> found = paragraph_at_playback(canvas.editor, recording, position);
  if (!found) return std::nullopt;
  for (const EditableOutline* outline : editor_outlines(canvas.editor)) {
    // A selection counts text paragraphs only: pictures, files and tables before the note take no index.
    ElementWalk walk = outline_elements(outline->document);
    for (std::uint64_t element = 0; const std::optional<ElementRef> at = next_element(walk);) {
      const onestore::TextObject* text = text_object(*at->paragraph);
      if (!text) continue;
      if (at->paragraph->id == found->paragraph) {
        return PlaybackHighlight{outline->identity, OutlineSelection{element, 0, element, leaf_length(text->text), 0, 0}};
      }
      ++element;
    }
  }
  return std::nullopt;
}

namespace page_canvas_detail {

// The pictures of the area the viewport shows at the scroll offsets, in the set's coordinates; the
// editor's objects stand in for a set without its own list. True when every visible one is ready.
bool request_pictures_at(const PageCanvas& canvas, PagePictures& set, const PageEditor* editor, draw::Point origin,
                         draw::Point scroll, draw::LinearRgba background, draw::LinearRgba text,
                         const WakeHandle& wake) {
  const float z = canvas.zoom;
  const draw::Point o = origin;
  const PageArea visible{(0 - scroll.x) / z - o.x, (0 - scroll.y) / z - o.y,
                         (static_cast<float>(canvas.viewport.width) - scroll.x) / z - o.x,
                         (static_cast<float>(canvas.viewport.height) - scroll.y) / z - o.y};
  return picture_jobs(set, editor, visible, background, text, wake, z);
}

}  // namespace page_canvas_detail

void request_visible_pictures(PageCanvas& canvas, draw::LinearRgba background, draw::LinearRgba text,
                              const WakeHandle& wake) {
  if (!canvas.pictures) return;
  // Whether everything is ready matters only to a synchronous waiter; the frame loop is woken instead.
  (void)page_canvas_detail::request_pictures_at(canvas, canvas.pictures->set, &canvas.editor, canvas.pictures->origin,
                                                canvas.scroll, background, text, wake);
  // A picture found undecodable becomes the placeholder that says so.
  const auto& held = canvas.pictures->set.pictures;
  const bool failed = std::ranges::any_of(canvas.editor.objects, [&](const CanvasObject& object) {
    const auto* picture = std::get_if<canvas_object::Picture>(&object);
    if (!picture) return false;
    const auto found = held.find(picture->image.id);
    return found != held.end() && found->second.failed;
  });
  if (!failed) return;
  std::vector<CanvasObject> objects = canvas.editor.objects;
  // Should the caption not lay out, the box stays as it is.
  if (prepare_page_objects(canvas.pictures->set, objects, canvas.layout)) canvas.editor.objects = std::move(objects);
}

bool request_pictures_in_view(const PageCanvas& canvas, PagePictures& pictures, const PageEditor& editor,
                              draw::Point origin, draw::LinearRgba background, draw::LinearRgba text,
                              const WakeHandle& wake) {
  // A page about to be shown opens with its origin 48 pixels (at the scale) inside the viewport.
  const float offset = 48.0f * canvas.scale;
  return page_canvas_detail::request_pictures_at(canvas, pictures, &editor, origin, {offset, offset}, background, text,
                                                 wake);
}

// ---- what the view reads of the gesture ---------------------------------------------------------------

draw::Point snap_point(draw::Point point, onestore::Point margin_origin, bool snap, bool alt) {
  if (!snap || alt) return point;
  const auto axis = [](float v, float origin) {
    const float d = (v - origin) / 18.0f;
    const float r = std::round(d);
    // A value on a half-way point within rounding error would flip between two steps.
    if (std::fabs(std::fabs(d - r) - 0.5f) <= std::fmax(std::fabs(d), 1.0f) * 0x1p-23f) return v;
    return origin + 18.0f * r;
  };
  return {axis(point.x, margin_origin.first), axis(point.y, margin_origin.second)};
}

draw::Point snap_point(const PageCanvas& canvas, draw::Point point) {
  return snap_point(point, canvas.editor.margin_origin, canvas.snap_to_grid, canvas.modifiers.alt);
}

draw::Point pointer_page_point(const PageCanvas& canvas) {
  return {(canvas.pointer.x - canvas.scroll.x) / canvas.zoom, (canvas.pointer.y - canvas.scroll.y) / canvas.zoom};
}

std::optional<OutlineDragPlace> drag_preview(const PageCanvas& canvas) {
  const auto* moving = std::get_if<pointer_mode::MovingOutline>(&canvas.pointer_mode);
  if (!moving) return std::nullopt;
  const EditableOutline* outline = page_canvas_detail::current_outline(canvas.editor, moving->outline);
  if (!outline) return std::nullopt;
  if (moving->pending) return OutlineDragPlace{outline->identity, {outline->x.value_or(0.0f), outline->y.value_or(0.0f)}};
  const draw::Point p = pointer_page_point(canvas);
  return OutlineDragPlace{outline->identity, snap_point(canvas, {p.x - moving->grab.x, p.y - moving->grab.y})};
}

}  // namespace canvas
