#include "ui/paint/popup_transform.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace ui {

NodeTransform popup_transform(const Placement& placement, Rect layer, TransformManner manner, float t) {
  if (!(layer.x0 <= layer.x1 && layer.y0 <= layer.y1)) {
    std::fputs("popup_transform: a layer rectangle is well formed\n", stderr);
    std::abort();
  }
  namespace kind = placement_kind;
  const Rect& anchor = placement.anchor;
  float x = anchor.x0, y = anchor.y0;
  switch (placement.kind) {
    case kind::Below: y = anchor.y1; break;
    case kind::Beside: x = anchor.x1; break;
    case kind::Modal:
    case kind::Centered:
      x = (layer.x0 + layer.x1) / 2;
      y = layer.y0;
      break;
    default: break;
  }
  float start_scale = 1, offset = 0;
  if (manner == TransformManner::Default) {
    switch (placement.kind) {
      case kind::Dropdown: start_scale = 1.0f; break;
      case kind::Modal:
      case kind::Centered: start_scale = 0.95f; break;
      default: start_scale = 0.94f; break;
    }
    offset = 0.2f;
  }
  x = std::clamp(x, layer.x0, layer.x1);
  y = std::clamp(y, layer.y0, layer.y1);
  // A layer that opens upwards from its anchor tilts the other way.
  if (y > (layer.y0 + layer.y1) / 2) offset = -offset;
  return {x, y, start_scale + t * (1 - start_scale), (1 - t) * offset, t};
}

}  // namespace ui
