#include "draw/render/quad.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace draw {
namespace {
namespace quad_test {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

FrameVertices target(std::uint32_t width = 200, std::uint32_t height = 100) {
  return {.list = {}, .width = width, .height = height, .white_uv = 0.5f / 2048};
}

TEST(PushQuad, WritesTwoTrianglesInClipSpace) {
  FrameVertices frame = target();
  const UvRect uv{0.1f, 0.2f, 0.3f, 0.4f};
  ASSERT_EQ(push_quad(frame, {50, 25, 150, 75}, uv, {0.5f, 0.25f, 1, 0.75f}), true);
  struct Corner {
    std::array<float, 2> position, uv, local;
  };
  // Top-left, bottom-left, bottom-right, top-left, bottom-right, top-right.
  const Corner expected[] = {
      {{-0.5f, 0.5f}, {0.1f, 0.2f}, {-50, -25}}, {{-0.5f, -0.5f}, {0.1f, 0.4f}, {-50, 25}},
      {{0.5f, -0.5f}, {0.3f, 0.4f}, {50, 25}},   {{-0.5f, 0.5f}, {0.1f, 0.2f}, {-50, -25}},
      {{0.5f, -0.5f}, {0.3f, 0.4f}, {50, 25}},   {{0.5f, 0.5f}, {0.3f, 0.2f}, {50, -25}},
  };
  ASSERT_EQ(frame.list.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const DrawVertex& v = frame.list[i];
    EXPECT_EQ(v.position, expected[i].position) << i;
    EXPECT_EQ(v.uv, expected[i].uv) << i;
    EXPECT_EQ(v.local, expected[i].local) << i;
    EXPECT_EQ(v.color, (std::array<float, 4>{0.5f, 0.25f, 1, 0.75f})) << i;
    EXPECT_EQ(v.shape, (std::array<float, 4>{})) << i;
    EXPECT_EQ(v.stroke, 0) << i;
    EXPECT_EQ(v.clip, (std::array<float, 3>{})) << i;
    EXPECT_EQ(v.blur, 0) << i;
  }
}

TEST(PushQuad, RefusesBadNumbersAndLeavesOffTargetQuadsOut) {
  struct Case {
    const char* name;
    Rectangle rect;
    LinearRgba colour;
    std::optional<RenderErrorKind> error;
    bool emitted;
  };
  const LinearRgba white{1, 1, 1, 1};
  const Case cases[] = {
      {"inside", {10, 10, 20, 20}, white, {}, true},
      {"empty but on the target", {10, 10, 10, 10}, white, {}, true},
      {"touching the left edge", {-10, 10, 0, 20}, white, {}, true},
      {"touching the right edge", {200, 10, 210, 20}, white, {}, true},
      {"left of the target", {-10, 10, -0.01f, 20}, white, {}, false},
      {"above the target", {10, -10, 20, -0.01f}, white, {}, false},
      {"right of the target", {200.01f, 10, 210, 20}, white, {}, false},
      {"below the target", {10, 100.01f, 20, 110}, white, {}, false},
      {"inverted across", {20, 10, 10, 20}, white, RenderErrorKind::InvalidPrimitive, false},
      {"inverted down", {10, 20, 20, 10}, white, RenderErrorKind::InvalidPrimitive, false},
      {"infinite edge", {10, 10, kInf, 20}, white, RenderErrorKind::InvalidPrimitive, false},
      {"no number", {kNaN, 10, 20, 20}, white, RenderErrorKind::InvalidPrimitive, false},
      {"off the target but inverted", {-5, 10, -10, 20}, white, RenderErrorKind::InvalidPrimitive, false},
      {"non-finite colour", {10, 10, 20, 20}, {1, kNaN, 1, 1}, RenderErrorKind::InvalidPrimitive, false},
      {"non-finite colour off the target", {-20, 10, -10, 20}, {1, 1, 1, kInf}, RenderErrorKind::InvalidPrimitive,
       false},
  };
  for (const Case& c : cases) {
    FrameVertices frame = target();
    const auto pushed = push_quad(frame, c.rect, frame.white_texel(), c.colour);
    if (c.error) {
      ASSERT_FALSE(pushed) << c.name;
      EXPECT_EQ(pushed.error().kind, *c.error) << c.name;
    } else {
      ASSERT_TRUE(pushed) << c.name;
      EXPECT_EQ(*pushed, c.emitted) << c.name;
    }
    EXPECT_EQ(frame.list.size(), c.emitted ? kQuadVertices : 0) << c.name;
  }
}

TEST(PushQuad, FitsUntilTheVertexBufferIsFull) {
  struct Case {
    std::size_t already;
    bool fits;
  };
  for (const Case c : {Case{65'529, true}, Case{65'530, true}, Case{65'531, false}, Case{65'536, false}}) {
    FrameVertices frame = target();
    frame.list.resize(c.already);
    const auto pushed = push_quad(frame, {0, 0, 10, 10}, frame.white_texel(), {1, 1, 1, 1});
    EXPECT_EQ(pushed.has_value(), c.fits) << c.already;
    if (!c.fits) {
      EXPECT_EQ(pushed.error().kind, RenderErrorKind::FrameTooLarge) << c.already;
    }
    EXPECT_EQ(frame.list.size(), c.already + (c.fits ? kQuadVertices : 0)) << c.already;
  }
  // A quad off the target needs no room.
  FrameVertices full = target();
  full.list.resize(kMaxFrameVertices);
  EXPECT_EQ(push_quad(full, {-20, 0, -10, 10}, full.white_texel(), {1, 1, 1, 1}), false);
}

TEST(ApplyClip, GivesEachVertexItsPlaceInTheClip) {
  FrameVertices frame = target();
  ASSERT_TRUE(push_quad(frame, {50, 25, 150, 75}, frame.white_texel(), {1, 1, 1, 1}));
  // Clip (40, 20)–(100, 60): centre (70, 40), half size 30 × 20; its radius 25 is cut to 20.
  apply_clip(frame, frame.list, {40, 20, 100, 60, 25});
  EXPECT_EQ(frame.list[0].clip_local, (std::array<float, 2>{-20, -15}));
  EXPECT_EQ(frame.list[2].clip_local, (std::array<float, 2>{80, 35}));
  for (const DrawVertex& v : frame.list) EXPECT_EQ(v.clip, (std::array<float, 3>{30, 20, 20}));
}

}  // namespace quad_test
}  // namespace
}  // namespace draw
