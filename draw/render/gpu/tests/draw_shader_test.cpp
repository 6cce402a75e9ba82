// Reference images of the draw shader's shapes, each drawn from a hand-made vertex list into an sRGB
// target. Pixels whose coverage is an exact tie may round either way, so a few may differ.
#include <gtest/gtest.h>

#include <cmath>

#include "draw/render/gpu/draw_shader.hpp"
#include "draw/render/gpu/frame_passes.hpp"
#include "draw/render/gpu/resources.hpp"
#include "draw/render/gpu/tests/gpu_fixture.hpp"

namespace draw {
namespace {
namespace draw_shader_test {

using testing::quad;
using testing::Rect;
using testing::shape_quad;

constexpr std::uint32_t kWidth = 128;
constexpr std::uint32_t kHeight = 96;
constexpr std::size_t kAllowedPixels = 12;
constexpr ClearColor kPaper{1.0f, 1.0f, 1.0f, 1.0f};

GpuResources& resources() { return testing::test_resources(gpu::TextureFormat::Rgba8UnormSrgb); }

Rect white_texel() {
  const float uv = white_texel_uv(resources().atlas.width());
  return {uv, uv, uv, uv};
}

DrawCall atlas_call(std::uint32_t first, std::uint32_t end) {
  return {.kind = DrawKind::Atlas, .key = 0, .first_vertex = first, .end_vertex = end, .scissor_x = 0, .scissor_y = 0,
          .scissor_width = kWidth, .scissor_height = kHeight};
}

void append(std::vector<DrawVertex>& to, const std::vector<DrawVertex>& more) { to.insert(to.end(), more.begin(), more.end()); }

testing::Image render(const std::vector<DrawVertex>& vertices, const std::vector<DrawCall>& draw_list,
                      const std::vector<std::vector<DrawCall>>& layers = {}, ClearColor clear = kPaper) {
  const gpu::Texture target = testing::make_target(kWidth, kHeight);
  const FrameSubmission frame{.vertices = vertices, .layer_draw_lists = layers, .draw_list = draw_list,
                              .pictures = [](std::uint64_t) -> const gpu::BindGroup& {
                                gpu::validation_error("no pictures in these frames");
                              }};
  submit_frame(resources(), frame, target.create_view(), {kWidth, kHeight}, clear);
  return testing::read_back(target);
}

// The same frame's main pass through the four pipelines that hold every shape.
testing::Image render_whole(const std::vector<DrawVertex>& vertices, const std::vector<DrawCall>& draw_list) {
  const gpu::Texture target = testing::make_target(kWidth, kHeight);
  write_vertices(resources(), vertices);
  gpu::CommandEncoder encoder = resources().device.create_command_encoder();
  encode_draw_pass(encoder, resources(), {}, target.create_view(), kPaper, draw_list);
  resources().queue.submit(encoder.finish());
  return testing::read_back(target);
}

// One shape over the whole target's middle, drawn on white.
testing::Image render_shape(Rect pixels, std::array<float, 4> color, std::array<float, 4> shape, float stroke, float blur) {
  const auto vertices = shape_quad(pixels, kWidth, kHeight, color, white_texel(), shape, stroke, blur);
  return render(vertices, {atlas_call(0, static_cast<std::uint32_t>(vertices.size()))});
}

TEST(DrawShader, RoundedBoxWithUnequalRadii) {
  // Half size 50 × 30 with corners 16 along x and 8 along y: elliptical in the corner boxes only.
  EXPECT_TRUE(testing::matches_reference(
      "rounded_box_unequal_radii",
      render_shape({10, 14, 110, 74}, {0.1f, 0.3f, 0.8f, 1.0f}, {50, 30, 16, 8}, 0, 0), kAllowedPixels));
}

TEST(DrawShader, DashedOutline) {
  // Width 3 dashes (6 on, 6 off) along a 100 × 60 outline with corners of 10; the right-hand middle
  // falls in a gap.
  EXPECT_TRUE(testing::matches_reference(
      "dashed_outline", render_shape({14, 18, 114, 78}, {0.8f, 0.1f, 0.1f, 1.0f}, {50, 30, 10, 10}, -3, 0),
      kAllowedPixels));
}

TEST(DrawShader, Shadow) {
  // A card of half size 36 × 22, corner 8, blurred with σ 6; the quad reaches 3σ beyond it.
  EXPECT_TRUE(testing::matches_reference(
      "shadow", render_shape({10, 8, 118, 88}, {0.0f, 0.0f, 0.0f, 0.6f}, {36, 22, 8, 0}, 5, 6), kAllowedPixels));
}

TEST(DrawShader, TaperedCapsule) {
  // End circles 40 apart: radius 14 on the left, 5 on the right.
  EXPECT_TRUE(testing::matches_reference(
      "tapered_capsule", render_shape({24, 28, 104, 68}, {0.1f, 0.5f, 0.2f, 1.0f}, {20, 14, 5, 0}, 7, -1),
      kAllowedPixels));
}

TEST(DrawShader, GlyphLikeAtlasTile) {
  // A 12 × 12 coverage tile (a ring with a bar, like a letter e) written beside the white texel and
  // drawn five times enlarged through the nearest sampler, tinted, clipped by a rounded clip.
  constexpr std::uint32_t kTile = 12;
  std::vector<std::uint8_t> tile(kTile * kTile * 4);
  for (std::uint32_t y = 0; y < kTile; ++y) {
    for (std::uint32_t x = 0; x < kTile; ++x) {
      const float dx = static_cast<float>(x) + 0.5f - 6.0f, dy = static_cast<float>(y) + 0.5f - 6.0f;
      const float r = std::sqrt(dx * dx + dy * dy);
      const bool ring = r > 3.0f && r < 5.5f && !(dy > 0.5f && dx > 0.0f && dx < 5.0f && dy < 2.5f);
      const bool bar = y == 6 && x >= 2 && x <= 10;
      const std::uint8_t coverage = ring || bar ? 255 : (r > 2.5f && r < 6.0f ? 96 : 0);
      std::uint8_t* texel = &tile[(y * kTile + x) * 4];
      texel[0] = texel[1] = texel[2] = 255;
      texel[3] = coverage;
    }
  }
  resources().queue.write_texture({.texture = resources().atlas, .mip_level = 0, .origin = {1, 0, 0}}, tile,
                                  {.offset = 0, .bytes_per_row = kTile * 4, .rows_per_image = kTile}, {kTile, kTile, 1});
  const float size = static_cast<float>(resources().atlas.width());
  const Rect tile_uv{1.0f / size, 0.0f, (1.0f + kTile) / size, kTile / size};
  auto vertices = quad({34, 18, 94, 78}, kWidth, kHeight, {0.2f, 0.2f, 0.2f, 1.0f}, tile_uv);
  for (auto& vertex : vertices) {
    // A clip of half size 26 × 26, corner 10, around the quad's centre (64, 48).
    const float px = (vertex.position[0] + 1) * kWidth / 2, py = (1 - vertex.position[1]) * kHeight / 2;
    vertex.clip_local = {px - 64, py - 48};
    vertex.clip = {26, 26, 10};
  }
  EXPECT_TRUE(testing::matches_reference("glyph_atlas_tile", render(vertices, {atlas_call(0, 6)}), kAllowedPixels));
}

TEST(DrawShader, OffscreenGroupFadedToHalf) {
  // The group, two overlapping opaque rectangles near the top-left, is drawn into a layer; the main pass
  // draws a grey band and then the layer at opacity one half. Where the rectangles overlap the group
  // shows the upper one at half opacity, not both.
  std::vector<DrawVertex> vertices;
  append(vertices, quad({10, 10, 60, 50}, kWidth, kHeight, {0.9f, 0.1f, 0.1f, 1.0f}, white_texel()));
  append(vertices, shape_quad({35, 25, 95, 70}, kWidth, kHeight, {0.1f, 0.1f, 0.9f, 1.0f}, white_texel(),
                              {30, 22.5f, 10, 10}, 0, 0));
  append(vertices, quad({0, 40, 128, 56}, kWidth, kHeight, {0.3f, 0.3f, 0.3f, 1.0f}, white_texel()));
  append(vertices, quad({0, 0, 128, 96}, kWidth, kHeight, {0.5f, 0.5f, 0.5f, 0.5f}, {0, 0, 1, 1}));
  const std::vector<std::vector<DrawCall>> layers = {{atlas_call(0, 12)}};
  DrawCall layer = atlas_call(18, 24);
  layer.kind = DrawKind::Group;
  layer.key = 0;
  EXPECT_TRUE(testing::matches_reference("offscreen_group_faded",
                                         render(vertices, {atlas_call(12, 18), layer}, layers), kAllowedPixels));
}

// Each shape drawn by the program holding only what its draw needs, and by the one holding every
// shape: not a pixel apart. The table also pins down which feature each shape asks for.
TEST(DrawShader, ProgramsOfFewerShapesDrawTheirShapesAlike) {
  struct Case {
    const char* name;
    std::array<float, 4> shape;
    float stroke;
    float blur;
    bool clipped;
    bool textured;
    std::uint32_t features;
  };
  using namespace shader_feature;
  const Case cases[] = {
      {"plain quad", {0, 0, 0, 0}, 0, 0, false, false, 0},
      {"textured quad", {0, 0, 0, 0}, 0, 0, false, true, kTexture},
      {"rounded box", {50, 30, 10, 10}, 0, 0, false, false, kBox},
      {"elliptical outline", {50, 30, 16, 8}, 3, 0, false, false, kBox | kEllipse},
      {"dashed outline", {50, 30, 10, 10}, -3, 0, false, false, kBox | kDash},
      {"dashed elliptical outline", {50, 30, 16, 8}, -3, 0, false, false, kBox | kDash | kEllipse},
      {"shadow", {36, 22, 8, 0}, 5, 6, false, false, kShadow},
      {"tapered capsule", {20, 14, 5, 0}, 7, -1, false, false, kCapsule},
      {"clipped box", {50, 30, 10, 10}, 0, 0, true, false, kBox | kClip},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The textured quad samples the corner of the atlas, the white texel and blank texels beside it.
    const Rect uv = c.textured ? Rect{0, 0, 4.0f / static_cast<float>(resources().atlas.width()), 0.002f} : white_texel();
    auto vertices = shape_quad({14, 18, 114, 78}, kWidth, kHeight, {0.8f, 0.3f, 0.1f, 0.9f}, uv, c.shape, c.stroke,
                               c.blur);
    for (auto& vertex : vertices) {
      if (!c.clipped) continue;
      const float px = (vertex.position[0] + 1) * kWidth / 2, py = (1 - vertex.position[1]) * kHeight / 2;
      vertex.clip_local = {px - 64, py - 48};
      vertex.clip = {40, 20, 12};
    }
    const std::vector<DrawCall> calls = {atlas_call(0, 6)};
    std::vector<std::uint32_t> features;
    draw_features(vertices, calls, white_texel().x0, features);
    ASSERT_EQ(features, std::vector<std::uint32_t>{c.features});

    const testing::Image fewer = render(vertices, calls);
    EXPECT_EQ(testing::count_differing_pixels(fewer, render_whole(vertices, calls)), 0u);
  }
}

// A draw asks for what any of its triangles needs; pictures and layers always sample their texture.
TEST(DrawShader, DrawsAskForTheFeaturesOfAllTheirQuads) {
  std::vector<DrawVertex> vertices;
  append(vertices, shape_quad({0, 0, 8, 8}, kWidth, kHeight, {1, 1, 1, 1}, white_texel(), {4, 4, 2, 2}, 0, 0));
  append(vertices, shape_quad({0, 0, 8, 8}, kWidth, kHeight, {1, 1, 1, 1}, white_texel(), {4, 4, 0, 0}, 0, 3));
  append(vertices, quad({0, 0, 8, 8}, kWidth, kHeight, {1, 1, 1, 1}, white_texel()));
  DrawCall picture = atlas_call(12, 18);
  picture.kind = DrawKind::Picture;
  std::vector<std::uint32_t> features;
  draw_features(vertices, {{atlas_call(0, 12), atlas_call(12, 18), atlas_call(6, 6), picture}}, white_texel().x0,
                features);
  using namespace shader_feature;
  EXPECT_EQ(features, (std::vector<std::uint32_t>{kBox | kShadow, 0, 0, kTexture}));
}

// The quads the run tests mix: large ones cover 2,048 pixels or more a triangle, small ones 32 at most.
struct Mixed {
  std::vector<DrawVertex> large_plain, large_box, small_plain, small_textured, small_box, small_dashed_oval;
};

Mixed mixed_quads() {
  const std::array<float, 4> ink{0.2f, 0.5f, 0.3f, 0.8f};
  const Rect textured{0, 0, 4.0f / static_cast<float>(resources().atlas.width()), 0.002f};
  return {.large_plain = quad({0, 0, 128, 96}, kWidth, kHeight, ink, white_texel()),
          .large_box = shape_quad({10, 8, 110, 88}, kWidth, kHeight, ink, white_texel(), {50, 40, 6, 6}, 0, 0),
          .small_plain = quad({2, 2, 8, 8}, kWidth, kHeight, ink, white_texel()),
          .small_textured = quad({20, 20, 28, 26}, kWidth, kHeight, ink, textured),
          .small_box = shape_quad({40, 40, 48, 48}, kWidth, kHeight, ink, white_texel(), {4, 4, 2, 2}, 1, 0),
          .small_dashed_oval =
              shape_quad({60, 30, 68, 38}, kWidth, kHeight, ink, white_texel(), {4, 4, 3, 2}, -1, 0)};
}

// A call's triangles join a run while its program holds what they need and costs a large one nothing
// extra; a large triangle needing less starts a run of its own.
TEST(DrawShader, DrawCallsAreCutIntoRunsByWhatTheirLargeTrianglesNeed) {
  using namespace shader_feature;
  const Mixed m = mixed_quads();
  struct Case {
    const char* name;
    std::vector<const std::vector<DrawVertex>*> quads;
    std::vector<DrawRun> runs;  // of the one call over all the quads
  };
  const Case cases[] = {
      {"small shapes share one program", {&m.small_textured, &m.small_box}, {{0, 0, 12, kTexture | kBox}}},
      {"a large plain quad keeps its plain program", {&m.large_plain, &m.small_textured},
       {{0, 0, 6, 0}, {0, 6, 12, kTexture}}},
      {"small quads join a large run that holds them", {&m.large_box, &m.small_plain, &m.small_box}, {{0, 0, 18, kBox}}},
      {"a large quad needing less leaves the run", {&m.small_dashed_oval, &m.large_plain},
       {{0, 0, 6, kBox | kDash | kEllipse}, {0, 6, 12, 0}}},
      {"small ones widen to a large one that needs more", {&m.small_plain, &m.large_box}, {{0, 0, 12, kBox}}},
      {"a large one ends a run of small ones it does not hold", {&m.small_textured, &m.large_box, &m.small_textured},
       {{0, 0, 6, kTexture}, {0, 6, 12, kBox}, {0, 12, 18, kTexture}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<DrawVertex> vertices;
    for (const auto* q : c.quads) append(vertices, *q);
    std::vector<DrawRun> runs;
    draw_runs(vertices, {{atlas_call(0, static_cast<std::uint32_t>(vertices.size()))}}, white_texel().x0,
              {kWidth, kHeight}, runs);
    EXPECT_EQ(runs, c.runs);
  }
}

// Pictures and layers are one run each, always sampling; an empty call is a run of nothing.
TEST(DrawShader, PicturesAndEmptyCallsAreOneRunEach) {
  using namespace shader_feature;
  const Mixed m = mixed_quads();
  std::vector<DrawVertex> vertices = m.large_plain;
  append(vertices, m.small_box);
  DrawCall picture = atlas_call(0, 12);
  picture.kind = DrawKind::Picture;
  std::vector<DrawRun> runs;
  draw_runs(vertices, {{picture, atlas_call(12, 12)}}, white_texel().x0, {kWidth, kHeight}, runs);
  EXPECT_EQ(runs, (std::vector<DrawRun>{{0, 0, 12, kTexture | kBox}, {1, 12, 12, 0}}));
}

// A frame drawn run by run, each with its own program, is the frame the programs holding every shape
// draw: not a pixel apart.
TEST(DrawShader, RunsDrawTheFrameTheWholeProgramsDraw) {
  const Mixed m = mixed_quads();
  std::vector<DrawVertex> vertices;
  for (const auto* q : {&m.small_dashed_oval, &m.large_plain, &m.small_textured, &m.large_box, &m.small_box,
                        &m.small_plain})
    append(vertices, *q);
  const std::vector<DrawCall> calls = {atlas_call(0, static_cast<std::uint32_t>(vertices.size()))};
  std::vector<DrawRun> runs;
  draw_runs(vertices, calls, white_texel().x0, {kWidth, kHeight}, runs);
  ASSERT_GT(runs.size(), 2u);
  EXPECT_EQ(testing::count_differing_pixels(render(vertices, calls), render_whole(vertices, calls)), 0u);
}

}  // namespace draw_shader_test
}  // namespace
}  // namespace draw
