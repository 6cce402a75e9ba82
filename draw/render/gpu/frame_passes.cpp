#include "draw/render/gpu/frame_passes.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "draw/render/gpu/draw_shader.hpp"

namespace draw {

void draw_features(std::span<const DrawVertex> vertices, std::span<const DrawCall> draw_list, float white_uv,
                   std::vector<std::uint32_t>& features) {
  features.clear();
  for (const DrawCall& call : draw_list) {
    // Pictures and layers sample their own textures.
    std::uint32_t needed = call.kind == DrawKind::Picture || call.kind == DrawKind::Group ? shader_feature::kTexture : 0;
    const std::uint32_t end = std::min<std::uint32_t>(call.end_vertex, static_cast<std::uint32_t>(vertices.size()));
    for (std::uint32_t first = call.first_vertex; first + 3 <= end; first += 3) {
      needed |= shader_features(vertices.subspan(first).first<3>(), white_uv);
    }
    features.push_back(needed);
  }
}

namespace {

// The target pixels a triangle covers, its vertices in the target's clip space (2 across each axis).
float pixel_area(std::span<const DrawVertex, 3> t, TargetSize size) {
  const auto &a = t[0].position, &b = t[1].position, &c = t[2].position;
  const float cross = (b[0] - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (b[1] - a[1]);
  return std::abs(cross) / 2 * (static_cast<float>(size.width) / 2) * (static_cast<float>(size.height) / 2);
}

}  // namespace

void draw_runs(std::span<const DrawVertex> vertices, std::span<const DrawCall> draw_list, float white_uv,
               TargetSize size, std::vector<DrawRun>& runs) {
  runs.clear();
  for (std::size_t i = 0; i < draw_list.size(); ++i) {
    const DrawCall& call = draw_list[i];
    const auto index = static_cast<std::uint32_t>(i);
    const std::uint32_t end = std::min<std::uint32_t>(call.end_vertex, static_cast<std::uint32_t>(vertices.size()));
    if (call.kind == DrawKind::Picture || call.kind == DrawKind::Group) {
      std::uint32_t needed = shader_feature::kTexture;
      for (std::uint32_t first = call.first_vertex; first + 3 <= end; first += 3)
        needed |= shader_features(vertices.subspan(first).first<3>(), white_uv);
      runs.push_back({index, call.first_vertex, call.end_vertex, needed});
      continue;
    }
    DrawRun run{index, call.first_vertex, call.first_vertex, 0};
    bool large = false;
    for (std::uint32_t first = call.first_vertex; first + 3 <= end; first += 3) {
      const std::span<const DrawVertex, 3> triangle = vertices.subspan(first).first<3>();
      const std::uint32_t needed = shader_features(triangle, white_uv);
      const bool big = pixel_area(triangle, size) >= kLargeTriangle;
      const std::uint32_t widened = run.features | needed;
      const bool joins = first == run.first_vertex || (widened == run.features && (!big || needed == run.features)) ||
                         (!large && (!big || widened == needed));
      if (!joins) {
        run.end_vertex = first;
        runs.push_back(run);
        run = DrawRun{index, first, first, needed};
        large = big;
        continue;
      }
      run.features = widened;
      large = large || big;
    }
    run.end_vertex = call.end_vertex;
    runs.push_back(run);
  }
}

void encode_draw_pass(gpu::CommandEncoder& encoder, const GpuResources& resources, const PictureTable& pictures,
                      const gpu::TextureView& target, ClearColor clear, std::span<const DrawCall> draw_list,
                      std::span<const DrawRun> runs) {
  gpu::RenderPass pass = encoder.begin_render_pass(
      {.label = "Draw",
       .color_attachments = {{.view = target,
                              .resolve_target = std::nullopt,
                              .clear = gpu::Color{clear.r, clear.g, clear.b, clear.a},
                              .store = gpu::StoreOp::Store}}});
  // A pass before any frame wrote vertices only clears.
  if (resources.vertex_buffer) pass.set_vertex_buffer(0, resources.vertex_buffer, 0, resources.vertex_buffer.size());
  std::vector<DrawRun> whole;
  if (runs.empty()) {
    for (std::size_t i = 0; i < draw_list.size(); ++i) {
      whole.push_back({static_cast<std::uint32_t>(i), draw_list[i].first_vertex, draw_list[i].end_vertex,
                       shader_feature::kAll});
    }
    runs = whole;
  }
  if (!runs.empty() && !resources.vertex_buffer) gpu::validation_error("a draw before any vertices were written");
  std::optional<std::uint32_t> bound;  // the call whose scissor and texture the pass has
  for (const DrawRun& run : runs) {
    if (run.call >= draw_list.size()) gpu::validation_error("draw run of a missing draw call");
    const DrawCall& call = draw_list[run.call];
    if (run.call != bound) {
      bound = run.call;
      pass.set_scissor_rect(call.scissor_x, call.scissor_y, call.scissor_width, call.scissor_height);
    }
    pass.set_pipeline(draw_pipeline(resources, blend_mode_of(call.kind), run.features));
    if (call.kind == DrawKind::Picture) {
      pass.set_bind_group(0, pictures(call.key));
    } else if (call.kind == DrawKind::Group) {
      if (call.key >= resources.layer_targets.size()) gpu::validation_error("draw call of a missing layer target");
      pass.set_bind_group(0, resources.layer_targets[call.key].bind_group);
    } else {
      pass.set_bind_group(0, resources.atlas_bind_group);
    }
    if (run.end_vertex < run.first_vertex) gpu::validation_error("draw call ends before it starts");
    pass.draw(run.end_vertex - run.first_vertex, 1, run.first_vertex, 0);
  }
  pass.end();
}

gpu::CommandBuffer encode_frame(GpuResources& resources, const FrameSubmission& frame, const gpu::TextureView& target,
                                TargetSize size, ClearColor clear) {
  auto& targets = resources.layer_targets;
  if (!targets.empty() && (targets.front().texture.width() != size.width || targets.front().texture.height() != size.height)) {
    targets.clear();
  }
  while (targets.size() < frame.layer_draw_lists.size()) {
    gpu::Texture texture = resources.device.create_texture(
        {.label = "Draw",
         .size = {size.width, size.height, 1},
         .mip_level_count = 1,
         .sample_count = 1,
         .format = resources.target_format,
         .usage = gpu::texture_usage::kTextureBinding | gpu::texture_usage::kRenderAttachment});
    gpu::BindGroup group =
        create_texture_bind_group(resources.device, resources.texture_layout, texture, resources.picture_sampler);
    targets.push_back({std::move(texture), std::move(group)});
  }
  write_vertices(resources, frame.vertices);
  gpu::CommandEncoder encoder = resources.device.create_command_encoder();
  const std::size_t layers = std::min(frame.layer_draw_lists.size(), targets.size());
  std::vector<DrawRun> runs;
  const float white_uv = white_texel_uv(resources.atlas.width());
  for (std::size_t i = 0; i < layers; ++i) {
    draw_runs(frame.vertices, frame.layer_draw_lists[i], white_uv, size, runs);
    encode_draw_pass(encoder, resources, frame.pictures, targets[i].texture.create_view(), ClearColor{},
                     frame.layer_draw_lists[i], runs);
  }
  draw_runs(frame.vertices, frame.draw_list, white_uv, size, runs);
  encode_draw_pass(encoder, resources, frame.pictures, target, clear, frame.draw_list, runs);
  return encoder.finish();
}

void submit_frame(GpuResources& resources, const FrameSubmission& frame, const gpu::TextureView& target,
                  TargetSize size, ClearColor clear) {
  resources.queue.submit(encode_frame(resources, frame, target, size, clear));
}

}  // namespace draw
