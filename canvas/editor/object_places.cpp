// Where the page's outlines and objects are, for the edits that move them, and the objects a growing
// page title pushes down: those whose top lies in a band just below the title's old bottom decide where
// the push starts, and everything at or below that top moves by the same amount.
#include "canvas/editor/edits.hpp"

#include <cmath>
#include <optional>
#include <vector>

#include "canvas/editor/geometry.hpp"
#include "onestore/onestore.hpp"

namespace canvas {

// ---- Object places -----------------------------------------------------------------------------------

namespace object_places_detail {

std::unexpected<EditorError> geometry_failure() { return std::unexpected(EditorError{editor_error::InvalidGeometry{}}); }

// Where an outline's or object's x and y are kept; a placeholder also keeps them in the object it holds.
struct Place {
  std::optional<float>* x = nullptr;
  std::optional<float>* y = nullptr;
  onestore::Layout* held = nullptr;
};

std::optional<Place> find_place(PageEditor& editor, const ExGuid& identity) {
  for (std::size_t i = 0; i < editor.outlines.size(); ++i) {
    if (editor.outlines[i].identity != identity) continue;
    EditableOutline* outline = &editor.outlines[i];
    if (auto* copy = std::get_if<active_outline_kind::WorkingCopy>(&editor.active); copy && copy->index == i) {
      outline = copy->outline.get();
    }
    return Place{&outline->x, &outline->y, nullptr};
  }
  for (CanvasObject& object : editor.objects) {
    std::optional<Place> place = std::visit(
        onestore::overloaded{
            [](canvas_object::Date&) -> std::optional<Place> { return std::nullopt; },
            [](canvas_object::OutlineRef&) -> std::optional<Place> { return std::nullopt; },
            [&](canvas_object::ReadOnlyOutline& o) -> std::optional<Place> {
              if (o.content.id != identity) return std::nullopt;
              return Place{&o.x, &o.y, nullptr};
            },
            [&](canvas_object::Picture& o) -> std::optional<Place> {
              if (o.image.id != identity) return std::nullopt;
              return Place{&o.image.layout.x, &o.image.layout.y, nullptr};
            },
            [&](canvas_object::File& o) -> std::optional<Place> {
              if (o.attachment.id != identity) return std::nullopt;
              return Place{&o.attachment.layout.x, &o.attachment.layout.y, nullptr};
            },
            [&](canvas_object::Drawing& o) -> std::optional<Place> {
              if (o.ink.id != identity) return std::nullopt;
              return Place{&o.ink.layout.x, &o.ink.layout.y, nullptr};
            },
            [&](canvas_object::Placeholder& o) -> std::optional<Place> {
              if (onestore::page_object_id(o.box.object) != identity) return std::nullopt;
              onestore::Layout* held = std::visit([](auto& stored) { return &stored.layout; }, o.box.object);
              return Place{&o.box.placement.x, &o.box.placement.y, held};
            },
        },
        object);
    if (place) return place;
  }
  return std::nullopt;
}

}  // namespace object_places_detail

std::optional<ObjectPosition> outline_by_identity(const PageEditor& editor, const ExGuid& identity) {
  auto place = object_places_detail::find_place(const_cast<PageEditor&>(editor), identity);
  if (!place) return std::nullopt;
  return ObjectPosition{*place->x, *place->y, identity};
}

bool move_by_identity(PageEditor& editor, const ObjectPosition& position) {
  auto place = object_places_detail::find_place(editor, position.identity);
  if (!place) return false;
  *place->x = position.x;
  *place->y = position.y;
  if (place->held) {
    place->held->x = position.x;
    place->held->y = position.y;
  }
  return true;
}

// ---- Objects the title pushes ------------------------------------------------------------------------

float outline_bottom(const PageEditor& editor, const ExGuid& outline, float base) {
  float bottom = base;
  for (const CanvasObject& object : editor.objects) {
    const auto* block = std::get_if<canvas_object::ReadOnlyOutline>(&object);
    if (block && block->anchor == outline) bottom = std::fmax(bottom, base + block->y.value_or(0.0f) + block->height);
  }
  if (editor.title_block && editor.title_block->anchor == outline) {
    const DateLayout& date = editor.title_block->date;
    bottom = std::fmax(bottom, base + date.outline.layout.y.value_or(0.0f) + date.layout.height);
  }
  return bottom;
}

namespace object_places_detail {

// A page object that a growing title pushes, with its rectangle and its x as stored.
struct PushedObject {
  PageRect bounds;
  std::optional<float> x;
  ExGuid identity;
};

// The pictures (not behind the page, of a known size) and placeholder boxes (not of the title), in
// object-list order; files and drawings never move with the title.
std::vector<PushedObject> pushable_objects(const PageEditor& editor) {
  std::vector<PushedObject> out;
  for (const CanvasObject& object : editor.objects) {
    const std::optional<PlacedBounds> placed = placed_object_bounds(object);
    if (!placed) continue;
    if (const auto* picture = std::get_if<canvas_object::Picture>(&object)) {
      out.push_back({placed->rect, picture->image.layout.x, placed->identity});
    } else if (const auto* placeholder = std::get_if<canvas_object::Placeholder>(&object)) {
      if (std::holds_alternative<onestore::Title>(placeholder->box.object)) continue;
      out.push_back({placed->rect, placeholder->box.placement.x, placed->identity});
    }
  }
  return out;
}

}  // namespace object_places_detail

std::expected<std::vector<ObjectPosition>, EditorError> band_positions(const PageEditor& editor, float top,
                                                                       float shift) {
  std::vector<ObjectPosition> out;
  const auto push = [&](std::optional<float> x, float at, const ExGuid& identity) {
    const float moved = at + shift;
    if (!std::isfinite(moved)) return false;
    out.push_back({x, moved, identity});
    return true;
  };
  for (const EditableOutline& outline : editor.outlines) {
    if (outline.title) continue;
    const PageRect bounds = outline_bounds(outline);
    if (bounds.y0 >= top && !push(outline.x, bounds.y0, outline.identity)) return object_places_detail::geometry_failure();
  }
  for (const auto& object : object_places_detail::pushable_objects(editor)) {
    if (object.bounds.y0 >= top && !push(object.x, object.bounds.y0, object.identity)) {
      return object_places_detail::geometry_failure();
    }
  }
  return out;
}

std::optional<float> band_top(const PageEditor& editor, const PushBand& band) {
  std::optional<float> top;
  const auto consider = [&](const PageRect& bounds) {
    const bool below = bounds.y0 >= band.old_bottom + 10.8f && bounds.y0 < band.new_bottom + 11.52f;
    const bool beside = bounds.x0 <= band.right && bounds.x1 >= band.left;
    if (below && beside) top = top ? std::fmin(*top, bounds.y0) : bounds.y0;
  };
  for (const EditableOutline& outline : editor.outlines) {
    if (!outline.title) consider(outline_bounds(outline));
  }
  for (const auto& object : object_places_detail::pushable_objects(editor)) consider(object.bounds);
  return top;
}

std::expected<std::vector<ObjectPosition>, EditorError> pushed_object_positions(const PageEditor& editor,
                                                                                float new_height) {
  const EditableOutline& outline = active_outline(editor);
  if (!outline.title) return std::vector<ObjectPosition>{};
  const float y = outline.y.value_or(0.0f);
  const float old_bottom = outline_bottom(editor, outline.identity, y + outline.layout.height);
  const float new_bottom = outline_bottom(editor, outline.identity, y + new_height);
  if (!std::isfinite(old_bottom) || !std::isfinite(new_bottom)) return object_places_detail::geometry_failure();
  if (new_bottom <= old_bottom) return std::vector<ObjectPosition>{};
  const float x = outline.x.value_or(0.0f);
  const PushBand band{old_bottom, new_bottom, x - 36.0f, x + outline_layout_width(outline) + 36.0f};
  const auto top = band_top(editor, band);
  if (!top) return std::vector<ObjectPosition>{};
  return band_positions(editor, *top, (new_bottom + 11.52f) - *top);
}

}  // namespace canvas
