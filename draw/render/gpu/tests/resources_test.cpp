#include "draw/render/gpu/resources.hpp"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "draw/render/gpu/frame_passes.hpp"
#include "draw/render/gpu/tests/gpu_fixture.hpp"

namespace draw {
namespace {
namespace resources_test {

using testing::quad;

constexpr std::uint32_t kSize = 8;

DrawCall full_call(DrawKind kind, std::uint64_t key, std::uint32_t end) {
  return {.kind = kind, .key = key, .first_vertex = 0, .end_vertex = end, .scissor_x = 0, .scissor_y = 0,
          .scissor_width = kSize, .scissor_height = kSize};
}

testing::Rect white_texel(const GpuResources& r) {
  const float uv = white_texel_uv(r.atlas.width());
  return {uv, uv, uv, uv};
}

// One quad over the whole target, drawn with `call`, into a linear target cleared to `clear`.
testing::Image draw_over(GpuResources& r, std::array<float, 4> color, testing::Rect uv, DrawCall call,
                         ClearColor clear, const PictureTable& pictures) {
  const auto vertices = quad({0, 0, kSize, kSize}, kSize, kSize, color, uv);
  const gpu::Texture target = testing::make_target(kSize, kSize, r.target_format);
  submit_frame(r, {.vertices = vertices, .layer_draw_lists = {}, .draw_list = std::span(&call, 1), .pictures = pictures},
               target.create_view(), {kSize, kSize}, clear);
  return testing::read_back(target);
}

RgbaImage one_pixel(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
  return rgba_image_buffer(1, 1, {r, g, b, a}).value();
}

void expect_near(std::array<std::uint8_t, 4> actual, std::array<float, 4> expected) {
  for (std::size_t c = 0; c < 4; ++c) {
    EXPECT_NEAR(actual[c], expected[c] * 255.0f, 1.5f) << "channel " << c;
  }
}

// Source (0.6, 0.2, 0.4, 0.5) over destination (0.2, 0.4, 0.8, 0.6) in a linear target, each blend
// mode through the draw-call kind that selects it.
TEST(DrawPipelines, BlendEachModeAsItsTableSays) {
  auto& r = testing::test_resources(gpu::TextureFormat::Rgba8Unorm);
  // Pictures are drawn as they are: a white opaque one makes the picture draw a plain source.
  const gpu::BindGroup white_picture = create_picture_texture(r, one_pixel(255, 255, 255, 255));
  const PictureTable pictures = [&](std::uint64_t) -> const gpu::BindGroup& { return white_picture; };
  struct Case {
    const char* name;
    DrawKind kind;
    std::array<float, 4> expected;
  };
  const Case cases[] = {
      {"Alpha", DrawKind::Atlas, {0.4f, 0.3f, 0.6f, 0.8f}},
      {"Premultiplied", DrawKind::Picture, {0.7f, 0.4f, 0.8f, 0.8f}},
      {"Erase", DrawKind::Erase, {0.1f, 0.2f, 0.4f, 0.3f}},
      {"Multiply", DrawKind::Highlight, {0.22f, 0.28f, 0.72f, 0.6f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const testing::Rect uv = c.kind == DrawKind::Picture ? testing::Rect{0, 0, 1, 1} : white_texel(r);
    const auto image = draw_over(r, {0.6f, 0.2f, 0.4f, 0.5f}, uv, full_call(c.kind, 7, 6), {0.2f, 0.4f, 0.8f, 0.6f},
                                 pictures);
    expect_near(testing::pixel(image, 4, 4), c.expected);
  }
}

TEST(DrawResources, AreMadeAsTheRendererNeedsThem) {
  const auto& device = testing::test_device();
  const GpuResources r = create_draw_pipeline(device, device.queue(), gpu::TextureFormat::Rgba8UnormSrgb);
  EXPECT_EQ(r.atlas.width(), kAtlasInitialSize);
  EXPECT_EQ(r.atlas.height(), kAtlasInitialSize);
  EXPECT_EQ(r.atlas.format(), gpu::TextureFormat::Rgba8UnormSrgb);
  EXPECT_FALSE(r.vertex_buffer);  // made by the first frame
  EXPECT_TRUE(r.layer_targets.empty());
  EXPECT_EQ(r.atlas_sampler.descriptor().mag_filter, gpu::FilterMode::Nearest);
  EXPECT_EQ(r.picture_sampler.descriptor().min_filter, gpu::FilterMode::Linear);
  EXPECT_EQ(max_texture_dimension(r), r.device.limits().max_texture_dimension_2d);
  EXPECT_GE(max_texture_dimension(r), 4096u);
}

// The vertex buffer is made at its first size and doubles as frames need, never past the largest frame;
// a smaller frame keeps it.
TEST(DrawResources, TheVertexBufferGrowsAsFramesNeed) {
  const auto& device = testing::test_device();
  GpuResources r = create_draw_pipeline(device, device.queue(), gpu::TextureFormat::Rgba8Unorm);
  struct Case {
    std::uint32_t vertices;
    std::uint64_t capacity;
  };
  const Case cases[] = {
      {0, kFirstVertexCapacity},
      {6, kFirstVertexCapacity},
      {kFirstVertexCapacity, kFirstVertexCapacity},
      {kFirstVertexCapacity + 1, 2 * kFirstVertexCapacity},
      {6, 2 * kFirstVertexCapacity},
      {3 * kFirstVertexCapacity, kMaxFrameVertices},
      {kMaxFrameVertices, kMaxFrameVertices},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vertices);
    write_vertices(r, std::vector<DrawVertex>(c.vertices));
    EXPECT_EQ(r.vertex_buffer.size(), c.capacity * kDrawVertexSize);
    EXPECT_EQ(r.vertex_buffer.label(), "Draw vertices");
  }
}

// A frame drawn after the buffer grew draws its last vertices: they sit past the first buffer's end.
TEST(DrawResources, AFrameLargerThanTheFirstBufferIsDrawnWhole) {
  const auto& device = testing::test_device();
  GpuResources r = create_draw_pipeline(device, device.queue(), gpu::TextureFormat::Rgba8Unorm);
  write_white_texel(r);
  write_vertices(r, std::vector<DrawVertex>(6));
  // Degenerate triangles first (as many as the first buffer holds whole), then the quad over the whole
  // target, past that buffer's end.
  std::vector<DrawVertex> vertices(kFirstVertexCapacity / 3 * 3);
  const auto whole = quad({0, 0, kSize, kSize}, kSize, kSize, {0, 0, 1, 1}, white_texel(r));
  vertices.insert(vertices.end(), whole.begin(), whole.end());
  const DrawCall call{.kind = DrawKind::Atlas, .key = 0, .first_vertex = 0,
                      .end_vertex = static_cast<std::uint32_t>(vertices.size()), .scissor_x = 0, .scissor_y = 0,
                      .scissor_width = kSize, .scissor_height = kSize};
  const gpu::Texture target = testing::make_target(kSize, kSize, r.target_format);
  submit_frame(r, {.vertices = vertices, .layer_draw_lists = {}, .draw_list = std::span(&call, 1), .pictures = {}},
               target.create_view(), {kSize, kSize}, {1, 1, 1, 1});
  EXPECT_EQ(testing::pixel(testing::read_back(target), 4, 4), (std::array<std::uint8_t, 4>{0, 0, 255, 255}));
}

TEST(DrawResources, SolidShapesSampleTheWhiteTexel) {
  auto& r = testing::test_resources(gpu::TextureFormat::Rgba8Unorm);
  const auto image = draw_over(r, {1, 1, 1, 1}, white_texel(r), full_call(DrawKind::Atlas, 0, 6), {0, 0, 0, 1}, {});
  EXPECT_EQ(testing::pixel(image, 0, 0), (std::array<std::uint8_t, 4>{255, 255, 255, 255}));
}

TEST(DrawResources, RecreatedAtlasTakesTheWhiteTexelAgain) {
  const auto& device = testing::test_device();
  GpuResources r = create_draw_pipeline(device, device.queue(), gpu::TextureFormat::Rgba8Unorm);
  recreate_atlas(r, 4096);
  EXPECT_EQ(r.atlas.width(), 4096u);
  write_white_texel(r);
  EXPECT_EQ(white_texel_uv(r.atlas.width()), 0.5f / 4096);
  const auto image = draw_over(r, {1, 1, 1, 1}, white_texel(r), full_call(DrawKind::Atlas, 0, 6), {0, 0, 0, 1}, {});
  EXPECT_EQ(testing::pixel(image, 7, 7), (std::array<std::uint8_t, 4>{255, 255, 255, 255}));
}

// Picture bytes sit in an sRGB texture: 128 reads back as linear 0.216 and is drawn premultiplied.
TEST(DrawResources, OnePixelPictureIsSampledDecoded) {
  auto& r = testing::test_resources(gpu::TextureFormat::Rgba8Unorm);
  const gpu::BindGroup picture = create_picture_texture(r, one_pixel(128, 0, 0, 128));
  const PictureTable pictures = [&](std::uint64_t) -> const gpu::BindGroup& { return picture; };
  const auto image = draw_over(r, {1, 1, 1, 1}, {0, 0, 1, 1}, full_call(DrawKind::Picture, 1, 6), {0, 0, 0, 0}, pictures);
  expect_near(testing::pixel(image, 3, 3), {0.2158f, 0, 0, 128.0f / 255});
}

}  // namespace resources_test
}  // namespace
}  // namespace draw
