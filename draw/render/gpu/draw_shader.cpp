// The text of the draw shader. Coverage ramps from 1 to 0 over one pixel centred on each edge, so a
// pixel exactly on an edge gets 0.5 and no multisampling is needed. The output is the sampled colour
// times the vertex colour, all four channels scaled by the coverage; the target's format encodes it.
#include "draw/render/gpu/draw_shader.hpp"

#include <string>

namespace draw {

namespace {

constexpr std::string_view kDrawSource = R"glsl(
// The shape code the program holds (shader_feature bits); all of it unless a variant says less.
#ifndef DRAW_FEATURES
#define DRAW_FEATURES 127
#endif

#ifdef VERTEX_STAGE
#define VARYING out
#else
#define VARYING in
#endif

// The values handed from the vertex to the fragment stage, in the order of the vertex record.
VARYING vec2 v_uv;
VARYING vec4 v_color;
VARYING vec2 v_local;
flat VARYING vec4 v_shape;
flat VARYING float v_stroke;
VARYING vec2 v_clip_local;
flat VARYING vec3 v_clip;
flat VARYING float v_blur;
// A quarter of a dashed outline's centre line: the same for the whole shape, so found once a vertex.
flat VARYING float v_quarter;

// Length of (r.x cos t, r.y sin t) for t in [0, angle]; four-point Gauss-Legendre unless circular.
float arc(float angle, vec2 r) {
  if (r.x == r.y) {
    return angle * r.x;
  }
  const vec4 nodes = vec4(-0.86113631, -0.33998104, 0.33998104, 0.86113631);
  const vec4 weights = vec4(0.34785485, 0.65214515, 0.65214515, 0.34785485);
  float half_angle = angle / 2.0;
  float m = max(r.x, r.y);
  float sum = 0.0;
  for (int i = 0; i < 4; i++) {
    float t = half_angle * (nodes[i] + 1.0);
    sum += weights[i] * length((r / m) * vec2(sin(t), cos(t)));
  }
  return half_angle * sum * m;
}

// The corner radii of a dashed outline's centre line, none when either is 0.
vec2 dash_radii(vec2 c, float w) {
  vec2 r = max(c - w / 2.0, vec2(0.0));
  if (r.x == 0.0 || r.y == 0.0) {
    r = vec2(0.0);
  }
  return r;
}

#ifdef VERTEX_STAGE
layout(location = 0) in vec2 position;
layout(location = 1) in vec2 uv;
layout(location = 2) in vec4 color;
layout(location = 3) in vec2 local;
layout(location = 4) in vec4 shape;
layout(location = 5) in float stroke;
layout(location = 6) in vec2 clip_local;
layout(location = 7) in vec3 clip;
layout(location = 8) in float blur;

void vertex() {
  gl_Position = vec4(position, 0.0, 1.0);
  v_uv = uv;
  v_color = color;
  v_local = local;
  v_shape = shape;
  v_stroke = stroke;
  v_clip_local = clip_local;
  v_clip = clip;
  v_blur = blur;
  v_quarter = 0.0;
  if (stroke < 0.0) {
    vec2 r = dash_radii(shape.zw, abs(stroke));
    vec2 straight = shape.xy - abs(stroke) / 2.0 - r;
    v_quarter = straight.x + straight.y + arc(1.57079632679, r);
  }
}
#endif

#ifdef FRAGMENT_STAGE
// Binding 0, filtered by atlas_sampler (binding 1): the atlas, a picture or an offscreen layer.
uniform sampler2D atlas;
layout(location = 0) out vec4 out_color;

vec2 erf(vec2 x) {
  vec2 s = sign(x);
  vec2 a = abs(x);
  vec2 y = 1.0 + (0.278393 + (0.230389 + 0.078108 * (a * a)) * a) * a;
  y = y * y;
  return s - s / (y * y);
}

// Signed distance to a rectangle with circular corners, from q = |p| - half size + radius.
float circular_distance(vec2 q, float radius) {
  return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - radius;
}

// A rounded rectangle of half size h and corner radius c blurred by a Gaussian of deviation sigma:
// exact across through erf, sampled four times along y.
float shadow_coverage(vec2 p, vec2 h, float c, float sigma) {
  float start = min(max(-3.0 * sigma, p.y - h.y), p.y + h.y);
  float end = min(max(3.0 * sigma, p.y - h.y), p.y + h.y);
  float stride = (end - start) / 4.0;
  float y = start + stride / 2.0;
  float value = 0.0;
  for (int i = 0; i < 4; i++) {
    float delta = min(h.y - c - abs(p.y - y), 0.0);
    float curved = h.x - c + sqrt(max(0.0, c * c - delta * delta));
    vec2 integral = 0.5 + 0.5 * erf(vec2(p.x - curved, p.x + curved) * 0.70710678 / sigma);
    float weight = exp(-y * y / (2.0 * sigma * sigma)) / (2.50662827 * sigma);
    value += (integral.y - integral.x) * weight * stride;
    y += stride;
  }
  return value;
}

// End circles of radius r0 at (-h, 0) and r1 at (h, 0) joined by their common tangents.
float capsule_distance(vec2 p, float h, float r0, float r1) {
  vec2 q = vec2(abs(p.y), p.x + h);
  float span = 2.0 * h;
  float b = (r0 - r1) / max(span, 1e-6);
  float far_end = length(q - vec2(0.0, span)) - r1;
  if (abs(b) >= 1.0) {
    return min(length(q) - r0, far_end);
  }
  float a = sqrt(1.0 - b * b);
  float k = q.x * (-b) + q.y * a;
  if (k < 0.0) {
    return length(q) - r0;
  }
  if (k > a * span) {
    return far_end;
  }
  return q.x * a + q.y * b - r0;
}

// Half size s, corner radii c along x and y, at p; an outline of width |stroke| inside the edge, dashed
// along the band's centre line when stroke < 0.
float rounded_rectangle_coverage(vec2 p, vec2 s, vec2 c, float stroke_width) {
  vec2 q = abs(p) - s + c;
  float d;
  if (c.x == c.y) {
    d = circular_distance(q, c.x);
  } else if (q.x > 0.0 && q.y > 0.0) {
#if (DRAW_FEATURES & 64) != 0
    vec2 r = max(c, vec2(0.0001));
    vec2 n = q / r;
    float k0 = length(n);
    d = k0 * (k0 - 1.0) / max(length(n / r), 1e-20);
#else
    d = 0.0;  // no box of this program has elliptical corners
#endif
  } else {
    vec2 e = abs(p) - s;
    d = max(e.x, e.y);
  }
  float coverage = clamp(0.5 - d, 0.0, 1.0);
  float w = abs(stroke_width);
  if (w > 0.0) {
    coverage *= clamp(d + w + 0.5, 0.0, 1.0);
  }
  if (stroke_width < 0.0) {
#if (DRAW_FEATURES & 8) != 0
    vec2 r = dash_radii(c, w);
    vec2 straight = s - w / 2.0 - r;
    vec2 a = abs(p);
    float quarter = v_quarter;
    float along;
    if (a.y <= straight.y) {
      along = a.y;
    } else if (a.x <= straight.x || r.x == 0.0) {
      along = quarter - a.x;
    } else {
      float angle = atan((a.y - straight.y) / r.y, (a.x - straight.x) / r.x);
      along = straight.y + arc(angle, r);
    }
    if (p.x < 0.0) {
      along = p.y < 0.0 ? 2.0 * quarter + along : 2.0 * quarter - along;
    } else if (p.y < 0.0) {
      along = 4.0 * quarter - along;
    }
    float period = 4.0 * w;
    float phase = fract(along / period) * period;
    coverage *= clamp(w + 0.5 - abs(phase - 2.0 * w), 0.0, 1.0);
#endif
  }
  return coverage;
}

void fragment() {
#if (DRAW_FEATURES & 32) != 0
  vec4 colour = texture(atlas, v_uv) * v_color;
#else
  // Every quad of this program samples the atlas's opaque white texel.
  vec4 colour = v_color;
#endif
  if (v_blur > 0.0) {
#if (DRAW_FEATURES & 1) != 0
    colour *= shadow_coverage(v_local, v_shape.xy, v_shape.z, v_blur);
#endif
  } else if (v_blur < 0.0) {
#if (DRAW_FEATURES & 2) != 0
    colour *= clamp(0.5 - capsule_distance(v_local, v_shape.x, v_shape.y, v_shape.z), 0.0, 1.0);
#endif
  } else if (v_shape.x > 0.0 && v_shape.y > 0.0) {
#if (DRAW_FEATURES & 4) != 0
    colour *= rounded_rectangle_coverage(v_local, v_shape.xy, v_shape.zw, v_stroke);
#endif
  }
#if (DRAW_FEATURES & 16) != 0
  if (v_clip.x > 0.0) {
    vec2 q = abs(v_clip_local) - v_clip.xy + v_clip.z;
    colour *= clamp(0.5 - circular_distance(q, v_clip.z), 0.0, 1.0);
  }
#endif
  out_color = colour;
}
#endif
)glsl";

}  // namespace

std::string_view draw_shader_source() { return kDrawSource; }

std::string draw_shader_source(std::uint32_t features) {
  return "#define DRAW_FEATURES " + std::to_string(features & shader_feature::kAll) + "\n" + std::string(kDrawSource);
}

std::uint32_t shader_features(std::span<const DrawVertex, 3> triangle, float white_uv) {
  const DrawVertex& v = triangle[2];  // the provoking vertex, whose flat values the triangle has
  std::uint32_t features = v.clip[0] > 0.0f ? shader_feature::kClip : 0;
  for (const DrawVertex& corner : triangle) {
    if (corner.uv[0] != white_uv || corner.uv[1] != white_uv) features |= shader_feature::kTexture;
  }
  if (v.blur > 0.0f) return features | shader_feature::kShadow;
  if (v.blur < 0.0f) return features | shader_feature::kCapsule;
  if (v.shape[0] > 0.0f && v.shape[1] > 0.0f) {
    features |= shader_feature::kBox | (v.stroke < 0.0f ? shader_feature::kDash : 0) |
                (v.shape[2] != v.shape[3] ? shader_feature::kEllipse : 0);
  }
  return features;
}

}  // namespace draw
