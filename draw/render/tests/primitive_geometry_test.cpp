#include "draw/render/primitive_geometry.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <span>

#include "draw/render/gpu/frame_passes.hpp"
#include "draw/render/gpu/tests/gpu_fixture.hpp"

namespace draw {
namespace {
namespace primitive_geometry_test {

using primitive::BoxStyle;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr LinearRgba kInk{0.1f, 0.2f, 0.3f, 1};
constexpr LinearRgba kPaper{0.9f, 0.8f, 0.7f, 0.5f};

FrameVertices target() { return {.list = {}, .width = 200, .height = 100, .white_uv = 0.5f / 2048}; }

RenderLayer layer(float scale = 1, Point translation = {}) {
  RenderLayer l;
  l.scale = scale;
  l.translation = translation;
  return l;
}

// The clip-space position of a target pixel, as the emitters compute it.
std::array<float, 2> at(const FrameVertices& frame, Point pixel) { return pixel_to_clip(frame, pixel.x, pixel.y); }

void expect_flat(const std::vector<DrawVertex>& vertices, std::array<float, 4> shape, float stroke, float blur,
                 const char* name) {
  ASSERT_EQ(vertices.size(), kQuadVertices) << name;
  for (const DrawVertex& v : vertices) {
    EXPECT_EQ(v.shape, shape) << name;
    EXPECT_EQ(v.stroke, stroke) << name;
    EXPECT_EQ(v.blur, blur) << name;
    EXPECT_EQ(v.uv, (std::array<float, 2>{0.5f / 2048, 0.5f / 2048})) << name;
  }
}

TEST(PushBox, ShapeRadiiAndStrokeFollowTheBox) {
  struct Case {
    const char* name;
    RenderLayer layer;
    Rectangle rect;
    float rx, ry;
    BoxStyle style;
    float width;
    std::array<float, 4> shape;
    float stroke;
    Point top_left;  // of the quad, one pixel beyond the box
  };
  const Case cases[] = {
      {"square corners unless both radii are set", layer(), {10, 10, 30, 20}, 0, 5, BoxStyle::Fill, 0, {10, 5, 0, 0},
       0, {9, 9}},
      {"a radius past the half size makes a stadium", layer(), {10, 10, 30, 20}, 50, 50, BoxStyle::Fill, 0,
       {10, 5, 10, 5}, 0, {9, 9}},
      {"unequal radii", layer(), {10, 10, 50, 30}, 8, 4, BoxStyle::Fill, 0, {20, 10, 8, 4}, 0, {9, 9}},
      {"scaled and moved", layer(2, {10, 5}), {0, 0, 20, 10}, 2, 2, BoxStyle::Outline, 1.5f, {20, 10, 4, 4}, 3,
       {9, 4}},
      {"an outline wider than half the box fills it", layer(), {10, 10, 30, 20}, 2, 2, BoxStyle::Outline, 8,
       {10, 5, 2, 2}, 5, {9, 9}},
      {"a dashed outline's stroke is negative", layer(), {10, 10, 30, 20}, 2, 2, BoxStyle::DashedOutline, 2,
       {10, 5, 2, 2}, -2, {9, 9}},
      {"a fill reads no width", layer(), {10, 10, 30, 20}, 2, 2, BoxStyle::Fill, kNaN, {10, 5, 2, 2}, 0, {9, 9}},
  };
  for (const Case& c : cases) {
    FrameVertices frame = target();
    ASSERT_TRUE(push_box(frame, c.layer, c.rect, c.rx, c.ry, c.style, c.width, kInk, kInk)) << c.name;
    expect_flat(frame.list, c.shape, c.stroke, 0, c.name);
    EXPECT_EQ(frame.list[0].position, at(frame, c.top_left)) << c.name;
    EXPECT_EQ(frame.list[0].local, (std::array<float, 2>{-c.shape[0] - 1, -c.shape[1] - 1})) << c.name;
  }
}

TEST(PushBox, GradientsPutTheSecondColourOnTheBottomCorners) {
  FrameVertices frame = target();
  ASSERT_TRUE(push_box(frame, layer(), {10, 10, 30, 20}, 0, 0, BoxStyle::Fill, 0, kInk, kPaper));
  for (const DrawVertex& v : frame.list) {
    const LinearRgba expected = v.local[1] > 0 ? kPaper : kInk;
    EXPECT_EQ(v.color, (std::array<float, 4>{expected.r, expected.g, expected.b, expected.a}));
  }
}

TEST(PushBox, RefusesBadNumbers) {
  struct Case {
    const char* name;
    RenderLayer layer;
    Rectangle rect;
    float rx, ry;
    BoxStyle style;
    float width;
    LinearRgba second;
    bool valid;
  };
  const Case cases[] = {
      {"negative radius", layer(), {10, 10, 30, 20}, -1, 2, BoxStyle::Fill, 0, kInk, false},
      {"radius of no number", layer(), {10, 10, 30, 20}, 2, kNaN, BoxStyle::Fill, 0, kInk, false},
      {"outline of width 0", layer(), {10, 10, 30, 20}, 2, 2, BoxStyle::Outline, 0, kInk, false},
      {"dashes of infinite width", layer(), {10, 10, 30, 20}, 2, 2, BoxStyle::DashedOutline, kInf, kInk, false},
      {"width that vanishes when scaled", layer(1e-20f), {10, 10, 30, 20}, 2, 2, BoxStyle::Outline, 1e-30f, kInk,
       false},
      {"inverted box", layer(), {30, 10, 10, 20}, 2, 2, BoxStyle::Fill, 0, kInk, false},
      {"inverted by less than its margin", layer(), {10, 10, 9.5f, 20}, 2, 2, BoxStyle::Fill, 0, kInk, false},
      {"infinite box", layer(), {10, 10, kInf, 20}, 2, 2, BoxStyle::Fill, 0, kInk, false},
      {"second colour of no number", layer(), {10, 10, 30, 20}, 2, 2, BoxStyle::Fill, 0, {kNaN, 0, 0, 1}, false},
      {"style out of range", layer(), {10, 10, 30, 20}, 2, 2, static_cast<BoxStyle>(3), 1, kInk, false},
      // The second colour is read only for a box that is drawn.
      {"off the target", layer(), {-30, 10, -10, 20}, 2, 2, BoxStyle::Fill, 0, {kNaN, 0, 0, 1}, true},
  };
  for (const Case& c : cases) {
    FrameVertices frame = target();
    const auto pushed = push_box(frame, c.layer, c.rect, c.rx, c.ry, c.style, c.width, kInk, c.second);
    EXPECT_EQ(pushed.has_value(), c.valid) << c.name;
    if (!pushed) {
      EXPECT_EQ(pushed.error().kind, RenderErrorKind::InvalidPrimitive) << c.name;
    }
  }
}

// Draws the vertices into a 200 × 100 sRGB target on white with the programs holding every shape.
testing::Image drawn(const std::vector<DrawVertex>& vertices) {
  GpuResources& resources = testing::test_resources(gpu::TextureFormat::Rgba8UnormSrgb);
  const gpu::Texture target = testing::make_target(200, 100);
  write_vertices(resources, vertices);
  const DrawCall call{.kind = DrawKind::Atlas, .key = 0, .first_vertex = 0,
                      .end_vertex = static_cast<std::uint32_t>(vertices.size()), .scissor_x = 0, .scissor_y = 0,
                      .scissor_width = 200, .scissor_height = 100};
  gpu::CommandEncoder encoder = resources.device.create_command_encoder();
  encode_draw_pass(encoder, resources, {}, target.create_view(), {1, 1, 1, 1}, std::span(&call, 1));
  resources.queue.submit(encoder.finish());
  return testing::read_back(target);
}

// A large box is written as the bands along its edge and, for a fill, a plain middle: the pixels the
// box's one quad draws, to rounding. A too narrow band (one that ignores the outline's width) loses the
// inside of a square outline.
TEST(PushBox, LargeBoxesDrawInBandsAsTheirOneQuadDoes) {
  struct Case {
    const char* name;
    float rx, ry;
    BoxStyle style;
    float width;
    LinearRgba second;
    std::size_t vertices;
  };
  const Case cases[] = {
      {"fill", 6, 6, BoxStyle::Fill, 0, kInk, 30},
      {"gradient", 6, 6, BoxStyle::Fill, 0, kPaper, 30},
      {"elliptical corners", 12, 5, BoxStyle::Fill, 0, kInk, 30},
      {"outline", 4, 4, BoxStyle::Outline, 1.5f, kInk, 24},
      {"square corners and a wide outline", 0, 0, BoxStyle::Outline, 3, kInk, 24},
      // Dashes stay one quad.
      {"dashed outline", 8, 3, BoxStyle::DashedOutline, 1, kInk, 6},
      {"square corners, dashed", 0, 0, BoxStyle::DashedOutline, 2.5f, kInk, 6},
  };
  const float white = white_texel_uv(testing::test_resources(gpu::TextureFormat::Rgba8UnormSrgb).atlas.width());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrameVertices frame = target();
    frame.white_uv = white;
    const Rectangle box{20.25f, 10.5f, 179.5f, 89.75f};
    ASSERT_TRUE(push_box(frame, layer(), box, c.rx, c.ry, c.style, c.width, kInk, c.second));
    ASSERT_EQ(frame.list.size(), c.vertices);
    // The one quad: one pixel beyond the box, the bands' shape, the second colour on its bottom corners.
    std::vector<DrawVertex> whole = testing::shape_quad(
        {box.x0 - 1, box.y0 - 1, box.x1 + 1, box.y1 + 1}, 200, 100, {kInk.r, kInk.g, kInk.b, kInk.a},
        {white, white, white, white}, frame.list[0].shape, frame.list[0].stroke, 0);
    for (DrawVertex& v : whole) {
      if (v.local[1] > 0) v.color = {c.second.r, c.second.g, c.second.b, c.second.a};
    }
    EXPECT_EQ(testing::count_differing_pixels(drawn(frame.list), drawn(whole), 1), 0u);
  }
}

TEST(PushShadow, GrowsByThreeDeviationsAndKeepsTheCardsShape) {
  struct Case {
    const char* name;
    float radius, blur, scale;
    std::array<float, 4> shape;
    float sigma;
    Point top_left;
  };
  // The card (50, 40)–(90, 60) at scale 1, or (100, 80)–(180, 120) at scale 2.
  const Case cases[] = {
      {"rounded", 4, 4, 1, {20, 10, 4, 4}, 2, {44, 34}},
      {"sharp corners", 0, 4, 1, {20, 10, 0, 0}, 2, {44, 34}},
      {"radius cut to the half size", 50, 4, 1, {20, 10, 10, 10}, 2, {44, 34}},
      {"scaled", 4, 4, 2, {40, 20, 8, 8}, 4, {88, 68}},
  };
  for (const Case& c : cases) {
    FrameVertices frame = target();
    frame.width = 400;
    frame.height = 200;
    ASSERT_TRUE(push_shadow(frame, layer(c.scale), {{50, 40, 90, 60}, kInk, c.radius, c.blur})) << c.name;
    expect_flat(frame.list, c.shape, 0, c.sigma, c.name);
    EXPECT_EQ(frame.list[0].position, at(frame, c.top_left)) << c.name;
  }
}

TEST(PushShadow, RefusesBadNumbers) {
  struct Case {
    const char* name;
    Rectangle rect;
    float radius, blur;
  };
  const Case cases[] = {
      {"no blur", {50, 40, 90, 60}, 4, 0},
      {"negative blur", {50, 40, 90, 60}, 4, -1},
      {"infinite blur", {50, 40, 90, 60}, 4, kInf},
      {"negative radius", {50, 40, 90, 60}, -1, 4},
      {"radius of no number", {50, 40, 90, 60}, kNaN, 4},
      {"inverted card", {90, 40, 50, 60}, 4, 4},
  };
  for (const Case& c : cases) {
    FrameVertices frame = target();
    const auto pushed = push_shadow(frame, layer(), {c.rect, kInk, c.radius, c.blur});
    ASSERT_FALSE(pushed) << c.name;
    EXPECT_EQ(pushed.error().kind, RenderErrorKind::InvalidPrimitive) << c.name;
    EXPECT_TRUE(frame.list.empty()) << c.name;
  }
}

TEST(PushSegment, CapsulesBarsAndTapers) {
  struct Case {
    const char* name;
    Point a, b;
    float width_a, width_b;
    bool round_ends;
    std::array<float, 4> shape;
    float blur;
    std::array<float, 2> first_local;
    Point first_pixel;
  };
  const Case cases[] = {
      // Half width 0.5: L = 0.5 + 10 + 1, W = 1.5 around the centre (60, 50).
      {"a hairline is one pixel wide", {50, 50}, {70, 50}, 0.2f, 0.2f, true, {10.5f, 0.5f, 0.5f, 0.5f}, 0,
       {-11.5f, -1.5f}, {48.5f, 48.5f}},
      {"a zero-length round line is a dot", {50, 50}, {50, 50}, 6, 6, true, {3, 3, 3, 3}, 0, {-4, -4}, {46, 46}},
      {"a zero-length square line is a square", {50, 50}, {50, 50}, 6, 6, false, {3, 3, 0, 0}, 0, {-4, -4},
       {46, 46}},
      {"equal widths make a capsule", {50, 50}, {70, 50}, 4, 4, true, {12, 2, 2, 2}, 0, {-13, -3}, {47, 47}},
      // Along +y the normal is −x, so the first corner lies at the centre (50, 40) + (6, −26).
      {"unequal widths taper", {50, 20}, {50, 60}, 10, 4, true, {20, 5, 2, 0}, -1, {-26, -6}, {56, 14}},
  };
  for (const Case& c : cases) {
    FrameVertices frame = target();
    ASSERT_TRUE(push_segment(frame, layer(), c.a, c.b, c.width_a, c.width_b, c.round_ends, kInk)) << c.name;
    expect_flat(frame.list, c.shape, 0, c.blur, c.name);
    EXPECT_EQ(frame.list[0].local, c.first_local) << c.name;
    EXPECT_EQ(frame.list[0].position, at(frame, c.first_pixel)) << c.name;
    // The six corners: (−L, −W), (−L, +W), (+L, +W), (−L, −W), (+L, +W), (+L, −W).
    const float l = -c.first_local[0], w = -c.first_local[1];
    const std::array<std::array<float, 2>, kQuadVertices> locals = {
        {{-l, -w}, {-l, w}, {l, w}, {-l, -w}, {l, w}, {l, -w}}};
    for (std::size_t i = 0; i < kQuadVertices; ++i) EXPECT_EQ(frame.list[i].local, locals[i]) << c.name << " " << i;
  }
}

TEST(PushSegment, LeavesOutSegmentsBeyondTheTarget) {
  struct Case {
    const char* name;
    Point a, b;
    bool emitted;
  };
  // Width 2: a segment is drawn while it reaches within its half width plus one pixel of the target.
  const Case cases[] = {
      {"above, just reaching", {10, -2}, {20, -2}, true},
      {"above, out of reach", {10, -2.01f}, {20, -2.01f}, false},
      {"left, out of reach", {-2.01f, 10}, {-2.01f, 20}, false},
      {"right, just reaching", {202, 10}, {230, 20}, true},
      {"right, out of reach", {202.01f, 10}, {230, 20}, false},
      {"below, out of reach", {10, 102.01f}, {20, 150}, false},
  };
  for (const Case& c : cases) {
    FrameVertices frame = target();
    ASSERT_TRUE(push_segment(frame, layer(), c.a, c.b, 2, 2, true, kInk)) << c.name;
    EXPECT_EQ(frame.list.size(), c.emitted ? kQuadVertices : 0) << c.name;
  }
}

TEST(PushSegment, RefusesBadNumbersAndFullFrames) {
  struct Case {
    const char* name;
    Point a;
    float width;
    LinearRgba colour;
    std::size_t already;
    RenderErrorKind error;
  };
  const Case cases[] = {
      {"end of no number", {kNaN, 10}, 2, kInk, 0, RenderErrorKind::InvalidPrimitive},
      {"infinite end", {10, kInf}, 2, kInk, 0, RenderErrorKind::InvalidPrimitive},
      {"infinite width", {10, 10}, kInf, kInk, 0, RenderErrorKind::InvalidPrimitive},
      {"width of no number", {10, 10}, kNaN, kInk, 0, RenderErrorKind::InvalidPrimitive},
      {"colour of no number", {10, 10}, 2, {1, 1, kNaN, 1}, 0, RenderErrorKind::InvalidPrimitive},
      {"no room", {10, 10}, 2, kInk, 65'531, RenderErrorKind::FrameTooLarge},
  };
  for (const Case& c : cases) {
    FrameVertices frame = target();
    frame.list.resize(c.already);
    const auto pushed = push_segment(frame, layer(), c.a, {30, 30}, c.width, c.width, true, c.colour);
    ASSERT_FALSE(pushed) << c.name;
    EXPECT_EQ(pushed.error().kind, c.error) << c.name;
    EXPECT_EQ(frame.list.size(), c.already) << c.name;
  }
  FrameVertices frame = target();
  frame.list.resize(65'530);
  EXPECT_TRUE(push_segment(frame, layer(), {10, 10}, {30, 30}, 2, 2, true, kInk));
}

TEST(PushRect, IsASolidQuadOfTheMappedRectangle) {
  FrameVertices frame = target();
  ASSERT_TRUE(push_rect(frame, layer(2, {10, 5}), {{0, 0, 20, 10}, kInk}));
  expect_flat(frame.list, {}, 0, 0, "rect");
  EXPECT_EQ(frame.list[0].position, at(frame, (Point{10, 5})));
  EXPECT_EQ(frame.list[2].position, at(frame, (Point{50, 25})));
}

}  // namespace primitive_geometry_test
}  // namespace
}  // namespace draw
