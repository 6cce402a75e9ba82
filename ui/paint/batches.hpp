// The render batches of a frame: the display list cut into runs of renderer primitives that share one
// scissor, one rounded clip and one transform, and the places where the application draws a surface
// itself. Batches are in points; `ui_batch_to_layer` turns one into a renderer layer in device pixels.
//
// The display list must outlive nothing here: primitives copy the path texts and share the images and
// shaped texts they draw, so a batch stays drawable on its own.
#pragma once

#include <span>
#include <variant>
#include <vector>

#include "draw/model/frame.hpp"
#include "ui/lib/context.hpp"

namespace ui {

// Primitives drawn under one scissor, rounded clip and transform.
struct PrimitiveBatch {
  std::vector<draw::RenderPrimitive> primitives;
  std::optional<RoundedRect> clip;
  std::optional<NodeTransform> transform;
  std::optional<Rect> scissor;
};

// Where a `surface` node's owner draws its own layer.
struct Placeholder {
  Rect rect;
  Id id = 0;
  friend bool operator==(const Placeholder&, const Placeholder&) = default;
};

using RenderBatch = std::variant<PrimitiveBatch, Placeholder>;

// The frame's display list as batches, in order; never an empty primitive batch. A border is one
// device pixel wide at the context's scale, and icons take the context's icon colours.
std::vector<RenderBatch> ui_batches(const UiContext& ctx);
std::vector<RenderBatch> display_list_batches(std::span<const DrawCommand> commands, float scale,
                                              const draw::IconPalette& icon_colors);

// The renderer layer of a primitive batch at `scale` device pixels per point: the batch transform's
// scale becomes part of the layer's, about its origin; its opacity and tilt become the layer's group.
draw::RenderLayer ui_batch_to_layer(const PrimitiveBatch& batch, float scale);
draw::RenderLayer ui_batch_to_layer(PrimitiveBatch&& batch, float scale);

}  // namespace ui
