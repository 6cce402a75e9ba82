#include "draw/render/quad.hpp"

#include <algorithm>
#include <cmath>

namespace draw {

std::array<float, 2> pixel_to_clip(const FrameVertices& frame, float px, float py) {
  return {2.0f * px / static_cast<float>(frame.width) - 1.0f, 1.0f - 2.0f * py / static_cast<float>(frame.height)};
}

Point clip_to_pixel(const FrameVertices& frame, std::array<float, 2> position) {
  return {(position[0] + 1.0f) * static_cast<float>(frame.width) / 2.0f,
          (1.0f - position[1]) * static_cast<float>(frame.height) / 2.0f};
}

bool is_finite(LinearRgba c) { return std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b) && std::isfinite(c.a); }
bool is_finite(Rectangle r) { return std::isfinite(r.x0) && std::isfinite(r.y0) && std::isfinite(r.x1) && std::isfinite(r.y1); }
bool is_finite(Point p) { return std::isfinite(p.x) && std::isfinite(p.y); }

std::expected<bool, RenderError> push_quad(FrameVertices& frame, Rectangle r, UvRect uv, LinearRgba colour) {
  if (!is_finite(r) || !is_finite(colour) || r.x1 < r.x0 || r.y1 < r.y0) {
    return std::unexpected(render_error(RenderErrorKind::InvalidPrimitive));
  }
  if (r.x1 < 0 || r.y1 < 0 || r.x0 > static_cast<float>(frame.width) || r.y0 > static_cast<float>(frame.height)) {
    return false;
  }
  if (!frame.has_room_for(kQuadVertices)) return std::unexpected(render_error(RenderErrorKind::FrameTooLarge));
  const float cx = (r.x0 + r.x1) / 2.0f, cy = (r.y0 + r.y1) / 2.0f;
  // Written in place: a frame writes tens of thousands of these.
  struct Corner {
    std::array<float, 2> position;
    float x, y, u, v;
  };
  const Corner corners[] = {{pixel_to_clip(frame, r.x0, r.y0), r.x0, r.y0, uv.left, uv.top},
                            {pixel_to_clip(frame, r.x0, r.y1), r.x0, r.y1, uv.left, uv.bottom},
                            {pixel_to_clip(frame, r.x1, r.y1), r.x1, r.y1, uv.right, uv.bottom},
                            {pixel_to_clip(frame, r.x1, r.y0), r.x1, r.y0, uv.right, uv.top}};
  DrawVertex* quad = frame.append_quad();
#pragma GCC unroll 6
  for (std::size_t i = 0; i < kQuadVertices; ++i) {
    const Corner& c = corners[kQuadCorners[i]];
    quad[i].position = c.position;
    quad[i].uv = {c.u, c.v};
    quad[i].color = {colour.r, colour.g, colour.b, colour.a};
    quad[i].local = {c.x - cx, c.y - cy};
  }
  return true;
}

void apply_clip(const FrameVertices& frame, std::span<DrawVertex> vertices, const RoundedClip& clip) {
  const float cx = (clip.x0 + clip.x1) / 2.0f, cy = (clip.y0 + clip.y1) / 2.0f;
  const float hw = (clip.x1 - clip.x0) / 2.0f, hh = (clip.y1 - clip.y0) / 2.0f;
  const float radius = std::min({clip.radius, hw, hh});
  for (DrawVertex& vertex : vertices) {
    const Point p = clip_to_pixel(frame, vertex.position);
    vertex.clip_local = {p.x - cx, p.y - cy};
    vertex.clip = {hw, hh, radius};
  }
}

}  // namespace draw
