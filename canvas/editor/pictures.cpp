#include "canvas/editor/pictures.hpp"

#include "canvas/editor/geometry.hpp"
#include "canvas/outline/outline.hpp"

namespace canvas {

namespace pictures_detail {

// An attached file's icon column, as wide as the tag row expects.
constexpr float kFileTagBoxWidth = 54.0f;
constexpr float kFileTagBoxRise = 6.0f;

}  // namespace pictures_detail

std::optional<TagAnchor> object_tag_anchor(const CanvasObject& object) {
  if (const auto* picture = std::get_if<canvas_object::Picture>(&object)) {
    if (picture->image.tags.empty()) return std::nullopt;
    const std::optional<PageRect> bounds = free_object_bounds(object);
    if (!bounds) return std::nullopt;
    return TagAnchor{picture->image.tags, picture->image.id, *bounds};
  }
  if (const auto* file = std::get_if<canvas_object::File>(&object)) {
    if (file->attachment.tags.empty()) return std::nullopt;
    const std::optional<PageRect> bounds = free_object_bounds(object);
    if (!bounds) return std::nullopt;
    const float x = file->attachment.layout.x.value_or(0.0f) + file->drawable.icon.left;
    const float y = file->attachment.layout.y.value_or(0.0f) + kAttachmentIconTop - pictures_detail::kFileTagBoxRise;
    return TagAnchor{file->attachment.tags, file->attachment.id,
                     PageRect{x, y, x + pictures_detail::kFileTagBoxWidth, bounds->y1}};
  }
  return std::nullopt;
}

}  // namespace canvas
