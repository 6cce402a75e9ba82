// The page's pictures around decoding and tagging: one batch of picture decoding kept within its memory
// budget, and the rectangle and tags of a tagged picture or file, where the page drawing puts the
// object's tag icons and the tag check-box click finds its object.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "canvas/document/extent.hpp"
#include "canvas/editor/records.hpp"

namespace canvas {

// The pixels one batch of decoding may fill, 4 bytes a pixel.
inline constexpr std::uint64_t kPictureBatchBytes = 33'554'432;

struct PictureRequest {
  std::uint32_t width = 0;  // pixels
  std::uint32_t height = 0;
  ExGuid picture;
  bool visible = false;  // lies in the visible area
  friend bool operator==(const PictureRequest&, const PictureRequest&) = default;
};

// The factor that shrinks the visible requests to the batch: sqrt(batch / S) over their bytes S
// (+infinity when S is 0), and the budget left for the others (0 when S passes the batch).
struct PictureBudget {
  double factor = 0;
  std::uint64_t bytes = 0;
};
PictureBudget picture_budget(std::span<const PictureRequest> requests);

// One walk in order: visible requests stay, scaled by `factor` when it is below 1 (each side truncated,
// at least 1); any other stays while its bytes fit what is left of `budget`, which it then uses, and is
// dropped otherwise, so that a later, cheaper one may still fit.
void fit_picture_requests(std::vector<PictureRequest>& requests, double factor, std::uint64_t& budget);

struct TagAnchor {
  std::vector<onestore::Tag> tags;
  ExGuid object;
  PageRect rect;
};
// A picture of a usable size or a file, carrying tags; none for any other object.
std::optional<TagAnchor> object_tag_anchor(const CanvasObject& object);

}  // namespace canvas
