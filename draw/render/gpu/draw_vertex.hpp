// The one vertex type every draw uses: 84 bytes, 21 consecutive 32-bit floats. The shader location of
// each attribute is its place in the record; `kDrawVertexAttributes` is the table the pipelines read it
// with, and it must agree with the record's own offsets.
//
//   loc field       floats offset  to the fragment stage
//   0   position    2      0       clip-space (x, y, 0, 1); x = 2·px/width − 1, y = 1 − 2·py/height
//   1   uv          2      8       interpolated; texture coordinate (the white texel for solid shapes)
//   2   color       4      16      interpolated; linear-light RGBA, multiplied with the sample
//   3   local       2      32      interpolated; pixel position in the shape's frame, origin at its centre
//   4   shape       4      40      flat; shape parameters, read by `blur`'s mode
//   5   stroke      1      56      flat; 0 filled, > 0 inner outline of this width, < 0 dashed outline
//   6   clip_local  2      60      interpolated; pixel position in the clip's frame, origin at its centre
//   7   clip        3      68      flat; clip half width, half height, corner radius; half width ≤ 0: none
//   8   blur        1      80      flat; > 0 Gaussian shadow of this deviation, < 0 tapered capsule,
//                                  0 rounded rectangle (or plain sampled quad when shape.x or .y ≤ 0)
//
// `shape` by mode: shadow (half width, half height, radius, –); capsule (half distance h between the end
// centres, radius at (−h, 0), radius at (h, 0), –); rounded rectangle (half width, half height, corner
// radius along x, along y). Producers write the same flat values on all vertices of a quad.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "draw/render/gpu/gpu.hpp"

namespace draw {

struct DrawVertex {
  std::array<float, 2> position{};
  std::array<float, 2> uv{};
  std::array<float, 4> color{};
  std::array<float, 2> local{};
  std::array<float, 4> shape{};
  float stroke = 0.0f;
  std::array<float, 2> clip_local{};
  std::array<float, 3> clip{};
  float blur = 0.0f;
};

inline constexpr std::uint64_t kDrawVertexSize = 84;
// The largest frame, and the largest the vertex buffer grows to: 65,536 vertices, 5,505,024 bytes.
inline constexpr std::uint32_t kMaxFrameVertices = 65536;
inline constexpr std::uint64_t kVertexBufferSize = kMaxFrameVertices * kDrawVertexSize;

static_assert(sizeof(DrawVertex) == kDrawVertexSize);

inline constexpr std::array<gpu::VertexAttribute, 9> kDrawVertexAttributes = {{
    {gpu::VertexFormat::Float32x2, 0, 0},
    {gpu::VertexFormat::Float32x2, 8, 1},
    {gpu::VertexFormat::Float32x4, 16, 2},
    {gpu::VertexFormat::Float32x2, 32, 3},
    {gpu::VertexFormat::Float32x4, 40, 4},
    {gpu::VertexFormat::Float32, 56, 5},
    {gpu::VertexFormat::Float32x2, 60, 6},
    {gpu::VertexFormat::Float32x3, 68, 7},
    {gpu::VertexFormat::Float32, 80, 8},
}};

}  // namespace draw
