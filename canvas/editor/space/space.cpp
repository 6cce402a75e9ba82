#include "canvas/editor/space/space.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include "canvas/editor/edits.hpp"
#include "canvas/editor/geometry.hpp"
#include "canvas/editor/object_identities.hpp"
#include "canvas/editor/outline_split.hpp"
#include "canvas/editor/page_changes.hpp"
#include "canvas/editor/queries.hpp"
#include "onestore/onestore.hpp"

namespace canvas {

namespace space_detail {

float near_edge(const PageRect& r, std::uint8_t axis) { return axis == 0 ? r.x0 : r.y0; }
float far_edge(const PageRect& r, std::uint8_t axis) { return axis == 0 ? r.x1 : r.y1; }

// The first top-level paragraph of the outline whose top lies at or below `at`, with the largest bottom
// among those before it; none when every paragraph begins above the line. Tops and bottoms are page y.
struct CutPoint {
  std::uint64_t element = 0;
  float top = 0;
  float kept_bottom = -std::numeric_limits<float>::infinity();
};
std::optional<CutPoint> cut_point(const EditableOutline& outline, float at) {
  const float y = outline.y.value_or(0.0f);
  const std::vector<ElementRecord>& elements = outline.layout.elements;
  const std::size_t count = std::min(elements.size(), outline.document.paragraphs.size());
  // The gap before a shown paragraph is the larger of the space after the last shown one and its own
  // space before, as the layout opens it.
  std::vector<CollapsedItem> items;
  items.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const ElementRecord& e = elements[i];
    items.push_back({e.shown != 0, e.space_before, e.y_after, static_cast<std::uint8_t>(e.shown_precedes != 0),
                     e.carried_space_after});
  }
  const std::vector<CollapsedOffset> tops = collapsed_offsets(0, 0, 0, items);
  CutPoint cut;
  for (std::size_t i = 0; i < count; ++i) {
    const float page_top = y + static_cast<float>(tops[i].offset);
    if (page_top >= at) {
      cut.element = i;
      cut.top = page_top;
      return cut;
    }
    cut.kept_bottom = std::max(cut.kept_bottom, y + tops[i].position);
  }
  return std::nullopt;
}

// A placeholder moves only when it stands for an outline or a picture.
bool placeholder_moves(const canvas_object::Placeholder& placeholder) {
  return std::holds_alternative<onestore::Outline>(placeholder.box.object) ||
         std::holds_alternative<onestore::Image>(placeholder.box.object);
}

// The rectangle a page object is collected by; none for those space never moves nor counts (outline
// references, the date, read-only outlines hanging under an editable one, drawings without points).
std::optional<PageRect> collected_rect(const PageEditor& editor, const CanvasObject& object) {
  if (std::holds_alternative<canvas_object::OutlineRef>(object) ||
      std::holds_alternative<canvas_object::Date>(object)) {
    return std::nullopt;
  }
  if (const auto* shown = std::get_if<canvas_object::ReadOnlyOutline>(&object)) {
    if (shown->anchor) return std::nullopt;
    return object_bounds(editor, object);
  }
  if (std::holds_alternative<canvas_object::Picture>(object)) {
    // A picture of no known size counts as a point at the page's origin.
    return free_object_bounds(object).value_or(PageRect{});
  }
  return free_object_bounds(object);
}

std::unexpected<EditorError> geometry_failure() {
  return std::unexpected(EditorError{editor_error::InvalidGeometry{}});
}

// The thing's stored place moved by `d` along the axis, journaled and recorded; both coordinates become
// present.
EditorStatus move_whole(PageEditor& editor, const ExGuid& identity, std::uint8_t axis, float d) {
  const std::optional<ObjectPosition> previous = outline_by_identity(editor, identity);
  if (!previous) return std::unexpected(EditorError{editor_error::Edit{EditError::InvalidRange}});
  ObjectPosition moved{previous->x.value_or(0.0f), previous->y.value_or(0.0f), identity};
  (axis == 0 ? *moved.x : *moved.y) += d;
  if (!std::isfinite(*moved.x) || !std::isfinite(*moved.y)) return geometry_failure();
  (void)move_by_identity(editor, moved);
  editor.undo.push_back(JournalEntry{journal::ObjectPosition{*previous}});
  record_page_ops(editor, position_page_changes(editor, *previous));
  return {};
}

EditorStatus split_at(PageEditor& editor, const LayoutContext& context, const SpaceTarget& target, std::uint8_t axis,
                      float d) {
  auto second = onestore::new_ex_guid();
  if (!second) return std::unexpected(EditorError{editor_error::Edit{second.error()}});
  onestore::Point position{target.rect.x0, target.rect.y0};
  (axis == 0 ? position.first : position.second) += d;
  auto records = split_outline(editor, context, target.identity, target.element, 0, *second,
                               SplitPlacement{position, true});
  if (!records) return std::unexpected(records.error());
  editor.undo.push_back(JournalEntry{journal::JoinOutlines{std::move(*records), target.identity, *second}});
  return {};
}

}  // namespace space_detail

SpaceTargets space_targets(const PageEditor& editor, std::uint8_t axis, float at) {
  using namespace space_detail;
  SpaceTargets out{{}, -std::numeric_limits<float>::infinity()};
  const auto stays = [&](const PageRect& r) {
    if (at > near_edge(r, axis)) out.limit = std::max(out.limit, far_edge(r, axis));
  };
  for (const EditableOutline& outline : editor.outlines) {
    const PageRect r = outline_bounds(outline);
    if (outline.title) {
      stays(r);
    } else if (near_edge(r, axis) >= at) {
      out.targets.push_back({SpaceMove::MoveWhole, outline.identity, 0, r});
    } else if (const std::optional<CutPoint> cut = axis == 1 ? cut_point(outline, at) : std::nullopt) {
      out.targets.push_back({SpaceMove::SplitAt, outline.identity, cut->element, {r.x0, cut->top, r.x1, r.y1}});
      out.limit = std::max(out.limit, cut->kept_bottom);
    } else {
      stays(r);
    }
  }
  for (const CanvasObject& object : editor.objects) {
    const std::optional<PageRect> r = collected_rect(editor, object);
    if (!r) continue;
    const auto* placeholder = std::get_if<canvas_object::Placeholder>(&object);
    const std::optional<ExGuid> identity = page_object_identity(object);
    if ((placeholder && !placeholder_moves(*placeholder)) || !identity) {
      stays(*r);
    } else if (near_edge(*r, axis) >= at) {
      out.targets.push_back({SpaceMove::MoveWhole, *identity, 0, *r});
    } else {
      stays(*r);
    }
  }
  return out;
}

std::expected<SpaceOutcome, EditorError> apply_space(PageEditor& editor, const LayoutContext& context,
                                                     std::uint8_t axis, float start, float distance) {
  using namespace space_detail;
  if (!std::isfinite(start) || !std::isfinite(distance) || axis > 1) return geometry_failure();
  const SpaceTargets collected = space_targets(editor, axis, start);
  const float d = clamped_space_distance(start, distance, collected.limit);
  if (d == 0 || collected.targets.empty()) return SpaceOutcome::Unchanged;

  finish_provisional_edit(editor);
  editor.page_wide_selection.reset();
  if (const auto* copy = std::get_if<active_outline_kind::WorkingCopy>(&editor.active)) {
    editor.active = active_outline_kind::Listed{copy->index};
  }
  const std::uint64_t mark = editor.undo.size();
  for (const SpaceTarget& target : collected.targets) {
    const EditorStatus moved = target.kind == SpaceMove::SplitAt ? split_at(editor, context, target, axis, d)
                                                                 : move_whole(editor, target.identity, axis, d);
    if (!moved) {
      (void)group_journal_since(editor, mark, false);  // the moves made before the failure stay one step
      if (editor.undo.size() > mark) editor.redo.clear();
      return std::unexpected(moved.error());
    }
  }
  (void)group_journal_since(editor, mark, false);  // at least one target moved
  editor.redo.clear();
  editor.goal_x.reset();
  return SpaceOutcome::Changed;
}

}  // namespace canvas
