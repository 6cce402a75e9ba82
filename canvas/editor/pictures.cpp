#include "canvas/editor/pictures.hpp"

#include <cmath>
#include <limits>

#include "canvas/editor/geometry.hpp"
#include "canvas/outline/outline.hpp"

namespace canvas {

namespace pictures_detail {

std::uint64_t request_bytes(const PictureRequest& request) {
  return static_cast<std::uint64_t>(request.width) * request.height * 4;
}

std::uint32_t scaled_side(std::uint32_t side, double factor) {
  const double scaled = static_cast<double>(side) * factor;
  const auto truncated = static_cast<std::uint32_t>(scaled);
  return truncated == 0 ? 1 : truncated;
}

// An attached file's icon column, as wide as the tag row expects.
constexpr float kFileTagBoxWidth = 54.0f;
constexpr float kFileTagBoxRise = 6.0f;

}  // namespace pictures_detail

PictureBudget picture_budget(std::span<const PictureRequest> requests) {
  std::uint64_t visible = 0;
  for (const PictureRequest& request : requests) {
    if (request.visible) visible += pictures_detail::request_bytes(request);
  }
  const double factor = visible == 0 ? std::numeric_limits<double>::infinity()
                                     : std::sqrt(static_cast<double>(kPictureBatchBytes) / static_cast<double>(visible));
  return PictureBudget{factor, visible > kPictureBatchBytes ? 0 : kPictureBatchBytes - visible};
}

void fit_picture_requests(std::vector<PictureRequest>& requests, double factor, std::uint64_t& budget) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < requests.size(); ++i) {
    PictureRequest request = requests[i];
    if (request.visible) {
      if (factor < 1.0) {
        request.width = pictures_detail::scaled_side(request.width, factor);
        request.height = pictures_detail::scaled_side(request.height, factor);
      }
    } else {
      const std::uint64_t cost = pictures_detail::request_bytes(request);
      if (cost > budget) continue;
      budget -= cost;
    }
    requests[kept++] = request;
  }
  requests.resize(kept);
}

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
