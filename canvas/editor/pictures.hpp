// The rectangle and tags of a tagged picture or file, where the page drawing puts the object's tag
// icons and the tag check-box click finds its object. (The budget of picture decoding is the picture
// set's: canvas/gpu/page/picture/picture_jobs.hpp.)
#pragma once

#include <optional>
#include <vector>

#include "canvas/document/extent.hpp"
#include "canvas/editor/records.hpp"

namespace canvas {

struct TagAnchor {
  std::vector<onestore::Tag> tags;
  ExGuid object;
  PageRect rect;
};
// A picture of a usable size or a file, carrying tags; none for any other object.
std::optional<TagAnchor> object_tag_anchor(const CanvasObject& object);

}  // namespace canvas
