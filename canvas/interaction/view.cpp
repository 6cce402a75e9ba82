// Scrolling, zoom, the page extent, revealing and the caret blink.
#include "canvas/interaction/view.hpp"

#include <algorithm>
#include <cmath>
#include <set>

#include "canvas/editor/caret.hpp"
#include "canvas/editor/geometry.hpp"
#include "canvas/outline/drawing.hpp"
#include "draw/edit/caret.hpp"

namespace canvas {

namespace view_detail {

constexpr float kPixelsPerPoint = 96.0f / 72.0f;
constexpr float kNearMargin = 11.0f;      // pixels × scale before the content's left and top edges
constexpr float kFarMargin = 36.0f;       // points past its right and bottom edges
constexpr float kMarkerStart = -7.5f;     // an outline's left edge reaches at least this far
constexpr float kGrabBarHeight = 6.0f;    // above an outline, points
constexpr float kRevealMargin = 16.0f;    // pixels × scale

void add(std::optional<draw::Rectangle>& bounds, const draw::Rectangle& r) {
  // fmin and fmax pass over a NaN operand, as every union of the page's geometry does.
  if (!bounds) {
    bounds = r;
    return;
  }
  bounds = draw::Rectangle{std::fmin(bounds->x0, r.x0), std::fmin(bounds->y0, r.y0), std::fmax(bounds->x1, r.x1),
                           std::fmax(bounds->y1, r.y1)};
}

// One axis of a reveal: `scroll` moves just enough to bring [near, far] (points) within the margins.
void reveal_axis(float& scroll, double viewport, double scale, double zoom, double t0, double t1,
                 std::optional<std::pair<double, double>> context) {
  const double m = std::min(kRevealMargin * scale, viewport / 4);
  // A target in view moves nothing: a click near an outline's edge keeps the page where it is.
  if (t0 * zoom + scroll >= m && t1 * zoom + scroll <= viewport - m) return;
  double near = t0;
  double far = t1;
  if (context) {
    const double u0 = std::min(t0, context->first);
    const double u1 = std::max(t1, context->second);
    // A context that fits is shown whole, so a short outline stays in view with its caret.
    if ((u1 - u0) * zoom <= viewport - 2 * m) {
      near = u0;
      far = u1;
    }
  }
  const double start = near * zoom + scroll;
  const double end = far * zoom + scroll;
  if (start < m) {
    scroll = static_cast<float>(scroll + (m - start));
  } else if (end > viewport - m) {
    scroll = static_cast<float>(scroll + ((viewport - m) - end));
  }
}

}  // namespace view_detail

// ---- the page extent and clamping ---------------------------------------------------------------------

std::optional<draw::Rectangle> content_bounds(const PageCanvas& canvas) {
  using namespace view_detail;
  const PageEditor& editor = canvas.editor;
  const std::vector<CanvasObject>& objects = canvas_objects(canvas);
  const draw::Point origin = canvas.pictures ? canvas.pictures->origin : draw::Point{};
  // The outlines the picture set lists stand at its drawing origin, like its other objects.
  std::set<ExGuid> listed;
  for (const CanvasObject& object : objects) {
    if (const auto* ref = std::get_if<canvas_object::OutlineRef>(&object)) listed.insert(ref->outline);
  }

  std::optional<draw::Rectangle> bounds;
  const auto add_outline = [&](const EditableOutline& outline) {
    const PageRect b = outline_bounds(outline);
    // Note: the outline frame (outline_frame_rect) measures the same reach from its own start; once the
    // frame geometry is shared with the page drawing, both edges should come from that one place.
    const OutlineMargins margins = outline_margins(outline.layout);
    const float reach = marker_reach(margins, kMarkerStart, -margins.tag_column);
    draw::Rectangle r{b.x0 + reach, b.y0 - kGrabBarHeight, b.x1, b.y1};
    if (listed.contains(outline.identity)) r = {r.x0 + origin.x, r.y0 + origin.y, r.x1 + origin.x, r.y1 + origin.y};
    add(bounds, r);
  };
  const EditableOutline& active = active_outline(editor);
  for (const EditableOutline& outline : editor.outlines) {
    add_outline(outline.identity == active.identity ? active : outline);
  }
  // An outline not yet in the list still holds the caret.
  if (std::holds_alternative<active_outline_kind::New>(editor.active)) add_outline(active);

  for (const CanvasObject& object : objects) {
    const std::optional<PageRect> box = object_bounds(editor, object);
    if (!box) continue;
    add(bounds, {box->x0 + origin.x, box->y0 + origin.y, box->x1 + origin.x, box->y1 + origin.y});
  }
  return bounds;
}

ScrollRange page_extent(const PageCanvas& canvas) {
  using namespace view_detail;
  const draw::Rectangle b = content_bounds(canvas).value_or(draw::Rectangle{});
  const float z = canvas.zoom;
  const float near = kNearMargin * canvas.scale;
  const auto width = static_cast<float>(canvas.viewport.width);
  const auto height = static_cast<float>(canvas.viewport.height);
  ScrollRange range;
  range.min_x = b.x0 * z - near;
  // A left-to-right page reaches at least to its own left edge, so the view rests there whatever hangs
  // into the margin: a note tag left of its text shows in the margin and moves nothing else.
  if (!canvas.editor.rtl) range.min_x = std::min(range.min_x, 0.0f);
  range.min_y = b.y0 * z - near;
  // A right-to-left page gets the small margin of the left edge at its right edge.
  range.max_x = canvas.editor.rtl ? b.x1 * z + near - width : (b.x1 + kFarMargin) * z - width;
  range.max_y = (b.y1 + kFarMargin) * z - height;
  range.max_x = std::max(range.max_x, range.min_x);
  range.max_y = std::max(range.max_y, range.min_y);
  if (canvas.zoom_region) {
    const draw::Rectangle& r = *canvas.zoom_region;
    range.min_x = std::min(range.min_x, r.x0 * z);
    range.min_y = std::min(range.min_y, r.y0 * z);
    range.max_x = std::max(range.max_x, r.x1 * z - width);
    range.max_y = std::max(range.max_y, r.y1 * z - height);
  }
  return range;
}

void clamp_offsets(PageCanvas& canvas) {
  const ScrollRange r = page_extent(canvas);
  if (std::isnan(r.min_x) || std::isnan(r.min_y) || std::isnan(r.max_x) || std::isnan(r.max_y)) {
    onestore::end_on_broken("scroll range", "the page extent's bounds are numbers");
  }
  canvas.scroll.x = -std::clamp(-canvas.scroll.x, r.min_x, r.max_x);
  canvas.scroll.y = -std::clamp(-canvas.scroll.y, r.min_y, r.max_y);
}

CanvasOutcome clamp_view(PageCanvas& canvas) {
  clamp_offsets(canvas);
  return CanvasOutcome::unchanged(kViewMoved);
}

CanvasOutcome clamp_scroll(PageCanvas& canvas) {
  clamp_offsets(canvas);
  canvas.caret_phase = 1.0f;
  canvas.caret_reset_at = std::chrono::steady_clock::now();
  return CanvasOutcome::unchanged(kEdited);
}

// ---- scrolling and zoom -------------------------------------------------------------------------------

CanvasOutcome scroll_by(PageCanvas& canvas, draw::Point delta) {
  if (canvas.modifiers.control) {
    zoom_about(canvas, canvas.pointer, std::exp(delta.y * 0.005f));
  } else {
    canvas.scroll.x += delta.x;
    canvas.scroll.y += delta.y;
  }
  return clamp_view(canvas);
}

CanvasOutcome zoom_at(PageCanvas& canvas, draw::Point anchor, float factor) {
  zoom_about(canvas, anchor, factor);
  return clamp_view(canvas);
}

CanvasOutcome set_zoom(PageCanvas& canvas, float level) {
  const float target = level * canvas.scale * view_detail::kPixelsPerPoint;
  // About the viewport's centre; but a page whose left edge is in view (as a zoomed-out page's is) is
  // zoomed about the view's left side, so that zooming back in does not hide that edge.
  // The left edge is the page's own, or that of content beyond it.
  const float left_edge = std::min(content_bounds(canvas).value_or(draw::Rectangle{}).x0, 0.0f) * canvas.zoom;
  const bool left_edge_shown = !canvas.editor.rtl && -canvas.scroll.x <= left_edge + 0.5f;
  const draw::Point anchor{left_edge_shown ? 0.0f : static_cast<float>(canvas.viewport.width) / 2,
                           static_cast<float>(canvas.viewport.height) / 2};
  zoom_about(canvas, anchor, target / canvas.zoom);
  return clamp_view(canvas);
}

CanvasOutcome scroll_to(PageCanvas& canvas, std::uint8_t axis, float position) {
  if (axis == 0) {
    canvas.scroll.x = -position;
  } else if (axis == 1) {
    canvas.scroll.y = -position;
  } else {
    onestore::end_on_broken("scroll axis", "a scroll bar is horizontal (0) or vertical (1)");
  }
  return clamp_view(canvas);
}

CanvasOutcome set_viewport_size(PageCanvas& canvas, ViewportSize size) {
  // The right edge of a right-to-left page stays where it was on screen.
  if (canvas.editor.rtl) {
    canvas.scroll.x += static_cast<float>(static_cast<double>(size.width) - canvas.viewport.width);
  }
  canvas.viewport = size;
  if (size.width == 0 || size.height == 0) return CanvasOutcome::unchanged();
  return clamp_view(canvas);
}

std::expected<void, CanvasFailure> page_move(PageCanvas& canvas, bool up, bool extend) {
  auto first = caret_rect(canvas);
  if (!first) return std::unexpected(first.error());
  const float c0 = first->y0;
  draw::Rectangle last = *first;
  while (std::fabs(last.y0 - c0) < static_cast<float>(canvas.viewport.height)) {
    // A collapsed caret's arrow step off the outline's first or last line would start a paragraph or an
    // outline there; an extending step stops at the line, and the caret is collapsed again after it.
    auto moved = move_caret(canvas.editor, canvas.layout, up ? CaretMotion::Up : CaretMotion::Down, true);
    if (!moved) return std::unexpected(moved.error());
    if (!extend) {
      OutlineSelection& s = active_outline(canvas.editor).selection;
      s.anchor_element = s.focus_element;
      s.anchor_offset = s.focus_offset;
      s.anchor_affinity = s.focus_affinity;
    }
    auto now = caret_rect(canvas);
    if (!now) return std::unexpected(now.error());
    // The first or last line was reached.
    if (*now == last) break;
    last = *now;
  }
  canvas.scroll.y -= last.y0 - c0;
  return {};
}

// ---- revealing ----------------------------------------------------------------------------------------

void reveal_rect(PageCanvas& canvas, PageBox target, std::optional<PageBox> context) {
  using namespace view_detail;
  const auto span = [](const std::optional<PageBox>& box, bool vertical) -> std::optional<std::pair<double, double>> {
    if (!box) return std::nullopt;
    return vertical ? std::pair{box->y0, box->y1} : std::pair{box->x0, box->x1};
  };
  reveal_axis(canvas.scroll.x, canvas.viewport.width, canvas.scale, canvas.zoom, target.x0, target.x1,
              span(context, false));
  reveal_axis(canvas.scroll.y, canvas.viewport.height, canvas.scale, canvas.zoom, target.y0, target.y1,
              span(context, true));
}

CanvasOutcome reveal_selection(PageCanvas& canvas) {
  using namespace view_detail;
  // An object deleted or undone away while it had the focus gives the focus back to the text.
  drop_stale_focus(canvas);
  if (canvas.viewport.width == 0 || canvas.viewport.height == 0) return clamp_scroll(canvas);
  PageBox target;
  std::optional<PageBox> context;
  if (std::holds_alternative<object_focus::Text>(canvas.focus)) {
    const EditableOutline& outline = active_outline(canvas.editor);
    const OutlineSelection& s = outline.selection;
    auto caret = caret_rect(canvas.editor, s.focus_element, s.focus_offset, s.focus_affinity == 1, 0.0f);
    if (!caret) return CanvasOutcome::failed(caret.error());
    const double dx = outline.x.value_or(0.0f);
    const double dy = outline.y.value_or(0.0f);
    target = {caret->x0 + dx, caret->y0 + dy, caret->x1 + dx, caret->y1 + dy};
    // Note: the outline's frame (outline_frame_rect), grab bar and width handle included, is the context
    // to use once the frame geometry is shared with the page drawing; its laid-out bounds stand for it.
    const PageRect b = outline_bounds(outline);
    context = PageBox{b.x0, b.y0, b.x1, b.y1};
  } else {
    if (!canvas.pictures) {
      onestore::end_on_broken("object focus", "an object has the focus only beside its picture set");
    }
    const std::optional<PageBox> box = focused_object_box(canvas);
    if (!box) onestore::end_on_broken("object focus", "the focused object is on the page");
    target = *box;
  }
  reveal_rect(canvas, target, context);
  return clamp_scroll(canvas);
}

// ---- the caret blink ----------------------------------------------------------------------------------

CaretTick caret_tick(PageCanvas& canvas, std::chrono::steady_clock::time_point now) {
  const bool text = std::holds_alternative<object_focus::Text>(canvas.focus);
  if (!canvas.window_focused || !text || !active_outline(canvas.editor).selection.collapsed()) return {};
  const draw::CaretPhase phase = draw::text_caret_phase(now - canvas.caret_reset_at);
  const bool changed = phase.opacity != canvas.caret_phase;
  canvas.caret_phase = phase.opacity;
  CaretTick tick{changed, std::nullopt};
  if (phase.next_change) tick.next = now + *phase.next_change;
  return tick;
}

}  // namespace canvas
