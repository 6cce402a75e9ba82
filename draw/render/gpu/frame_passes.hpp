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

// A stretch of one draw call's vertices drawn with one pipeline: the call's `features` are those of the
// draw shader it holds.
struct DrawRun {
  std::uint32_t call = 0;  // the index in the draw list
  std::uint32_t first_vertex = 0;
  std::uint32_t end_vertex = 0;
  std::uint32_t features = 0;
  friend bool operator==(const DrawRun&, const DrawRun&) = default;
};

// One render pass "Draw" into `target`, cleared to `clear`, drawing `draw_list` in order. With `runs`
// (in draw-list order, covering each call's vertices), each run draws with a pipeline holding only its
// features of the draw shader (`draw_pipeline`); without, each call with the four that hold all.
void encode_draw_pass(gpu::CommandEncoder& encoder, const GpuResources& resources, const PictureTable& pictures,
                      const gpu::TextureView& target, ClearColor clear, std::span<const DrawCall> draw_list,
                      std::span<const DrawRun> runs = {});

// What each draw call's triangles need of the draw shader, one entry a call; `white_uv` is the centre
// of the atlas's white texel.
void draw_features(std::span<const DrawVertex> vertices, std::span<const DrawCall> draw_list, float white_uv,
                   std::vector<std::uint32_t>& features);

// A triangle covering at least this many target pixels is large: a program of more shape code than it
// needs would cost it that much more per pixel.
inline constexpr float kLargeTriangle = 2048.0f;

// The draw calls cut into runs by what their triangles need, so that a large one (a page's background,
// a tall box) is not drawn by the program of the costliest small shape in the same call: a triangle
// joins the run before it when the run's program already holds what it needs and it is small or needs
// all of it, or when the run has no large triangle yet and widening its program costs only small ones.
// Pictures and layers are one run each. `size` is the target's, whose clip space the vertices are in.
void draw_runs(std::span<const DrawVertex> vertices, std::span<const DrawCall> draw_list, float white_uv,
               TargetSize size, std::vector<DrawRun>& runs);

}  // namespace draw
