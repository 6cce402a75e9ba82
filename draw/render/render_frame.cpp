#include "draw/render/render_frame.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "draw/model/overloaded.hpp"
#include "draw/render/atlas_primitives.hpp"
#include "draw/render/primitive_geometry.hpp"

namespace draw {

namespace {

using Drawn = std::expected<PrimitiveDrawn, RenderError>;

// Built in place in the result: a frame asks this for most of its primitives.
Drawn shape_drawn(const std::expected<void, RenderError>& pushed, DrawKind kind = DrawKind::Atlas) {
  if (!pushed) return std::unexpected(pushed.error());
  return Drawn(std::in_place, kind, std::uint64_t{0}, std::nullopt);
}

struct FrameContext {
  Renderer& renderer;
  const FramePictures& pictures;
  std::uint32_t max_texture;
  std::uint32_t max_atlas;  // the largest atlas edge the frame may grow to
};

Drawn draw_picture(FrameContext& context, const RenderLayer& layer, const primitive::Picture& picture) {
  FrameVertices& vertices = context.renderer.frame.vertices;
  const Rectangle r = layer_rect_to_pixels(layer, picture.rect);
  if (!is_finite(r) || r.x1 < r.x0 || r.y1 < r.y0) return std::unexpected(render_error(RenderErrorKind::InvalidPrimitive));
  if (!picture_visible(r, vertices.width, vertices.height)) return PrimitiveDrawn{};
  const std::uint64_t id = picture.picture.identity();
  if (context.pictures.left_out.contains(id)) return shape_drawn(push_placeholder_frame(vertices, layer, picture.rect));
  auto uploaded =
      context.renderer.pictures.ensure(context.renderer.gpu, picture.picture, context.max_texture, context.pictures);
  if (!uploaded) return std::unexpected(uploaded.error());
  auto pushed = push_quad(vertices, r, UvRect{0, 0, 1, 1}, LinearRgba{1, 1, 1, 1});
  if (!pushed) return std::unexpected(pushed.error());
  return PrimitiveDrawn{.kind = DrawKind::Picture, .key = id, .scissor = std::nullopt};
}

Drawn draw_primitive(FrameContext& context, const LayerState& state, const RenderPrimitive& primitive) {
  Renderer& renderer = context.renderer;
  const RenderLayer& layer = state.layer;
  FrameVertices& vertices = renderer.frame.vertices;
  return std::visit(
      overloaded{
          [&](const primitive::Text& p) { return draw_text(renderer, state, p); },
          [&](const primitive::Icon& p) { return draw_icon(renderer, state, p); },
          [&](const primitive::Path& p) { return draw_path(renderer, state, p); },
          [&](const primitive::Rect& p) { return shape_drawn(push_rect(vertices, layer, p)); },
          [&](const primitive::Box& p) {
            return shape_drawn(push_box(vertices, layer, p.rect, p.rx, p.ry, p.style, p.width, p.colour, p.colour));
          },
          [&](const primitive::Gradient& p) {
            return shape_drawn(push_box(vertices, layer, p.rect, p.rx, p.ry, primitive::BoxStyle::Fill, 0,
                                        p.top_colour, p.bottom_colour));
          },
          [&](const primitive::Shadow& p) { return shape_drawn(push_shadow(vertices, layer, p)); },
          [&](const primitive::Picture& p) { return draw_picture(context, layer, p); },
          [&](const primitive::Line& p) {
            return shape_drawn(push_segment(vertices, layer, p.a, p.b, p.width, p.width, p.round_ends, p.colour));
          },
          // The GPU always rounds a taper's ends; the flag is the PDF writer's.
          [&](const primitive::Taper& p) {
            return shape_drawn(push_segment(vertices, layer, p.a, p.b, p.width_a, p.width_b, true, p.colour));
          },
          [&](const primitive::Highlight& p) {
            return shape_drawn(push_segment(vertices, layer, p.a, p.b, p.width, p.width, false, p.colour),
                               DrawKind::Highlight);
          },
      },
      primitive);
}

// Files the vertices from `first` on under the last draw call when it may grow, else under a new one.
void file_vertices(FrameState& frame, std::uint32_t first, const PrimitiveDrawn& drawn, const Scissor& layer_scissor) {
  const Scissor& scissor = drawn.scissor.value_or(layer_scissor);
  const auto end = static_cast<std::uint32_t>(frame.vertices.list.size());
  if (frame.draw_list.size() > frame.group_start) {
    DrawCall& last = frame.draw_list.back();
    const bool same_key = drawn.kind != DrawKind::Picture || last.key == drawn.key;
    if (last.kind == drawn.kind && same_key && last.scissor_x == scissor.x && last.scissor_y == scissor.y &&
        last.scissor_width == scissor.width && last.scissor_height == scissor.height) {
      last.end_vertex = end;
      return;
    }
  }
  frame.draw_list.push_back({.kind = drawn.kind,
                             .key = drawn.key,
                             .first_vertex = first,
                             .end_vertex = end,
                             .scissor_x = scissor.x,
                             .scissor_y = scissor.y,
                             .scissor_width = scissor.width,
                             .scissor_height = scissor.height});
}

std::expected<void, RenderError> build_attempt(FrameContext& context, std::span<const RenderLayer> layers,
                                               TargetSize size, FrameReport& report) {
  FrameState& frame = context.renderer.frame;
  frame.vertices.list.clear();
  frame.vertices.width = size.width;
  frame.vertices.height = size.height;
  frame.vertices.white_uv = white_texel_uv(context.renderer.gpu.atlas.width());
  frame.draw_list.clear();
  frame.offscreen_groups.clear();
  frame.group_start = 0;
  frame.oversized.clear();
  std::optional<LayerGroup> open;
  for (const RenderLayer& layer : layers) {
    const bool offscreen = layer_draws_offscreen(layer);
    if (open && (!offscreen || *layer.group != *open)) {
      auto closed = compose_group(frame, *open, frame.group_start);
      if (!closed) return closed;
      open.reset();
      frame.group_start = frame.draw_list.size();
    }
    if (offscreen && !open) {
      open = *layer.group;
      frame.group_start = frame.draw_list.size();
    }
    const Scissor scissor = layer_scissor(layer, size);
    if (scissor.width == 0 || scissor.height == 0) continue;
    const LayerState state{layer, scissor, context.max_atlas};
    for (const RenderPrimitive& primitive : layer.primitives) {
      const auto first = static_cast<std::uint32_t>(frame.vertices.list.size());
      const auto drawn = draw_primitive(context, state, primitive);
      if (!drawn) return std::unexpected(drawn.error());
      if (frame.vertices.list.size() == first) continue;
      if (layer.clip) apply_clip(frame.vertices, std::span(frame.vertices.list).subspan(first), *layer.clip);
      file_vertices(frame, first, *drawn, scissor);
    }
  }
  if (open) {
    if (auto closed = compose_group(frame, *open, frame.group_start); !closed) return closed;
  }
  report = FrameReport{.pictures_left_out = static_cast<std::uint32_t>(context.pictures.left_out.size()),
                       .glyphs_scaled_down = 0,
                       .tiles_left_out = 0};
  for (const AtlasKey& key : frame.oversized) {
    ++(std::holds_alternative<GlyphKey>(key) ? report.glyphs_scaled_down : report.tiles_left_out);
  }
  return {};
}

bool group_finite(const LayerGroup& g) {
  return std::isfinite(g.origin_x) && std::isfinite(g.origin_y) && std::isfinite(g.opacity) && std::isfinite(g.angle);
}

bool clip_finite(const RoundedClip& c) {
  return is_finite(Rectangle{c.x0, c.y0, c.x1, c.y1}) && std::isfinite(c.radius);
}

}  // namespace

std::expected<void, RenderError> validate_frame(TargetSize size, ClearColor clear, std::span<const RenderLayer> layers) {
  const auto invalid = std::unexpected(render_error(RenderErrorKind::InvalidLayer));
  if (size.width == 0 || size.height == 0 || !is_finite(LinearRgba{clear.r, clear.g, clear.b, clear.a})) return invalid;
  for (const RenderLayer& layer : layers) {
    if (auto valid = validate_layer(layer); !valid) return valid;
    if ((layer.group && !group_finite(*layer.group)) || (layer.clip && !clip_finite(*layer.clip))) return invalid;
  }
  return {};
}

Scissor layer_scissor(const RenderLayer& layer, TargetSize size) {
  if (!layer.scissor) return {0, 0, size.width, size.height};
  const auto width = static_cast<float>(size.width), height = static_cast<float>(size.height);
  // Each edge is first cut to the target, so every value fits the target's integers.
  auto edge = [](float v, float limit, auto round) {
    return static_cast<std::uint32_t>(round(std::clamp(v, 0.0f, limit)));
  };
  const Rectangle& s = *layer.scissor;
  const std::uint32_t x0 = edge(s.x0, width, [](float v) { return std::floor(v); });
  const std::uint32_t y0 = edge(s.y0, height, [](float v) { return std::floor(v); });
  const std::uint32_t x1 = edge(s.x1, width, [](float v) { return std::ceil(v); });
  const std::uint32_t y1 = edge(s.y1, height, [](float v) { return std::ceil(v); });
  return {x0, y0, x1 > x0 ? x1 - x0 : 0, y1 > y0 ? y1 - y0 : 0};
}

std::expected<void, RenderError> compose_group(FrameState& frame, const LayerGroup& group, std::size_t first_call) {
  if (frame.draw_list.size() <= first_call) return {};
  FrameVertices& vertices = frame.vertices;
  const auto width = static_cast<float>(vertices.width), height = static_cast<float>(vertices.height);
  float min_x = width, min_y = height, max_x = 0, max_y = 0;
  for (std::size_t i = frame.draw_list[first_call].first_vertex; i < vertices.list.size(); ++i) {
    const Point p = clip_to_pixel(vertices, vertices.list[i].position);
    min_x = std::min(min_x, p.x);
    min_y = std::min(min_y, p.y);
    max_x = std::max(max_x, p.x);
    max_y = std::max(max_y, p.y);
  }
  const float x0 = std::floor(std::max(min_x, 0.0f)), y0 = std::floor(std::max(min_y, 0.0f));
  const float x1 = std::ceil(std::min(max_x, width)), y1 = std::ceil(std::min(max_y, height));
  const std::uint32_t strips = group.angle == 0 ? 1 : kFlipStrips;
  if (!vertices.has_room_for(kQuadVertices * strips)) return std::unexpected(render_error(RenderErrorKind::FrameTooLarge));

  // A flip turns the group about the horizontal line through its origin, seen from a distance of twice
  // the target's height: rows shrink towards the origin as they recede.
  const float s = std::sin(group.angle), c = std::cos(group.angle), distance = 2 * height;
  const float ox = group.origin_x, oy = group.origin_y;
  auto mapped = [&](float x, float y) {
    const float d = y - oy, k = distance / (distance + s * d);
    return pixel_to_clip(vertices, ox + (x - ox) * k, oy + c * d * k);
  };
  const auto first_strip = static_cast<std::uint32_t>(vertices.list.size());
  const std::array<float, 4> colour = {group.opacity, group.opacity, group.opacity, group.opacity};
  for (std::uint32_t i = 0; i < strips; ++i) {
    const float ya = y0 + (y1 - y0) * static_cast<float>(i) / static_cast<float>(strips);
    const float yb = y0 + (y1 - y0) * static_cast<float>(i + 1) / static_cast<float>(strips);
    const std::array<Point, kQuadVertices> corners = {{{x0, ya}, {x0, yb}, {x1, yb}, {x0, ya}, {x1, yb}, {x1, ya}}};
    for (const Point& corner : corners) {
      DrawVertex vertex;
      vertex.position = mapped(corner.x, corner.y);
      vertex.uv = {corner.x / width, corner.y / height};
      vertex.color = colour;
      vertices.list.push_back(vertex);
    }
  }
  frame.offscreen_groups.emplace_back(frame.draw_list.begin() + static_cast<std::ptrdiff_t>(first_call),
                                      frame.draw_list.end());
  frame.draw_list.resize(first_call);
  frame.draw_list.push_back({.kind = DrawKind::Group,
                             .key = frame.offscreen_groups.size() - 1,
                             .first_vertex = first_strip,
                             .end_vertex = static_cast<std::uint32_t>(vertices.list.size()),
                             .scissor_x = 0,
                             .scissor_y = 0,
                             .scissor_width = vertices.width,
                             .scissor_height = vertices.height});
  return {};
}

AfterAttempt after_attempt(const std::expected<void, RenderError>& attempt, bool atlas_reset_this_frame,
                           std::uint32_t row_top, std::uint32_t atlas_size, std::uint32_t max_atlas_size) {
  const bool may_grow = std::uint64_t{atlas_size} * 2 <= max_atlas_size;
  if (attempt) {
    const bool crowded = std::uint64_t{row_top} * 2 > atlas_size;
    return atlas_reset_this_frame && crowded && may_grow ? AfterAttempt::EnlargeAtlas : AfterAttempt::Submit;
  }
  if (attempt.error().kind != RenderErrorKind::AtlasFull) return AfterAttempt::Fail;
  if (!atlas_reset_this_frame) return AfterAttempt::ResetAtlas;
  return may_grow ? AfterAttempt::EnlargeAtlas : AfterAttempt::Fail;
}

std::expected<FrameReport, RenderError> build_frame(Renderer& renderer, TargetSize size, ClearColor clear,
                                                    std::span<const RenderLayer> layers) {
  if (auto valid = validate_frame(size, clear, layers); !valid) return std::unexpected(valid.error());
  renderer.pictures.drop_released();
  const auto pictures = settle_picture_budget(layers, size.width, size.height);
  if (!pictures) return std::unexpected(pictures.error());
  const std::uint32_t max_texture = max_texture_dimension(renderer.gpu);
  const std::uint32_t max_atlas = std::min(max_texture, kMaxAtlasSize);
  FrameContext context{renderer, *pictures, max_texture, max_atlas};
  FrameReport report;
  bool atlas_reset = false;
  for (;;) {
    const auto attempt = build_attempt(context, layers, size, report);
    const std::uint32_t atlas_size = renderer.gpu.atlas.width();
    switch (after_attempt(attempt, atlas_reset, renderer.shelf.row_top, atlas_size, max_atlas)) {
      case AfterAttempt::Submit: return report;
      case AfterAttempt::ResetAtlas:
        reset_atlas(renderer);
        atlas_reset = true;
        break;
      case AfterAttempt::EnlargeAtlas:
        recreate_atlas(renderer.gpu, atlas_size * 2);
        reset_atlas(renderer);
        atlas_reset = true;
        break;
      case AfterAttempt::Fail: return std::unexpected(attempt.error());
    }
  }
}

std::expected<FrameReport, RenderError> render_frame(Renderer& renderer, const gpu::TextureView& target,
                                                     TargetSize size, ClearColor clear,
                                                     std::span<const RenderLayer> layers) {
  const auto built = build_frame(renderer, size, clear, layers);
  if (!built) return built;
  const FrameState& frame = renderer.frame;
  const FrameSubmission submission{
      .vertices = frame.vertices.list,
      .layer_draw_lists = frame.offscreen_groups,
      .draw_list = frame.draw_list,
      .pictures = [&](std::uint64_t key) -> const gpu::BindGroup& { return renderer.pictures.bind_group(key); }};
  submit_frame(renderer.gpu, submission, target, size, clear);
  return built;
}

}  // namespace draw
