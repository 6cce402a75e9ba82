#include "ui/paint/batches.hpp"

#include <string>
#include <utility>

#include "ui/lib/overloaded.hpp"

namespace ui {

namespace batches_detail {

namespace primitive = draw::primitive;

// The batch being filled and the state it will be closed with.
struct Cutter {
  std::vector<RenderBatch> batches;
  PrimitiveBatch pending;

  void close() {
    if (pending.primitives.empty()) return;
    PrimitiveBatch next{{}, pending.clip, pending.transform, pending.scissor};
    batches.emplace_back(std::exchange(pending, std::move(next)));
  }
  void add(draw::RenderPrimitive p) { pending.primitives.push_back(std::move(p)); }
};

void add_box(Cutter& cut, const command::Box& box, float scale) {
  if (box.has_gradient) {
    cut.add(primitive::Gradient{box.fill, box.gradient_end, box.rect, box.radius, box.radius});
  } else if (box.fill.a > 0) {
    if (box.radius > 0) {
      cut.add(primitive::Box{primitive::BoxStyle::Fill, 0, box.rect, box.radius, box.radius, box.fill});
    } else {
      cut.add(primitive::Rect{box.rect, box.fill});
    }
  }
  // One device pixel wide at any scale.
  if (box.has_border && box.border.a > 0) {
    cut.add(primitive::Box{primitive::BoxStyle::Outline, 1 / scale, box.rect, box.radius, box.radius, box.border});
  }
}

primitive::PathStyle path_style(PathMode mode) {
  switch (mode) {
    case PathMode::Filled: return primitive::PathStyle::Fill;
    case PathMode::Stroked: return primitive::PathStyle::Stroke;
    case PathMode::Blurred: return primitive::PathStyle::Glow;
    case PathMode::Erased: return primitive::PathStyle::Erase;
  }
  return primitive::PathStyle::Fill;
}

}  // namespace batches_detail

std::vector<RenderBatch> display_list_batches(std::span<const DrawCommand> commands, float scale,
                                              const draw::IconPalette& icon_colors) {
  using namespace batches_detail;
  Cutter cut;
  for (const DrawCommand& c : commands) {
    std::visit(overloaded{
                   [&](const command::Scissor& s) {
                     cut.close();
                     cut.pending.scissor = s.rect;
                   },
                   [&](const command::Clip& s) {
                     cut.close();
                     cut.pending.clip = s.clip;
                   },
                   [&](const command::Transform& s) {
                     cut.close();
                     cut.pending.transform = s.transform;
                   },
                   [&](const command::Box& box) { add_box(cut, box, scale); },
                   [&](const command::Line& line) { cut.add(primitive::Line{line.from, line.to, 1, line.colour, false}); },
                   [&](const command::Image& image) { cut.add(primitive::Picture{image.image, image.rect}); },
                   [&](const command::Path& path) {
                     cut.add(primitive::Path{path_style(path.mode), path.width, path.text, path.origin, path.colour_a,
                                             path.colour_b});
                   },
                   [&](const command::Shadow& shadow) {
                     cut.add(primitive::Shadow{shadow.rect, shadow.colour, shadow.radius, shadow.blur});
                   },
                   [&](const command::Icon& icon) {
                     cut.add(primitive::Icon{icon_colors, {std::string(icon.svg)}, icon.position, icon.colour, 16});
                   },
                   [&](const command::Text& text) {
                     cut.add(primitive::Text{text.text, text.position, text.colour, text.clip});
                   },
                   [&](const command::Surface& surface) {
                     cut.close();
                     cut.batches.emplace_back(Placeholder{surface.rect, surface.id});
                   },
               },
               c);
  }
  cut.close();
  return std::move(cut.batches);
}

std::vector<RenderBatch> ui_batches(const UiContext& ctx) {
  return display_list_batches(ctx.display_list, ctx.scale, ctx.icon_colors);
}

namespace batches_detail {

draw::RenderLayer layer_without_primitives(const PrimitiveBatch& batch, float s) {
  const float ox = batch.transform ? batch.transform->origin_x : 0;
  const float oy = batch.transform ? batch.transform->origin_y : 0;
  const float k = batch.transform ? batch.transform->scale : 1;
  const auto map_x = [&](float x) { return ((x - ox) * k + ox) * s; };
  const auto map_y = [&](float y) { return ((y - oy) * k + oy) * s; };
  draw::RenderLayer layer;
  if (batch.clip) {
    const Rect& r = batch.clip->rect;
    layer.clip = draw::RoundedClip{map_x(r.x0), map_y(r.y0), map_x(r.x1), map_y(r.y1), batch.clip->radius * s * k};
  }
  if (batch.scissor) {
    const Rect& r = *batch.scissor;
    layer.scissor = Rect{map_x(r.x0), map_y(r.y0), map_x(r.x1), map_y(r.y1)};
  }
  layer.translation = {s * ox * (1 - k), s * oy * (1 - k)};
  if (batch.transform) {
    layer.group = draw::LayerGroup{s * ox, s * oy, batch.transform->opacity, batch.transform->offset_y};
  }
  layer.scale = s * k;
  return layer;
}

}  // namespace batches_detail

draw::RenderLayer ui_batch_to_layer(const PrimitiveBatch& batch, float scale) {
  draw::RenderLayer layer = batches_detail::layer_without_primitives(batch, scale);
  layer.primitives = batch.primitives;
  return layer;
}

draw::RenderLayer ui_batch_to_layer(PrimitiveBatch&& batch, float scale) {
  draw::RenderLayer layer = batches_detail::layer_without_primitives(batch, scale);
  layer.primitives = std::move(batch.primitives);
  return layer;
}

}  // namespace ui
