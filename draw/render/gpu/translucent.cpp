#include "draw/render/gpu/translucent.hpp"

namespace draw {

namespace {

constexpr std::string_view kTranslucentSource = R"glsl(
#ifdef VERTEX_STAGE
// One triangle over the whole target: corners (0, 0), (2, 0), (0, 2) for vertex indices 0, 1, 2.
void vertex() {
  int i = gl_VertexID;
  vec2 corner = vec2(float((i << 1) & 2), float(i & 2));
  gl_Position = vec4(2.0 * corner - 1.0, 0.0, 1.0);
}
#endif

#ifdef FRAGMENT_STAGE
uniform sampler2D frame;
layout(location = 0) out vec4 out_color;

vec3 encode(vec3 c) {
  return mix(1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, 12.92 * c, lessThanEqual(c, vec3(0.0031308)));
}

// The frame texture is sRGB, so the load is linear premultiplied colour.
void fragment() {
  vec4 texel = texelFetch(frame, ivec2(gpu_frag_coord()), 0);
  if (texel.a == 0.0) {
    out_color = vec4(0.0);
    return;
  }
  out_color = vec4(encode(texel.rgb / texel.a) * texel.a, texel.a);
}
#endif
)glsl";

}  // namespace

std::string_view translucent_shader_source() { return kTranslucentSource; }

TranslucentComposer create_translucent_pipeline(const gpu::Device& device, gpu::TextureFormat frame_format,
                                                gpu::TextureFormat target_format) {
  const gpu::ShaderModule shader =
      device.create_shader_module(std::string(kTranslucentShaderLabel), std::string(translucent_shader_source()));
  // What the shader declares: binding 0, a texture read with texel loads and no sampler.
  const gpu::BindGroupLayout derived = device.create_bind_group_layout(
      {.label = "", .entries = {{.binding = 0, .visibility = gpu::shader_stage::kFragment,
                                 .kind = gpu::BindingKind::Texture, .uniform_name = "frame", .texture_binding = 0}}});
  TranslucentComposer composer;
  composer.frame_format = frame_format;
  composer.pipeline = device.create_render_pipeline({
      .label = "Translucent window",
      .layout = std::nullopt,
      .layout_for_derived = derived,
      .vertex = {.module = shader, .entry_point = "vertex", .buffers = {}},
      .primitive = {.topology = gpu::PrimitiveTopology::TriangleList},
      .multisample = {.count = 1, .mask = ~0u, .alpha_to_coverage_enabled = false},
      .fragment = {.module = shader,
                   .entry_point = "fragment",
                   .targets = {{.format = target_format, .blend = std::nullopt, .write_mask = gpu::color_write::kAll}}},
  });
  return composer;
}

gpu::TextureView translucent_frame_view(TranslucentComposer& composer, const gpu::Device& device, gpu::Extent3d size) {
  if (!composer.frame || composer.frame->width() != size.width || composer.frame->height() != size.height ||
      composer.frame->depth_or_array_layers() != 1) {
    composer.frame = device.create_texture(
        {.label = "Translucent frame",
         .size = {size.width, size.height, 1},
         .mip_level_count = 1,
         .sample_count = 1,
         .format = composer.frame_format,
         .usage = gpu::texture_usage::kTextureBinding | gpu::texture_usage::kRenderAttachment});
    composer.frame_size = {size.width, size.height, 1};
  }
  return composer.frame->create_view();
}

void composite_translucent(const TranslucentComposer& composer, const gpu::Device& device, const gpu::Queue& queue,
                           const gpu::TextureView& surface) {
  if (!composer.frame) return;
  const gpu::BindGroup group = device.create_bind_group({.label = "Translucent frame",
                                                         .layout = composer.pipeline.get_bind_group_layout(0),
                                                         .entries = {{0, composer.frame->create_view()}}});
  gpu::CommandEncoder encoder = device.create_command_encoder();
  gpu::RenderPass pass = encoder.begin_render_pass(
      {.label = "Translucent window",
       .color_attachments = {{.view = surface, .resolve_target = std::nullopt, .clear = gpu::Color{0, 0, 0, 0},
                              .store = gpu::StoreOp::Store}}});
  pass.set_pipeline(composer.pipeline);
  pass.set_bind_group(0, group);
  pass.draw(3, 1, 0, 0);
  pass.end();
  queue.submit(encoder.finish());
}

}  // namespace draw
