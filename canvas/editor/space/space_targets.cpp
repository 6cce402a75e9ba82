#include "canvas/editor/space/space_targets.hpp"

#include <algorithm>
#include <variant>

#include "canvas/editor/geometry.hpp"
#include "canvas/editor/queries.hpp"

namespace canvas {
namespace space_targets_detail {

float near_edge(const PageRect& r, std::uint8_t axis) { return axis == 0 ? r.x0 : r.y0; }
float far_edge(const PageRect& r, std::uint8_t axis) { return axis == 0 ? r.x1 : r.y1; }

// The first top-level element whose top lies at or below `at`, with its top, and the largest bottom
// of the elements before it (outline coordinates).
struct SplitPoint {
  std::uint64_t element = 0;
  float top = 0;
  float kept_bottom = -INFINITY;
};
std::optional<SplitPoint> split_point(const EditableOutline& outline, float at) {
  const float y = outline.y.value_or(0.0f);
  const std::vector<ElementRecord>& elements = outline.layout.elements;
  float kept_bottom = -INFINITY;
  for (std::size_t k = 0; k < elements.size(); ++k) {
    const ElementRecord& e = elements[k];
    float top = k > 0 ? static_cast<float>(elements[k - 1].y_after) : 0.0f;
    if (k > 0 && elements[k - 1].shown_precedes != 0) top += std::max(elements[k - 1].carried_space_after, e.space_before);
    if (y + top >= at) return SplitPoint{k, y + top, kept_bottom};
    kept_bottom = std::max(kept_bottom, static_cast<float>(e.y_after));
  }
  return std::nullopt;
}

bool placeholder_stays(const canvas_object::Placeholder& placeholder) {
  return !std::holds_alternative<onestore::Outline>(placeholder.box.object) &&
         !std::holds_alternative<onestore::Image>(placeholder.box.object);
}

std::optional<ExGuid> object_identity(const CanvasObject& object) {
  if (const auto* o = std::get_if<canvas_object::ReadOnlyOutline>(&object)) return o->content.id;
  if (const auto* o = std::get_if<canvas_object::Picture>(&object)) return o->image.id;
  if (const auto* o = std::get_if<canvas_object::File>(&object)) return o->attachment.id;
  if (const auto* o = std::get_if<canvas_object::Drawing>(&object)) return o->ink.id;
  if (const auto* o = std::get_if<canvas_object::Placeholder>(&object)) return onestore::page_object_id(o->box.object);
  return std::nullopt;
}

}  // namespace space_targets_detail

SpaceTargets space_targets(const PageEditor& editor, std::uint8_t axis, float at) {
  using namespace space_targets_detail;
  SpaceTargets out;
  const auto stays = [&](const PageRect& r) {
    if (at > near_edge(r, axis)) out.limit = std::max(out.limit, far_edge(r, axis));
  };
  for (const EditableOutline* outline : editor_outlines(editor)) {
    const PageRect r = outline_bounds(*outline);
    if (outline->title) {
      stays(r);
      continue;
    }
    if (near_edge(r, axis) >= at) {
      out.targets.push_back({SpaceTarget::Kind::MoveWhole, outline->identity, 0, r});
      continue;
    }
    if (axis == 1) {
      if (const std::optional<SplitPoint> split = split_point(*outline, at)) {
        out.targets.push_back({SpaceTarget::Kind::SplitAt, outline->identity, split->element,
                               {r.x0, split->top, r.x1, r.y1}});
        out.limit = std::max(out.limit, outline->y.value_or(0.0f) + split->kept_bottom);
        continue;
      }
    }
    stays(r);
  }
  for (const CanvasObject& object : editor.objects) {
    if (const auto* shown = std::get_if<canvas_object::ReadOnlyOutline>(&object); shown && shown->anchor) continue;
    const std::optional<ExGuid> identity = object_identity(object);
    if (!identity) continue;
    std::optional<PageRect> r = object_bounds(editor, object);
    if (!r) {
      // A picture the layout cannot size still moves from its place; a drawing without points is left.
      if (!std::holds_alternative<canvas_object::Picture>(object)) continue;
      r = PageRect{};
    }
    if (const auto* placeholder = std::get_if<canvas_object::Placeholder>(&object);
        placeholder && placeholder_stays(*placeholder)) {
      stays(*r);
      continue;
    }
    if (near_edge(*r, axis) >= at) {
      out.targets.push_back({SpaceTarget::Kind::MoveWhole, *identity, 0, *r});
    } else {
      stays(*r);
    }
  }
  return out;
}

}  // namespace canvas
