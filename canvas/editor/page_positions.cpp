// Where the page's things stand, as the store receives it: outline geometry, moves of outlines and page
// objects, and the page's object order that places a new object.
#include <optional>
#include <utility>

#include "canvas/editor/page_changes.hpp"
#include "onestore/onestore.hpp"

namespace canvas {

namespace page_positions_detail {

// Unset differs from set; two set values differ when unequal.
bool differs(const std::optional<float>& a, const std::optional<float>& b) { return a != b; }

onestore::Layout place(std::optional<float> x, std::optional<float> y) {
  onestore::Layout layout;
  layout.x = x;
  layout.y = y;
  return layout;
}

PageOpsResult picture_move(const onestore::Image& image, const onestore::Layout& present,
                           const ObjectPosition& previous) {
  if (!differs(present.x, previous.x) && !differs(present.y, previous.y)) return std::vector<onestore::PageOp>{};
  return std::vector<onestore::PageOp>{onestore::page_op::Picture{image.id, present, image.alt}};
}

// The identity a canvas object shows, for the page order: none for the date line, a title text (its
// identity is its title's concern) and a placeholder that stands for a title; an outline reference
// counts only for one of the editor's outlines that is not a title text.
std::optional<ExGuid> ordered_identity(const PageEditor& editor, const CanvasObject& object) {
  return std::visit(
      onestore::overloaded{
          [](const canvas_object::Date&) -> std::optional<ExGuid> { return std::nullopt; },
          [](const canvas_object::ReadOnlyOutline& outline) -> std::optional<ExGuid> {
            if (outline.anchor || outline.content.title) return std::nullopt;
            return outline.content.id;
          },
          [](const canvas_object::Picture& picture) -> std::optional<ExGuid> { return picture.image.id; },
          [](const canvas_object::File& file) -> std::optional<ExGuid> { return file.attachment.id; },
          [](const canvas_object::Drawing& drawing) -> std::optional<ExGuid> { return drawing.ink.id; },
          [&](const canvas_object::OutlineRef& ref) -> std::optional<ExGuid> {
            for (const EditableOutline& outline : editor.outlines) {
              if (outline.identity == ref.outline) {
                if (outline.title) return std::nullopt;
                return ref.outline;
              }
            }
            return std::nullopt;
          },
          [](const canvas_object::Placeholder& placeholder) -> std::optional<ExGuid> {
            if (std::holds_alternative<onestore::Title>(placeholder.box.object)) return std::nullopt;
            return onestore::page_object_id(placeholder.box.object);
          },
      },
      object);
}

}  // namespace page_positions_detail

PageOpsResult outline_geometry(const ExGuid& identity, const onestore::Layout& previous,
                               const onestore::Layout& present) {
  auto ops = onestore::outline_geometry_ops(identity, previous, present);
  if (!ops) return std::unexpected(std::string(ops.error().message));
  return std::move(*ops);
}

PageOpsResult position_page_changes(const PageEditor& editor, const ObjectPosition& previous) {
  using page_positions_detail::place;
  const onestore::Layout was = place(previous.x, previous.y);
  if (const EditableOutline* outline = held_outline(editor, previous.identity))
    return outline_geometry(outline->identity, was, place(outline->x, outline->y));
  for (const CanvasObject& object : editor.objects) {
    std::optional<PageOpsResult> found = std::visit(
        onestore::overloaded{
            [](const canvas_object::Date&) -> std::optional<PageOpsResult> { return std::nullopt; },
            [](const canvas_object::OutlineRef&) -> std::optional<PageOpsResult> { return std::nullopt; },
            [&](const canvas_object::ReadOnlyOutline& outline) -> std::optional<PageOpsResult> {
              if (outline.content.id != previous.identity) return std::nullopt;
              return outline_geometry(outline.content.id, was, place(outline.x, outline.y));
            },
            [&](const canvas_object::File& file) -> std::optional<PageOpsResult> {
              if (file.attachment.id != previous.identity) return std::nullopt;
              return outline_geometry(file.attachment.id, was, place(file.attachment.layout.x, file.attachment.layout.y));
            },
            [&](const canvas_object::Drawing& drawing) -> std::optional<PageOpsResult> {
              if (drawing.ink.id != previous.identity) return std::nullopt;
              return outline_geometry(drawing.ink.id, was, place(drawing.ink.layout.x, drawing.ink.layout.y));
            },
            [&](const canvas_object::Picture& picture) -> std::optional<PageOpsResult> {
              if (picture.image.id != previous.identity) return std::nullopt;
              return page_positions_detail::picture_move(picture.image, picture.image.layout, previous);
            },
            [&](const canvas_object::Placeholder& placeholder) -> std::optional<PageOpsResult> {
              const onestore::PageObject& stands_for = placeholder.box.object;
              if (onestore::page_object_id(stands_for) != previous.identity) return std::nullopt;
              if (const auto* image = std::get_if<onestore::Image>(&stands_for))
                return page_positions_detail::picture_move(*image, placeholder.box.placement, previous);
              if (const auto* outline = std::get_if<onestore::Outline>(&stands_for))
                return outline_geometry(outline->id, was,
                                        place(placeholder.box.placement.x, placeholder.box.placement.y));
              return std::unexpected(std::string(kUnsupportedMove));
            },
        },
        object);
    if (found) return std::move(*found);
  }
  return std::unexpected(std::string(kLostStoredPage));
}

std::optional<ExGuid> next_in_page_order(const PageEditor& editor, const ExGuid& identity) {
  std::vector<ExGuid> order;
  std::set<ExGuid> referred;
  for (const CanvasObject& object : editor.objects) {
    if (const auto* ref = std::get_if<canvas_object::OutlineRef>(&object)) referred.insert(ref->outline);
    if (auto id = page_positions_detail::ordered_identity(editor, object)) order.push_back(*id);
  }
  for (const EditableOutline& outline : editor.outlines) {
    if (!outline.title && !referred.contains(outline.identity)) order.push_back(outline.identity);
  }
  for (std::size_t i = 0; i + 1 < order.size(); ++i) {
    if (order[i] == identity) return order[i + 1];
  }
  return std::nullopt;
}

}  // namespace canvas
