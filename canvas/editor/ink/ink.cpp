// Ink drawings: the pen's stroke, the edits on drawings and their geometry.
//
// Index:
//   1. The stroke hit rule
//   2. The stroke a pen stores
//   3. Edits
//   4. Geometry
#include "canvas/editor/ink/ink.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "canvas/editor/edits.hpp"
#include "canvas/editor/geometry.hpp"
#include "canvas/editor/object_edits.hpp"
#include "canvas/editor/page_changes.hpp"
#include "onestore/onestore.hpp"

namespace canvas {

// ---- 1. The stroke hit rule ------------------------------------------------------------------------------
//
// The query is a segment Q (one point for a click, the eraser's sweep since its last position) and a
// radius R. A stroke is touched when Q comes within half its larger pen side plus R of its first point or
// of a segment joining two of its consecutive points, the points moved by the drawing's position. Two
// segments that cross are at distance 0; otherwise their distance is the least of the four distances
// from an endpoint of one to the other. A stroke without points is never touched.

namespace ink_detail {

struct Vec {
  double x = 0;
  double y = 0;
};

Vec vec(draw::Point p) { return {p.x, p.y}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y; }
double cross(Vec a, Vec b) { return a.x * b.y - a.y * b.x; }

// A segment of length 0 is its first endpoint.
double point_segment_distance(Vec p, Vec a, Vec b) {
  const Vec d = b - a;
  const double length2 = dot(d, d);
  double t = 0;
  if (length2 > 0) t = std::clamp(dot(p - a, d) / length2, 0.0, 1.0);
  const Vec nearest{a.x + t * d.x, a.y + t * d.y};
  return std::hypot(p.x - nearest.x, p.y - nearest.y);
}

// Each segment's ends lie strictly on either side of the other's line.
bool segments_cross(Vec a, Vec b, Vec c, Vec d) {
  const double c_side = cross(b - a, c - a);
  const double d_side = cross(b - a, d - a);
  const double a_side = cross(d - c, a - c);
  const double b_side = cross(d - c, b - c);
  return ((c_side > 0 && d_side < 0) || (c_side < 0 && d_side > 0)) &&
         ((a_side > 0 && b_side < 0) || (a_side < 0 && b_side > 0));
}

double segment_distance(Vec a, Vec b, Vec c, Vec d) {
  if (segments_cross(a, b, c, d)) return 0;
  return std::min({point_segment_distance(a, c, d), point_segment_distance(b, c, d), point_segment_distance(c, a, b),
                   point_segment_distance(d, a, b)});
}

struct Query {
  Vec from;
  Vec to;
  double radius = 0;
};

bool stroke_touched(const onestore::InkStroke& stroke, Vec offset, const Query& q) {
  if (stroke.points.empty()) return false;
  const double reach = 0.5 * std::fmax(stroke.width, stroke.height) + q.radius;
  const auto at = [&](std::size_t i) { return Vec{stroke.points[i].first + offset.x, stroke.points[i].second + offset.y}; };
  if (point_segment_distance(at(0), q.from, q.to) <= reach) return true;
  for (std::size_t i = 1; i < stroke.points.size(); ++i) {
    if (segment_distance(q.from, q.to, at(i - 1), at(i)) <= reach) return true;
  }
  return false;
}

// A group is touched through its strokes or its own groups, at the drawing's offset.
bool group_touched(const onestore::Ink& group, Vec offset, const Query& q) {
  return std::ranges::any_of(group.strokes, [&](const onestore::InkStroke& s) { return stroke_touched(s, offset, q); }) ||
         std::ranges::any_of(group.groups, [&](const onestore::Ink& g) { return group_touched(g, offset, q); });
}

Vec position(const onestore::Ink& ink) { return {ink.layout.x.value_or(0.0f), ink.layout.y.value_or(0.0f)}; }

const onestore::Ink* drawing_in(const CanvasObject& object) {
  const auto* drawing = std::get_if<canvas_object::Drawing>(&object);
  return drawing ? &drawing->ink : nullptr;
}

}  // namespace ink_detail

// ---- 2. The stroke a pen stores ---------------------------------------------------------------------------

float in_stroke_units(float points) { return std::round(points * 2540.0f / 72.0f) * 72.0f / 2540.0f; }

std::expected<onestore::InkStroke, EditError> make_ink_stroke(std::optional<std::uint32_t> color,
                                                              float width_himetric, bool highlighter,
                                                              std::span<const draw::Point> points,
                                                              std::span<const float> pressures) {
  auto identity = onestore::new_ex_guid();
  if (!identity) return std::unexpected(identity.error());
  onestore::InkStroke stroke = stroke_pen(color, width_himetric, highlighter);
  stroke.id = *identity;
  for (const draw::Point& p : points) stroke.points.emplace_back(p.x, p.y);
  stroke.pressure.assign(pressures.begin(), pressures.end());
  // The store's own rounding of coordinates and pressures, so that what is stored reads back equal.
  return onestore::normalized_stroke(stroke);
}

onestore::InkStroke stroke_pen(std::optional<std::uint32_t> color, float width_himetric, bool highlighter) {
  onestore::InkStroke pen;
  pen.width = in_stroke_units(width_himetric * 72.0f / 2540.0f);
  pen.height = highlighter ? kHighlighterTipHeight : pen.width;
  pen.color = color;
  if (highlighter) {
    pen.transparency = 127;
    pen.pen_tip = 1;
    pen.raster_operation = 9;
  }
  return pen;
}

std::expected<onestore::Ink, EditError> shape_ink(std::uint8_t kind, std::optional<std::uint32_t> color,
                                                  float width_himetric, bool highlighter, draw::Point start,
                                                  draw::Point end) {
  // The store's builder rounds the paths and the shape as it stores them; its one failure is an identity
  // that cannot be drawn.
  auto ink = onestore::shape_ink(onestore::shape_kind_from_number(kind), {start.x, start.y}, {end.x, end.y},
                                 stroke_pen(color, width_himetric, highlighter));
  if (!ink) return std::unexpected(EditError::Identity);
  return std::move(*ink);
}

// ---- 3. Edits -----------------------------------------------------------------------------------------------

void push_journal_group(PageEditor& editor, std::vector<JournalEntry> entries) {
  if (entries.empty()) return;
  finish_provisional_edit(editor);
  editor.undo.push_back(JournalEntry{journal::Group{std::move(entries), false}});
  editor.redo.clear();
}

EditorStatus add_drawing(PageEditor& editor, onestore::Ink ink) {
  if (ink.strokes.empty()) return std::unexpected(EditorError{editor_error::InvalidGeometry{}});
  finish_provisional_edit(editor);
  const std::uint64_t index = editor.objects.size();
  insert_ink_object(editor, index, std::move(ink));
  editor.undo.push_back(JournalEntry{journal::InkObject{index, nullptr}});
  editor.redo.clear();
  return {};
}

namespace ink_detail {

// What the eraser does to one drawing: it leaves whole, or keeps these strokes.
struct Erasure {
  std::uint64_t index = 0;
  bool whole = false;
  std::vector<onestore::InkStroke> kept;
};

std::optional<Erasure> erasure(const onestore::Ink& ink, std::uint64_t index, const Query& q) {
  const Vec offset = position(ink);
  Erasure out{index, false, {}};
  bool erased = false;
  for (const onestore::InkStroke& stroke : ink.strokes) {
    if (stroke_touched(stroke, offset, q)) {
      erased = true;
    } else {
      out.kept.push_back(stroke);
    }
  }
  const bool group = std::ranges::any_of(ink.groups, [&](const onestore::Ink& g) { return group_touched(g, offset, q); });
  if (!erased && !group) return std::nullopt;
  // A shape or a grouped drawing is one thing to the user; a drawing of no strokes is not kept.
  out.whole = ink.shape.has_value() || !ink.groups.empty() || out.kept.empty();
  if (out.whole) out.kept.clear();
  return out;
}

}  // namespace ink_detail

bool erase_at(PageEditor& editor, draw::Point from, draw::Point to, bool continuing, float radius) {
  using namespace ink_detail;
  const Query q{vec(from), vec(to), radius};
  // Planned first, top drawing down, so that nothing changes when nothing is touched.
  std::vector<Erasure> plan;
  for (std::uint64_t i = editor.objects.size(); i-- > 0;) {
    const onestore::Ink* ink = drawing_in(editor.objects[i]);
    if (!ink) continue;
    if (auto erased = erasure(*ink, i, q)) plan.push_back(std::move(*erased));
  }
  if (plan.empty()) return false;
  finish_provisional_edit(editor);
  std::vector<JournalEntry> entries;
  for (Erasure& step : plan) {
    if (step.whole) {
      auto removed = std::make_unique<onestore::Ink>(remove_ink_object(editor, step.index));
      entries.push_back(JournalEntry{journal::InkObject{step.index, std::move(removed)}});
    } else {
      const ExGuid identity = drawing_in(editor.objects[step.index])->id;
      entries.push_back(JournalEntry{replace_ink_strokes(editor, identity, std::move(step.kept))});
    }
  }
  auto* group = continuing && !editor.undo.empty() ? std::get_if<journal::Group>(&editor.undo.back().kind) : nullptr;
  if (group) {
    for (JournalEntry& entry : entries) group->entries.push_back(std::move(entry));
    editor.redo.clear();
  } else {
    push_journal_group(editor, std::move(entries));
  }
  return true;
}

bool delete_drawings(PageEditor& editor, std::span<const ExGuid> drawings) {
  std::vector<JournalEntry> entries;
  for (std::uint64_t i = editor.objects.size(); i-- > 0;) {
    const onestore::Ink* ink = ink_detail::drawing_in(editor.objects[i]);
    if (!ink || std::ranges::find(drawings, ink->id) == drawings.end()) continue;
    auto removed = std::make_unique<onestore::Ink>(remove_ink_object(editor, i));
    entries.push_back(JournalEntry{journal::InkObject{i, std::move(removed)}});
  }
  const bool deleted = !entries.empty();
  push_journal_group(editor, std::move(entries));
  return deleted;
}

bool move_drawings(PageEditor& editor, std::span<const ExGuid> drawings, float dx, float dy) {
  editor.drawing_drag.reset();
  if (dx == 0 && dy == 0) return false;
  std::vector<JournalEntry> entries;
  for (const ExGuid& identity : drawings) {
    const auto found = std::ranges::find_if(editor.objects, [&](const CanvasObject& object) {
      const onestore::Ink* ink = ink_detail::drawing_in(object);
      return ink && ink->id == identity;
    });
    if (found == editor.objects.end()) continue;  // gone from the page since the drag began
    onestore::Ink* ink = &std::get<canvas_object::Drawing>(*found).ink;
    // An unset coordinate is recorded as 0, so that undo gives the store a position with both.
    const ObjectPosition previous{ink->layout.x.value_or(0.0f), ink->layout.y.value_or(0.0f), identity};
    ink->layout.x = *previous.x + dx;
    ink->layout.y = *previous.y + dy;
    record_page_ops(editor, position_page_changes(editor, previous));
    entries.push_back(JournalEntry{journal::ObjectPosition{previous}});
  }
  const bool moved = !entries.empty();
  push_journal_group(editor, std::move(entries));
  return moved;
}

// ---- 4. Geometry ------------------------------------------------------------------------------------------

std::optional<ExGuid> drawing_at(std::span<const CanvasObject> objects, draw::Point point, float radius) {
  using namespace ink_detail;
  const Query q{vec(point), vec(point), radius};
  for (std::size_t i = objects.size(); i-- > 0;) {
    const onestore::Ink* ink = drawing_in(objects[i]);
    if (ink && group_touched(*ink, position(*ink), q)) return ink->id;
  }
  return std::nullopt;
}

namespace ink_detail {

// Every point of the drawing's strokes and of its groups' strokes, at the drawing's offset.
void collect_points(const onestore::Ink& ink, Vec offset, std::vector<Vec>& out) {
  for (const onestore::InkStroke& stroke : ink.strokes) {
    for (const auto& [x, y] : stroke.points) out.push_back({x + offset.x, y + offset.y});
  }
  for (const onestore::Ink& group : ink.groups) collect_points(group, offset, out);
}

// Even-odd: a ray to the right of the point crosses an odd number of edges. An edge counts when exactly
// one end lies strictly below the point's y (larger y) and it meets the point's line right of the point.
bool inside(std::span<const draw::Point> polygon, Vec p) {
  bool in = false;
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    const Vec u = vec(polygon[i]);
    const Vec v = vec(polygon[(i + 1) % polygon.size()]);
    if ((u.y > p.y) == (v.y > p.y)) continue;
    const double x = u.x + (p.y - u.y) * (v.x - u.x) / (v.y - u.y);
    if (x > p.x) in = !in;
  }
  return in;
}

}  // namespace ink_detail

std::optional<ExGuid> drawing_in_lasso(std::span<const draw::Point> lasso, const CanvasObject& object) {
  using namespace ink_detail;
  const onestore::Ink* ink = drawing_in(object);
  if (!ink || lasso.empty()) return std::nullopt;
  std::vector<Vec> points;
  collect_points(*ink, position(*ink), points);
  const auto enclosed = std::ranges::count_if(points, [&](Vec p) { return inside(lasso, p); });
  if (points.empty() || static_cast<std::size_t>(enclosed) * 2 <= points.size()) return std::nullopt;
  return ink->id;
}

std::optional<PageRect> drawing_rect(std::span<const ExGuid> selection, const std::optional<DrawingDrag>& drag,
                                     const CanvasObject& object) {
  const onestore::Ink* ink = ink_detail::drawing_in(object);
  if (!ink || std::ranges::find(selection, ink->id) == selection.end()) return std::nullopt;
  std::optional<PageRect> rect = free_object_bounds(object);
  if (!rect) return std::nullopt;
  if (drag && std::ranges::find(drag->drawings, ink->id) != drag->drawings.end()) {
    rect = PageRect{rect->x0 + drag->dx, rect->y0 + drag->dy, rect->x1 + drag->dx, rect->y1 + drag->dy};
  }
  return rect;
}

std::optional<PageRect> selected_drawings_bounds(std::span<const CanvasObject> objects,
                                                 std::span<const ExGuid> selection,
                                                 const std::optional<DrawingDrag>& drag) {
  std::vector<PageRect> rects;
  for (const CanvasObject& object : objects) {
    if (auto rect = drawing_rect(selection, drag, object)) rects.push_back(*rect);
  }
  return rect_union(rects);
}

}  // namespace canvas
