// The renderer's long-lived GPU objects, made once when the renderer is created: the texture bind-group
// layout, the atlas and picture samplers, the glyph atlas with its white texel, and the one vertex buffer every
// frame is written into from offset 0 (made by the first frame, at the size frames have needed). Offscreen
// layer targets live here too, made by the frame passes.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "draw/model/frame.hpp"
#include "draw/render/gpu/draw_vertex.hpp"
#include "draw/render/gpu/gpu.hpp"

namespace draw {

inline constexpr std::uint32_t kAtlasInitialSize = 2048;
// The vertices the vertex buffer first holds; it doubles from there up to kMaxFrameVertices as frames
// need. Making the largest buffer at once was a few milliseconds of every start.
inline constexpr std::uint32_t kFirstVertexCapacity = 16384;

// Texel (0, 0) of the atlas always holds opaque white; solid shapes sample its centre.
inline float white_texel_uv(std::uint32_t atlas_size) { return 0.5f / static_cast<float>(atlas_size); }

// The blending of each pipeline, in pipeline order (the order of BlendMode), add for colour and alpha.
gpu::BlendState blend_state(BlendMode mode);
inline constexpr std::array<BlendMode, 4> kBlendModes = {BlendMode::Alpha, BlendMode::Premultiplied,
                                                         BlendMode::Erase, BlendMode::Multiply};

// An offscreen layer texture and the bind group that samples it.
struct LayerTarget {
  gpu::Texture texture;
  gpu::BindGroup bind_group;
};

struct GpuResources {
  std::vector<LayerTarget> layer_targets;  // empty after creation
  gpu::Texture atlas;                      // "Draw", square; its width is what every uv is divided by
  gpu::BindGroup atlas_bind_group;         // the atlas with the atlas sampler
  gpu::Device device;
  gpu::Queue queue;
  gpu::BindGroupLayout texture_layout;     // "Draw texture"
  gpu::Sampler atlas_sampler;              // nearest
  gpu::Sampler picture_sampler;            // linear, for pictures and layers
  gpu::Buffer vertex_buffer;               // "Draw vertices", none before the first `write_vertices`
  gpu::TextureFormat target_format = gpu::TextureFormat::Rgba8UnormSrgb;
  // The draw shader's pipelines (`draw_pipeline`), by blend mode × 128 + features, and their shader
  // modules by features; made on first use and kept. None is made with the renderer: compiling the
  // shader holding every shape held up the first frame, which seldom asks for it.
  mutable std::map<std::uint32_t, gpu::RenderPipeline> specialised;
  mutable std::map<std::uint32_t, gpu::ShaderModule> specialised_modules;
};

// The pipeline of `mode` for draws that need only `features` of the draw shader (shader_feature bits),
// made when first asked for: the pipelines differ only in their blending and in the shape code their
// shader holds (all of it for shader_feature::kAll).
const gpu::RenderPipeline& draw_pipeline(const GpuResources& resources, BlendMode mode, std::uint32_t features);

// Builds every object above but the pipelines and the vertex buffer, in this order: the texture layout, the
// atlas sampler, the atlas (2048 × 2048, blank), its bind group, the picture sampler. The white texel is not
// yet written (`write_white_texel`).
GpuResources create_draw_pipeline(const gpu::Device& device, const gpu::Queue& queue, gpu::TextureFormat target_format);

// Bind group "Draw": entry 0 the texture's view, entry 1 the sampler.
gpu::BindGroup create_texture_bind_group(const gpu::Device& device, const gpu::BindGroupLayout& layout,
                                         const gpu::Texture& texture, const gpu::Sampler& sampler);

// Replaces the atlas with a blank one of size × size texels and a new bind group; the caller writes
// the white texel again and resets its allocator.
void recreate_atlas(GpuResources& resources, std::uint32_t size);

// Writes a frame's vertices to the vertex buffer from offset 0, first making it (kFirstVertexCapacity
// vertices) or replacing it with one twice as large as often as they need; never larger than
// kMaxFrameVertices, which a frame must not pass.
void write_vertices(GpuResources& resources, std::span<const DrawVertex> vertices);

// Writes opaque white to texel (0, 0) of the atlas: 4 bytes, 4 bytes per row, one row.
void write_white_texel(const GpuResources& resources);

// A texture "Draw" of the picture's size holding its bytes, and its bind group with the picture sampler.
// The bytes are premultiplied, so the picture is drawn with the Premultiplied pipeline.
gpu::BindGroup create_picture_texture(const GpuResources& resources, const RgbaImage& picture);

// The device's limit on a 2-D texture's width or height, unchanged.
std::uint32_t max_texture_dimension(const GpuResources& resources);

}  // namespace draw
