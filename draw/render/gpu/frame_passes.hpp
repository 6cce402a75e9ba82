// Putting a built frame on the GPU in one command buffer: the vertex list is uploaded once, every
// offscreen layer is drawn into a texture of its own (cleared to transparent black), then the main draw
// list into the target, and the buffer is submitted. Layer passes come first, so a layer is complete
// when the main pass samples it.
//
// Drawing with Alpha into a target cleared to transparent black leaves premultiplied colour there, so
// layer textures are composited into the main pass with the Premultiplied pipeline.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "draw/model/frame.hpp"
#include "draw/render/gpu/draw_vertex.hpp"
#include "draw/render/gpu/resources.hpp"

namespace draw {

// The linear RGBA a pass clears its target to.
struct ClearColor {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  float a = 0.0f;
};

// The picture registered under a key (kind-1 draw calls): its bind group.
using PictureTable = std::function<const gpu::BindGroup&(std::uint64_t key)>;

struct FrameSubmission {
  std::span<const DrawVertex> vertices;  // at most kMaxFrameVertices
  std::span<const std::vector<DrawCall>> layer_draw_lists;  // one per offscreen layer, in layer order
  std::span<const DrawCall> draw_list;  // the main pass
  PictureTable pictures;
};

struct TargetSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// Encodes and submits the frame. Layer targets of another size are released first; missing ones are
// made (surplus ones stay and are not drawn). The caller guarantees every kind-2 key names a layer
// target, every kind-1 key a picture, and that the vertex list fits the buffer.
void submit_frame(GpuResources& resources, const FrameSubmission& frame, const gpu::TextureView& target,
                  TargetSize size, ClearColor clear);

// The command buffer `submit_frame` submits, after its vertex upload and layer-target upkeep.
gpu::CommandBuffer encode_frame(GpuResources& resources, const FrameSubmission& frame, const gpu::TextureView& target,
                                TargetSize size, ClearColor clear);

// One render pass "Draw" into `target`, cleared to `clear`, drawing `draw_list` in order. With
// `features`, one entry a draw call, each draws with a pipeline holding only those of the draw shader
// (`draw_pipeline`); without, with the four that hold all.
void encode_draw_pass(gpu::CommandEncoder& encoder, const GpuResources& resources, const PictureTable& pictures,
                      const gpu::TextureView& target, ClearColor clear, std::span<const DrawCall> draw_list,
                      std::span<const std::uint32_t> features = {});

// What each draw call's triangles need of the draw shader, one entry a call; `white_uv` is the centre
// of the atlas's white texel.
void draw_features(std::span<const DrawVertex> vertices, std::span<const DrawCall> draw_list, float white_uv,
                   std::vector<std::uint32_t>& features);

}  // namespace draw
