// One entry of a frame's draw list and the blend modes the entries select. A draw list is what frame
// rendering hands to the GPU passes: each call is a vertex range of the frame's one vertex list drawn
// with one bound texture, one blend and one scissor rectangle.
#pragma once

#include <cstdint>

namespace draw {

// The four ways a draw composes with the target; the order is the order of the renderer's pipelines.
enum class BlendMode : std::uint8_t {
  Alpha,          // straight colour over the target
  Premultiplied,  // colour already multiplied by alpha (pictures, offscreen layers)
  Erase,          // removes the target's coverage where the source is opaque
  Multiply,       // darkens the target by the source colour (highlighter)
};

// What a draw call binds and how it blends: kind 0 the atlas with Alpha, 1 a picture, 2 an offscreen
// layer (both Premultiplied), 3 the atlas with Erase, 4 the atlas with Multiply.
enum DrawKind : std::uint64_t {
  kDrawAtlas = 0,
  kDrawPicture = 1,
  kDrawLayer = 2,
  kDrawErase = 3,
  kDrawMultiply = 4,
};

struct DrawCall {
  std::uint64_t kind = kDrawAtlas;
  std::uint64_t key = 0;  // the picture's key (kind 1) or the layer target's index (kind 2)
  std::uint32_t first_vertex = 0;
  std::uint32_t end_vertex = 0;  // one past the last vertex
  std::uint32_t scissor_x = 0;
  std::uint32_t scissor_y = 0;
  std::uint32_t scissor_width = 0;
  std::uint32_t scissor_height = 0;

  friend bool operator==(const DrawCall&, const DrawCall&) = default;
};

}  // namespace draw
