// A frame of primitives in page units drawn under a view transform, as a canvas shows a page.
#pragma once

#include <vector>

#include "draw/render/tests/test_renderer.hpp"

namespace draw::testing {

// Primitives in page units drawn as one layer under a view transform (unit p at pixel p × scale +
// translation), over a fill of `background` that covers the whole target.
inline DrawnFrame draw_view_frame(std::vector<RenderPrimitive> primitives, TargetSize size, float scale,
                                  Point translation, LinearRgba background) {
  RenderLayer layer;
  layer.scale = scale;
  layer.translation = translation;
  layer.background = background;
  layer.primitives.emplace_back(primitive::Rect{{-translation.x / scale, -translation.y / scale,
                                                 (static_cast<float>(size.width) - translation.x) / scale,
                                                 (static_cast<float>(size.height) - translation.y) / scale},
                                                background});
  for (auto& p : primitives) layer.primitives.push_back(std::move(p));
  const std::vector<RenderLayer> layers{std::move(layer)};
  return draw_frame(layers, size);
}

}  // namespace draw::testing
