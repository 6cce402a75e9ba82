#include "draw/render/gpu/frame_passes.hpp"

#include <gtest/gtest.h>

#include "draw/render/gpu/tests/gpu_fixture.hpp"

namespace draw {
namespace {
namespace frame_passes_test {

GpuResources fresh_resources() {
  const auto& device = testing::test_device();
  GpuResources r = create_draw_pipeline(device, device.queue(), gpu::TextureFormat::Rgba8UnormSrgb);
  write_white_texel(r);
  return r;
}

FrameSubmission frame_of(std::span<const DrawVertex> vertices, std::span<const std::vector<DrawCall>> layers,
                         std::span<const DrawCall> draw_list) {
  return {.vertices = vertices, .layer_draw_lists = layers, .draw_list = draw_list, .pictures = {}};
}

TEST(FramePasses, LayerPassesComeBeforeTheMainPass) {
  GpuResources r = fresh_resources();
  const gpu::Texture target = testing::make_target(16, 16);
  EXPECT_EQ(encode_frame(r, frame_of({}, {}, {}), target.create_view(), {16, 16}, {}).render_pass_count(), 1u);
  const std::vector<std::vector<DrawCall>> two(2);
  EXPECT_EQ(encode_frame(r, frame_of({}, two, {}), target.create_view(), {16, 16}, {}).render_pass_count(), 3u);
}

TEST(FramePasses, LayerTargetsFollowTheTargetSize) {
  GpuResources r = fresh_resources();
  const gpu::Texture small = testing::make_target(800, 600);
  const std::vector<std::vector<DrawCall>> two(2), one(1);
  submit_frame(r, frame_of({}, two, {}), small.create_view(), {800, 600}, {});
  ASSERT_EQ(r.layer_targets.size(), 2u);
  const gpu::Texture second = r.layer_targets[1].texture;
  EXPECT_EQ(second.width(), 800u);
  EXPECT_EQ(second.format(), gpu::TextureFormat::Rgba8UnormSrgb);

  // Fewer layers: the surplus target stays allocated.
  submit_frame(r, frame_of({}, one, {}), small.create_view(), {800, 600}, {});
  ASSERT_EQ(r.layer_targets.size(), 2u);
  EXPECT_TRUE(r.layer_targets[1].texture.same(second));

  // One pixel wider: every target is released and made again at the new size.
  const gpu::Texture wider = testing::make_target(801, 600);
  submit_frame(r, frame_of({}, one, {}), wider.create_view(), {801, 600}, {});
  ASSERT_EQ(r.layer_targets.size(), 1u);
  EXPECT_EQ(r.layer_targets[0].texture.width(), 801u);
  EXPECT_EQ(r.layer_targets[0].texture.height(), 600u);
}

// The largest frame fills the vertex buffer; a draw of its last six vertices still lands.
TEST(FramePasses, FrameOfTheWholeVertexBufferDrawsItsLastQuad) {
  GpuResources r = fresh_resources();
  std::vector<DrawVertex> vertices(kMaxFrameVertices);
  const float uv = white_texel_uv(r.atlas.width());
  const auto last = testing::quad({0, 0, 4, 4}, 4, 4, {0, 1, 0, 1}, {uv, uv, uv, uv});
  std::copy(last.begin(), last.end(), vertices.end() - 6);
  const DrawCall call{.kind = DrawKind::Atlas, .key = 0, .first_vertex = kMaxFrameVertices - 6, .end_vertex = kMaxFrameVertices,
                      .scissor_x = 0, .scissor_y = 0, .scissor_width = 4, .scissor_height = 4};
  const gpu::Texture target = testing::make_target(4, 4);
  submit_frame(r, frame_of(vertices, {}, std::span(&call, 1)), target.create_view(), {4, 4}, {0, 0, 0, 1});
  EXPECT_EQ(testing::pixel(testing::read_back(target), 3, 3), (std::array<std::uint8_t, 4>{0, 255, 0, 255}));
}

// Scissors are in target pixels with y downwards; an empty vertex range draws nothing.
TEST(FramePasses, DrawCallsKeepToTheirScissorAndRange) {
  GpuResources r = fresh_resources();
  const float uv = white_texel_uv(r.atlas.width());
  const auto vertices = testing::quad({0, 0, 8, 8}, 8, 8, {1, 1, 1, 1}, {uv, uv, uv, uv});
  const DrawCall calls[] = {
      {.kind = DrawKind::Atlas, .key = 0, .first_vertex = 0, .end_vertex = 6, .scissor_x = 1, .scissor_y = 0,
       .scissor_width = 2, .scissor_height = 3},
      {.kind = DrawKind::Highlight, .key = 0, .first_vertex = 3, .end_vertex = 3, .scissor_x = 0, .scissor_y = 0,
       .scissor_width = 8, .scissor_height = 8},
  };
  const gpu::Texture target = testing::make_target(8, 8);
  submit_frame(r, frame_of(vertices, {}, calls), target.create_view(), {8, 8}, {0, 0, 0, 1});
  const auto image = testing::read_back(target);
  for (std::uint32_t y = 0; y < 8; ++y) {
    for (std::uint32_t x = 0; x < 8; ++x) {
      const bool inside = x >= 1 && x < 3 && y < 3;
      EXPECT_EQ(testing::pixel(image, x, y)[0], inside ? 255 : 0) << x << ", " << y;
    }
  }
}

}  // namespace frame_passes_test
}  // namespace
}  // namespace draw
