// The frame's vertex list and the one way rectangles enter it. Every shape, picture and group strip of a
// frame is six `DrawVertex` records, two triangles (top-left, bottom-left, bottom-right) and (top-left,
// bottom-right, top-right), written in clip space of the target; the list never holds more than the
// vertex buffer does (kMaxFrameVertices), so a frame that would pass it fails with FrameTooLarge before
// a vertex is written.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include "draw/model/frame.hpp"
#include "draw/render/gpu/draw_vertex.hpp"

namespace draw {

inline constexpr std::size_t kQuadVertices = 6;

// A texture rectangle in texture coordinates 0..1 (the atlas, a picture or an offscreen group).
struct UvRect {
  float left = 0, top = 0, right = 0, bottom = 0;
  friend bool operator==(const UvRect&, const UvRect&) = default;
};

struct FrameVertices {
  std::vector<DrawVertex> list;
  std::uint32_t width = 0;  // the target, pixels
  std::uint32_t height = 0;
  float white_uv = 0;  // the centre of the atlas's white texel, 0.5 / atlas size

  UvRect white_texel() const { return {white_uv, white_uv, white_uv, white_uv}; }
  // Whether `count` more vertices still fit the vertex buffer.
  bool has_room_for(std::size_t count) const { return list.size() + count <= kMaxFrameVertices; }
  // Six more vertices, every attribute 0, for the caller to fill; the caller checked the room.
  DrawVertex* append_quad() {
    // Six blank records set in place, not copied from a blank array (a string move with a start-up cost
    // each time) nor built in temporaries.
    const std::size_t at = list.size();
    list.resize(at + kQuadVertices);
    return list.data() + at;
  }
};

// Which of a quad's corners (top left, bottom left, bottom right, top right) each of its six vertices
// is. Producers write every vertex's fields from its corner rather than copy a written vertex: a whole
// record's copy also compiles to a string move.
inline constexpr std::array<std::size_t, kQuadVertices> kQuadCorners = {0, 1, 2, 0, 2, 3};

// A target pixel position in clip space and back.
std::array<float, 2> pixel_to_clip(const FrameVertices& frame, float px, float py);
Point clip_to_pixel(const FrameVertices& frame, std::array<float, 2> position);

// Appends one axis-aligned quad over the pixel rectangle: uv the matching corners of `uv`, the colour
// unchanged, local the corner minus the rectangle's centre, every other attribute 0. Checks in order:
// a non-finite rectangle or colour component, or an inverted rectangle, is InvalidPrimitive; a
// rectangle wholly left of, above, right of or below the target emits nothing (false); no room for six
// more vertices is FrameTooLarge. True when the quad was written.
[[nodiscard]] std::expected<bool, RenderError> push_quad(FrameVertices& frame, Rectangle pixels, UvRect uv,
                                                         LinearRgba colour);

// The layer's rounded clip on vertices just written: clip_local is each vertex's pixel position minus the
// clip's centre, clip its half size and its radius, no more than either half.
void apply_clip(const FrameVertices& frame, std::span<DrawVertex> vertices, const RoundedClip& clip);

bool is_finite(LinearRgba colour);
bool is_finite(Rectangle rect);
bool is_finite(Point point);

}  // namespace draw
