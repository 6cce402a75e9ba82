#include "draw/render/gpu/frame_passes.hpp"

#include <algorithm>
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

void encode_draw_pass(gpu::CommandEncoder& encoder, const GpuResources& resources, const PictureTable& pictures,
                      const gpu::TextureView& target, ClearColor clear, std::span<const DrawCall> draw_list,
                      std::span<const std::uint32_t> features) {
  gpu::RenderPass pass = encoder.begin_render_pass(
      {.label = "Draw",
       .color_attachments = {{.view = target,
                              .resolve_target = std::nullopt,
                              .clear = gpu::Color{clear.r, clear.g, clear.b, clear.a},
                              .store = gpu::StoreOp::Store}}});
  pass.set_vertex_buffer(0, resources.vertex_buffer, 0, kVertexBufferSize);
  for (std::size_t i = 0; i < draw_list.size(); ++i) {
    const DrawCall& call = draw_list[i];
    pass.set_scissor_rect(call.scissor_x, call.scissor_y, call.scissor_width, call.scissor_height);
    pass.set_pipeline(draw_pipeline(resources, blend_mode_of(call.kind),
                                    i < features.size() ? features[i] : shader_feature::kAll));
    if (call.kind == DrawKind::Picture) {
      pass.set_bind_group(0, pictures(call.key));
    } else if (call.kind == DrawKind::Group) {
      if (call.key >= resources.layer_targets.size()) gpu::validation_error("draw call of a missing layer target");
      pass.set_bind_group(0, resources.layer_targets[call.key].bind_group);
    } else {
      pass.set_bind_group(0, resources.atlas_bind_group);
    }
    if (call.end_vertex < call.first_vertex) gpu::validation_error("draw call ends before it starts");
    pass.draw(call.end_vertex - call.first_vertex, 1, call.first_vertex, 0);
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
  if (frame.vertices.size() > kMaxFrameVertices) gpu::validation_error("frame larger than the vertex buffer");
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(frame.vertices.data()),
                                            frame.vertices.size_bytes());
  resources.queue.write_buffer(resources.vertex_buffer, 0, bytes);
  gpu::CommandEncoder encoder = resources.device.create_command_encoder();
  const std::size_t layers = std::min(frame.layer_draw_lists.size(), targets.size());
  std::vector<std::uint32_t> features;
  const float white_uv = white_texel_uv(resources.atlas.width());
  for (std::size_t i = 0; i < layers; ++i) {
    draw_features(frame.vertices, frame.layer_draw_lists[i], white_uv, features);
    encode_draw_pass(encoder, resources, frame.pictures, targets[i].texture.create_view(), ClearColor{},
                     frame.layer_draw_lists[i], features);
  }
  draw_features(frame.vertices, frame.draw_list, white_uv, features);
  encode_draw_pass(encoder, resources, frame.pictures, target, clear, frame.draw_list, features);
  return encoder.finish();
}

void submit_frame(GpuResources& resources, const FrameSubmission& frame, const gpu::TextureView& target,
                  TargetSize size, ClearColor clear) {
  resources.queue.submit(encode_frame(resources, frame, target, size, clear));
}

}  // namespace draw
