#include "draw/render/primitive_geometry.hpp"

#include <algorithm>
#include <cmath>
#include <span>

namespace draw {

namespace {

std::unexpected<RenderError> invalid_primitive() { return std::unexpected(render_error(RenderErrorKind::InvalidPrimitive)); }

Rectangle grown(Rectangle r, float by) { return {r.x0 - by, r.y0 - by, r.x1 + by, r.y1 + by}; }

// The vertices the last emitter wrote, six of them.
std::span<DrawVertex> last_quad(FrameVertices& frame) {
  return std::span(frame.list).subspan(frame.list.size() - kQuadVertices);
}

// The mapped rectangle of a shape whose quad is larger than the shape: inverted or non-finite geometry
// is refused here, before growing could hide it.
std::expected<Rectangle, RenderError> shape_pixels(const RenderLayer& layer, Rectangle rect) {
  const Rectangle r = layer_rect_to_pixels(layer, rect);
  if (!is_finite(r) || r.x1 < r.x0 || r.y1 < r.y0) return invalid_primitive();
  return r;
}

// The box's quad in pieces: four bands around `middle`, the middle itself as a plain quad for a fill.
// Each piece's local coordinates and colours are the whole quad's at its corners (the colour going from
// `first` at the quad's top to `second` at its bottom), so every pixel gets the values the whole quad
// gives it; the pieces share their edges' vertices exactly, so no pixel is drawn twice.
std::expected<void, RenderError> push_banded_box(FrameVertices& frame, Rectangle quad, Rectangle middle,
                                                 std::array<float, 4> shape, float stroke, LinearRgba first,
                                                 LinearRgba second) {
  const float cx = (quad.x0 + quad.x1) / 2.0f, cy = (quad.y0 + quad.y1) / 2.0f;
  const auto colour_at = [&](float y) -> std::array<float, 4> {
    const float t = (y - quad.y0) / (quad.y1 - quad.y0);
    return {first.r + (second.r - first.r) * t, first.g + (second.g - first.g) * t,
            first.b + (second.b - first.b) * t, first.a + (second.a - first.a) * t};
  };
  const Rectangle bands[] = {{quad.x0, quad.y0, quad.x1, middle.y0},
                             {quad.x0, middle.y1, quad.x1, quad.y1},
                             {quad.x0, middle.y0, middle.x0, middle.y1},
                             {middle.x1, middle.y0, quad.x1, middle.y1}};
  const auto piece = [&](const Rectangle& p, bool shaped) -> std::expected<void, RenderError> {
    const std::size_t at = frame.list.size();
    const auto pushed = push_quad(frame, p, frame.white_texel(), first);
    if (!pushed) return std::unexpected(pushed.error());
    if (!*pushed) return {};
    const float dx = (p.x0 + p.x1) / 2.0f - cx, dy = (p.y0 + p.y1) / 2.0f - cy;
    for (DrawVertex& vertex : std::span(frame.list).subspan(at)) {
      vertex.color = colour_at(vertex.local[1] > 0 ? p.y1 : p.y0);
      vertex.local = {vertex.local[0] + dx, vertex.local[1] + dy};
      if (!shaped) continue;
      vertex.shape = shape;
      vertex.stroke = stroke;
    }
    return {};
  };
  for (const Rectangle& band : bands) {
    if (auto drawn = piece(band, true); !drawn) return drawn;
  }
  if (stroke != 0) return {};
  return piece(middle, false);
}

}  // namespace

std::expected<void, RenderError> push_rect(FrameVertices& frame, const RenderLayer& layer, const primitive::Rect& rect) {
  auto pushed = push_quad(frame, layer_rect_to_pixels(layer, rect.rect), frame.white_texel(), rect.colour);
  if (!pushed) return std::unexpected(pushed.error());
  return {};
}

std::expected<void, RenderError> push_box(FrameVertices& frame, const RenderLayer& layer, Rectangle rect, float rx,
                                          float ry, primitive::BoxStyle style, float width, LinearRgba first,
                                          LinearRgba second) {
  using primitive::BoxStyle;
  if (!std::isfinite(rx) || !std::isfinite(ry) || rx < 0 || ry < 0) return invalid_primitive();
  const bool outline = style == BoxStyle::Outline || style == BoxStyle::DashedOutline;
  if (!outline && style != BoxStyle::Fill) return invalid_primitive();
  if (outline && !(std::isfinite(width) && width > 0 && width * layer.scale != 0)) return invalid_primitive();
  const auto r = shape_pixels(layer, rect);
  if (!r) return std::unexpected(r.error());
  // One pixel beyond the edge leaves room for its anti-aliased ramp.
  const Rectangle quad = grown(*r, 1.0f);
  const std::size_t start = frame.list.size();
  const auto pushed = push_quad(frame, quad, frame.white_texel(), first);
  if (!pushed) return std::unexpected(pushed.error());
  if (!*pushed) return {};
  const float hw = (r->x1 - r->x0) / 2.0f, hh = (r->y1 - r->y0) / 2.0f;
  if (!std::isfinite((hw + hh) * 4.0f) || !is_finite(second)) return invalid_primitive();
  float radius_x = 0, radius_y = 0;
  if (rx != 0 && ry != 0) {
    radius_x = std::min(rx * layer.scale, hw);
    radius_y = std::min(ry * layer.scale, hh);
  }
  float stroke = 0;
  if (outline) {
    stroke = std::min({width * layer.scale, hw, hh});
    if (style == BoxStyle::DashedOutline) stroke = -stroke;
  }
  const std::array<float, 4> shape = {hw, hh, radius_x, radius_y};
  // A large box is drawn as the band along its edge, where coverage varies, around its middle, where it
  // is whole (a fill: drawn as a plain quad) or none (an outline: not drawn), so the shape code runs
  // only where it decides something. A dashed outline stays one quad: its dashes, measured along the
  // edge, come out a little apart when the quad is cut.
  const float margin = std::max(radius_x, radius_y) + std::abs(stroke) + 2.0f;
  const Rectangle middle{r->x0 + margin, r->y0 + margin, r->x1 - margin, r->y1 - margin};
  if (style != BoxStyle::DashedOutline && (middle.x1 - middle.x0) * (middle.y1 - middle.y0) >= kBandedBoxMiddle &&
      middle.x1 > middle.x0 && middle.y1 > middle.y0) {
    frame.list.resize(start);
    return push_banded_box(frame, quad, middle, shape, stroke, first, second);
  }
  for (DrawVertex& vertex : last_quad(frame)) {
    vertex.shape = shape;
    vertex.stroke = stroke;
    if (vertex.local[1] > 0) vertex.color = {second.r, second.g, second.b, second.a};
  }
  return {};
}

std::expected<void, RenderError> push_shadow(FrameVertices& frame, const RenderLayer& layer,
                                             const primitive::Shadow& shadow) {
  if (!std::isfinite(shadow.radius) || shadow.radius < 0 || !std::isfinite(shadow.blur) || !(shadow.blur > 0)) {
    return invalid_primitive();
  }
  const auto r = shape_pixels(layer, shadow.rect);
  if (!r) return std::unexpected(r.error());
  const float sigma = shadow.blur * layer.scale / 2.0f;
  // The Gaussian is all but zero three deviations out.
  const auto pushed = push_quad(frame, grown(*r, 3.0f * sigma), frame.white_texel(), shadow.colour);
  if (!pushed) return std::unexpected(pushed.error());
  if (!*pushed) return {};
  const float hw = (r->x1 - r->x0) / 2.0f, hh = (r->y1 - r->y0) / 2.0f;
  const float radius = std::max(0.0f, std::min({shadow.radius * layer.scale, hw, hh}));
  for (DrawVertex& vertex : last_quad(frame)) {
    vertex.shape = {hw, hh, radius, radius};
    vertex.blur = sigma;
  }
  return {};
}

std::expected<void, RenderError> push_segment(FrameVertices& frame, const RenderLayer& layer, Point a, Point b,
                                              float width_a, float width_b, bool round_ends, LinearRgba colour) {
  const Point pa = layer_point_to_pixels(layer, a), pb = layer_point_to_pixels(layer, b);
  if (!is_finite(pa) || !is_finite(pb) || !is_finite(colour)) return invalid_primitive();
  // Thinner than a pixel would flicker in and out; a hairline stays one pixel wide.
  const float r0 = std::max(width_a * layer.scale, 1.0f) / 2.0f;
  const float r1 = std::max(width_b * layer.scale, 1.0f) / 2.0f;
  if (!std::isfinite(r0) || !std::isfinite(r1)) return invalid_primitive();
  const float rmax = std::max(r0, r1);
  const float width = static_cast<float>(frame.width), height = static_cast<float>(frame.height);
  if (std::max(pa.x, pb.x) + rmax + 1 < 0 || std::max(pa.y, pb.y) + rmax + 1 < 0 ||
      std::min(pa.x, pb.x) - (rmax + 1) > width || std::min(pa.y, pb.y) - (rmax + 1) > height) {
    return {};
  }
  if (!frame.has_room_for(kQuadVertices)) return std::unexpected(render_error(RenderErrorKind::FrameTooLarge));
  const float len = std::hypot(pb.x - pa.x, pb.y - pa.y);
  const Point d = len > 0 ? Point{(pb.x - pa.x) / len, (pb.y - pa.y) / len} : Point{1, 0};
  const Point n{-d.y, d.x};
  const Point m{(pa.x + pb.x) / 2, (pa.y + pb.y) / 2};
  std::array<float, 4> shape{};
  float blur = 0;
  if (r0 == r1) {
    const float corner = round_ends ? r0 : 0.0f;
    shape = {len / 2 + r0, r0, corner, corner};
  } else {
    shape = {len / 2, r0, r1, 0};
    blur = -1;  // the shader's tapered capsule
  }
  const float half_length = rmax + len / 2 + 1, half_width = rmax + 1;
  const UvRect uv = frame.white_texel();
  const Point corners[] = {{-half_length, -half_width}, {-half_length, half_width}, {half_length, half_width},
                           {half_length, -half_width}};
  std::array<float, 2> positions[std::size(corners)];
  for (std::size_t i = 0; i < std::size(corners); ++i) {
    const Point c = corners[i];
    positions[i] = pixel_to_clip(frame, m.x + d.x * c.x + n.x * c.y, m.y + d.y * c.x + n.y * c.y);
  }
  DrawVertex* quad = frame.append_quad();
#pragma GCC unroll 6
  for (std::size_t i = 0; i < kQuadVertices; ++i) {
    const std::size_t corner = kQuadCorners[i];
    quad[i].position = positions[corner];
    quad[i].uv = {uv.left, uv.top};
    quad[i].color = {colour.r, colour.g, colour.b, colour.a};
    quad[i].local = {corners[corner].x, corners[corner].y};
    quad[i].shape = shape;
    quad[i].blur = blur;
  }
  return {};
}

}  // namespace draw
