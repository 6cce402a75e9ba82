#include "draw/render/gpu/translucent.hpp"

#include <gtest/gtest.h>

#include "draw/render/gpu/frame_passes.hpp"
#include "draw/render/gpu/tests/gpu_fixture.hpp"

namespace draw {
namespace {
namespace translucent_test {

constexpr std::uint32_t kSize = 4;

// Clears `view` to `clear`, as a frame of nothing would.
void clear_to(const gpu::TextureView& view, ClearColor clear) {
  auto& r = testing::test_resources(gpu::TextureFormat::Rgba8UnormSrgb);
  gpu::CommandEncoder encoder = r.device.create_command_encoder();
  encode_draw_pass(encoder, r, {}, view, clear, {});
  r.queue.submit(encoder.finish());
}

std::array<std::uint8_t, 4> composite_of(ClearColor frame_texel) {
  const auto& device = testing::test_device();
  TranslucentComposer composer =
      create_translucent_pipeline(device, gpu::TextureFormat::Rgba8UnormSrgb, gpu::TextureFormat::Rgba8Unorm);
  clear_to(translucent_frame_view(composer, device, {kSize, kSize, 1}), frame_texel);
  const gpu::Texture surface = testing::make_target(kSize, kSize, gpu::TextureFormat::Rgba8Unorm);
  composite_translucent(composer, device, device.queue(), surface.create_view());
  return testing::pixel(testing::read_back(surface), 1, 2);
}

TEST(TranslucentComposition, RedoesThePremultiplicationInEncodedSpace) {
  // Linear premultiplied 0.25 at alpha 0.5: encode(0.5) × 0.5 ≈ 0.368.
  const auto texel = composite_of({0.25f, 0.25f, 0.25f, 0.5f});
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(texel[c], 0.368 * 255, 1.0) << c;
  EXPECT_EQ(texel[3], 128);
}

TEST(TranslucentComposition, TransparentTexelsStayTransparent) {
  // Colour without alpha would divide by zero.
  EXPECT_EQ(composite_of({0.5f, 0.5f, 0.5f, 0.0f}), (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
}

TEST(TranslucentComposition, DoesNothingBeforeTheFirstFrameView) {
  const auto& device = testing::test_device();
  const TranslucentComposer composer =
      create_translucent_pipeline(device, gpu::TextureFormat::Rgba8UnormSrgb, gpu::TextureFormat::Rgba8Unorm);
  const gpu::Texture surface = testing::make_target(kSize, kSize, gpu::TextureFormat::Rgba8Unorm);
  const ClearColor red{1, 0, 0, 1};
  auto& r = testing::test_resources(gpu::TextureFormat::Rgba8Unorm);
  gpu::CommandEncoder encoder = r.device.create_command_encoder();
  encode_draw_pass(encoder, r, {}, surface.create_view(), red, {});
  r.queue.submit(encoder.finish());
  composite_translucent(composer, device, device.queue(), surface.create_view());
  EXPECT_EQ(testing::pixel(testing::read_back(surface), 0, 0), (std::array<std::uint8_t, 4>{255, 0, 0, 255}));
}

TEST(TranslucentComposition, FrameTextureFollowsTheSize) {
  const auto& device = testing::test_device();
  TranslucentComposer composer =
      create_translucent_pipeline(device, gpu::TextureFormat::Rgba8UnormSrgb, gpu::TextureFormat::Rgba8Unorm);
  const gpu::Texture first = translucent_frame_view(composer, device, {10, 8, 1}).texture();
  EXPECT_TRUE(translucent_frame_view(composer, device, {10, 8, 1}).texture().same(first));
  const gpu::Texture second = translucent_frame_view(composer, device, {11, 8, 1}).texture();
  EXPECT_FALSE(second.same(first));
  EXPECT_EQ(second.width(), 11u);
  EXPECT_EQ(second.label(), "Translucent frame");
  EXPECT_EQ(second.format(), gpu::TextureFormat::Rgba8UnormSrgb);
}

}  // namespace translucent_test
}  // namespace
}  // namespace draw
