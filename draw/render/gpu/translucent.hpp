// The composition step of a translucent window: the frame is rendered into an offscreen sRGB texture,
// then copied onto the window's non-sRGB surface with the premultiplication redone in encoded space
// (colour divided by alpha, sRGB-encoded, multiplied by alpha again), which is what a compositor
// blending encoded values expects.
#pragma once

#include <optional>
#include <string_view>

#include "draw/render/gpu/gpu.hpp"

namespace draw {

inline constexpr std::string_view kTranslucentShaderLabel = "translucent.wgsl";

// GLSL ES 3.00 text of both stages; entry points "vertex" and "fragment", one texture `frame` read with
// texel loads.
std::string_view translucent_shader_source();

struct TranslucentComposer {
  std::optional<gpu::Texture> frame;  // "Translucent frame", absent until first needed
  gpu::Extent3d frame_size;
  gpu::RenderPipeline pipeline;       // "Translucent window"
  gpu::TextureFormat frame_format = gpu::TextureFormat::Rgba8UnormSrgb;
};

// The draw pipelines are then made for `frame_format`; `target_format` is the surface's.
TranslucentComposer create_translucent_pipeline(const gpu::Device& device, gpu::TextureFormat frame_format,
                                                gpu::TextureFormat target_format);

// The view to render the frame into, (re)made at `size` when it differs.
gpu::TextureView translucent_frame_view(TranslucentComposer& composer, const gpu::Device& device, gpu::Extent3d size);

// Draws the frame texture onto the surface, replacing it; does nothing before the first frame view.
void composite_translucent(const TranslucentComposer& composer, const gpu::Device& device, const gpu::Queue& queue,
                           const gpu::TextureView& surface);

}  // namespace draw
