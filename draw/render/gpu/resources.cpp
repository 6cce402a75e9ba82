// Creating the renderer's GPU objects with the descriptors the draw shader needs.
#include "draw/render/gpu/resources.hpp"

#include <algorithm>

#include "draw/render/gpu/draw_shader.hpp"
#include "draw/render/gpu/draw_vertex.hpp"

namespace draw {

namespace {

using gpu::BlendFactor;

constexpr std::uint32_t kSampledTexture = gpu::texture_usage::kCopyDst | gpu::texture_usage::kTextureBinding;

gpu::Texture create_draw_texture(const gpu::Device& device, std::uint32_t width, std::uint32_t height) {
  return device.create_texture({.label = "Draw",
                                .size = {width, height, 1},
                                .mip_level_count = 1,
                                .sample_count = 1,
                                .format = gpu::TextureFormat::Rgba8UnormSrgb,
                                .usage = kSampledTexture});
}

gpu::Sampler create_sampler(const gpu::Device& device, gpu::FilterMode filter) {
  return device.create_sampler({.label = "",
                                .address_mode_u = gpu::AddressMode::ClampToEdge,
                                .address_mode_v = gpu::AddressMode::ClampToEdge,
                                .address_mode_w = gpu::AddressMode::ClampToEdge,
                                .mag_filter = filter,
                                .min_filter = filter,
                                .mipmap_filter = gpu::FilterMode::Nearest,
                                .lod_min_clamp = 0.0f,
                                .lod_max_clamp = 32.0f,
                                .anisotropy_clamp = 1});
}

// A pipeline "Draw" of the draw shader `shader` blending as `mode`; the pipelines differ in nothing else.
gpu::RenderPipeline create_pipeline(const gpu::Device& device, const gpu::BindGroupLayout& texture_layout,
                                    gpu::TextureFormat target_format, const gpu::ShaderModule& shader, BlendMode mode) {
  const gpu::PipelineLayout layout{.label = "Draw", .bind_group_layouts = {texture_layout}};
  const gpu::VertexBufferLayout vertices{
      .array_stride = kDrawVertexSize,
      .step_mode = gpu::VertexStepMode::Vertex,
      .attributes = {kDrawVertexAttributes.begin(), kDrawVertexAttributes.end()}};
  return device.create_render_pipeline({
      .label = "Draw",
      .layout = layout,
      .layout_for_derived = std::nullopt,
      .vertex = {.module = shader, .entry_point = std::string(kDrawVertexEntry), .buffers = {vertices}},
      .primitive = {.topology = gpu::PrimitiveTopology::TriangleList,
                    .front_face = gpu::FrontFace::Ccw,
                    .cull_mode = gpu::CullMode::None,
                    .polygon_mode = gpu::PolygonMode::Fill},
      .multisample = {.count = 1, .mask = ~0u, .alpha_to_coverage_enabled = false},
      .fragment = {.module = shader,
                   .entry_point = std::string(kDrawFragmentEntry),
                   .targets = {{.format = target_format, .blend = blend_state(mode), .write_mask = gpu::color_write::kAll}}},
  });
}

}  // namespace

gpu::BlendState blend_state(BlendMode mode) {
  switch (mode) {
    case BlendMode::Alpha:
      return {{BlendFactor::SrcAlpha, BlendFactor::OneMinusSrcAlpha}, {BlendFactor::One, BlendFactor::OneMinusSrcAlpha}};
    case BlendMode::Premultiplied:
      return {{BlendFactor::One, BlendFactor::OneMinusSrcAlpha}, {BlendFactor::One, BlendFactor::OneMinusSrcAlpha}};
    case BlendMode::Erase:
      return {{BlendFactor::Zero, BlendFactor::OneMinusSrcAlpha}, {BlendFactor::Zero, BlendFactor::OneMinusSrcAlpha}};
    case BlendMode::Multiply:
      return {{BlendFactor::Dst, BlendFactor::OneMinusSrcAlpha}, {BlendFactor::Zero, BlendFactor::One}};
  }
  gpu::validation_error("unknown blend mode");
}

GpuResources create_draw_pipeline(const gpu::Device& device, const gpu::Queue& queue, gpu::TextureFormat target_format) {
  GpuResources r;
  r.device = device;
  r.queue = queue;
  r.target_format = target_format;
  r.texture_layout = device.create_bind_group_layout(
      {.label = "Draw texture",
       .entries = {{.binding = 0, .visibility = gpu::shader_stage::kFragment, .kind = gpu::BindingKind::Texture,
                    .uniform_name = std::string(kDrawTextureName), .texture_binding = 0},
                   {.binding = 1, .visibility = gpu::shader_stage::kFragment, .kind = gpu::BindingKind::Sampler,
                    .uniform_name = std::string(kDrawSamplerName), .texture_binding = 0}}});
  r.atlas_sampler = create_sampler(device, gpu::FilterMode::Nearest);
  r.atlas = create_draw_texture(device, kAtlasInitialSize, kAtlasInitialSize);
  r.atlas_bind_group = create_texture_bind_group(device, r.texture_layout, r.atlas, r.atlas_sampler);
  r.picture_sampler = create_sampler(device, gpu::FilterMode::Linear);
  return r;
}

const gpu::RenderPipeline& draw_pipeline(const GpuResources& resources, BlendMode mode, std::uint32_t features) {
  const auto index = static_cast<std::uint32_t>(mode);
  features &= shader_feature::kAll;
  auto found = resources.specialised.find(index * 128 + features);
  if (found != resources.specialised.end()) return found->second;
  auto module = resources.specialised_modules.find(features);
  if (module == resources.specialised_modules.end()) {
    std::string source =
        features == shader_feature::kAll ? std::string(draw_shader_source()) : draw_shader_source(features);
    module = resources.specialised_modules
                 .emplace(features, resources.device.create_shader_module(std::string(kDrawShaderLabel), std::move(source)))
                 .first;
  }
  return resources.specialised
      .emplace(index * 128 + features,
               create_pipeline(resources.device, resources.texture_layout, resources.target_format, module->second, mode))
      .first->second;
}

gpu::BindGroup create_texture_bind_group(const gpu::Device& device, const gpu::BindGroupLayout& layout,
                                         const gpu::Texture& texture, const gpu::Sampler& sampler) {
  return device.create_bind_group(
      {.label = "Draw", .layout = layout, .entries = {{0, texture.create_view()}, {1, sampler}}});
}

void recreate_atlas(GpuResources& resources, std::uint32_t size) {
  // The old texture and bind group go when their last handle does (a submitted frame may hold them).
  resources.atlas = create_draw_texture(resources.device, size, size);
  resources.atlas_bind_group =
      create_texture_bind_group(resources.device, resources.texture_layout, resources.atlas, resources.atlas_sampler);
}

void write_vertices(GpuResources& resources, std::span<const DrawVertex> vertices) {
  if (vertices.size() > kMaxFrameVertices) gpu::validation_error("frame larger than the vertex buffer");
  std::uint64_t capacity = resources.vertex_buffer ? resources.vertex_buffer.size() / kDrawVertexSize : 0;
  if (capacity < vertices.size() || capacity == 0) {
    capacity = std::max<std::uint64_t>(capacity, kFirstVertexCapacity);
    while (capacity < vertices.size()) capacity *= 2;
    capacity = std::min<std::uint64_t>(capacity, kMaxFrameVertices);
    resources.vertex_buffer = resources.device.create_buffer({.label = "Draw vertices",
                                                              .size = capacity * kDrawVertexSize,
                                                              .usage = gpu::buffer_usage::kVertex | gpu::buffer_usage::kCopyDst,
                                                              .mapped_at_creation = false});
  }
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(vertices.data()), vertices.size_bytes());
  resources.queue.write_buffer(resources.vertex_buffer, 0, bytes);
}

void write_white_texel(const GpuResources& resources) {
  static constexpr std::uint8_t kWhite[4] = {0xff, 0xff, 0xff, 0xff};
  resources.queue.write_texture({.texture = resources.atlas, .mip_level = 0, .origin = {0, 0, 0}}, kWhite,
                                {.offset = 0, .bytes_per_row = 4, .rows_per_image = 1}, {1, 1, 1});
}

gpu::BindGroup create_picture_texture(const GpuResources& resources, const RgbaImage& picture) {
  const gpu::Texture texture = create_draw_texture(resources.device, picture.width(), picture.height());
  resources.queue.write_texture({.texture = texture, .mip_level = 0, .origin = {0, 0, 0}}, picture.bytes(),
                                {.offset = 0, .bytes_per_row = 4 * picture.width(), .rows_per_image = picture.height()},
                                {picture.width(), picture.height(), 1});
  return create_texture_bind_group(resources.device, resources.texture_layout, texture, resources.picture_sampler);
}

std::uint32_t max_texture_dimension(const GpuResources& resources) {
  return resources.device.limits().max_texture_dimension_2d;
}

}  // namespace draw
