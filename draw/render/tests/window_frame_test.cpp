// A frame of primitives drawn through the renderer into a real window on the tests' own virtual screen:
// read back before the swap it matches its reference image, it is the frame an offscreen target of the
// same device gets (save the few pixels whose coverage is an exact tie, which a window's rows, turned
// over, may round the other way), and after the swap the X server shows exactly what was read back.
#include <gtest/gtest.h>

#include "draw/render/gpu/tests/test_window.hpp"
#include "draw/render/tests/test_renderer.hpp"

namespace draw {
namespace {
namespace window_frame_test {

using primitive::BoxStyle;

constexpr TargetSize kSize{160, 120};
constexpr std::size_t kAllowedPixels = 12;

// Nothing in it is symmetric top to bottom, so a frame turned over differs almost everywhere.
std::vector<RenderLayer> frame_layers(const RgbaImage& picture) {
  RenderLayer page;
  page.scale = 1;
  page.primitives = {
      primitive::Rect{{0, 0, 160, 18}, {0.05f, 0.2f, 0.7f, 1}},
      primitive::Shadow{{14, 30, 74, 86}, {0, 0, 0, 0.5f}, 8, 6},
      primitive::Box{BoxStyle::Fill, 0, {12, 28, 72, 84}, 8, 8, {1, 1, 1, 1}},
      primitive::Box{BoxStyle::DashedOutline, 2, {88, 28, 148, 60}, 6, 6, {0.8f, 0.05f, 0.05f, 1}},
      primitive::Gradient{{0.8f, 0.05f, 0.05f, 1}, {1.0f, 0.85f, 0.05f, 1}, {88, 68, 148, 108}, 10, 4},
      primitive::Line{{20, 100}, {70, 112}, 5, {0.05f, 0.45f, 0.1f, 1}, true},
      primitive::Picture{picture, {24, 40, 44, 60}},
  };
  RenderLayer overlay;
  overlay.scale = 2;
  overlay.translation = {4, 2};
  overlay.primitives = {primitive::Taper{{4, 2}, {30, 6}, 6, 1, {1, 1, 1, 1}, true}};
  return {page, overlay};
}

TEST(WindowFrame, MatchesItsReferenceAndItsOffscreenTwin) {
  auto window = testing::TestWindow::open(kSize.width, kSize.height);
  ASSERT_TRUE(window) << window.error();
  auto device = gpu::Device::create_for_window(window->native());
  ASSERT_TRUE(device) << gpu::to_string(device.error());
  auto surface = device->create_surface(window->native());
  ASSERT_TRUE(surface) << gpu::to_string(surface.error());
  const gpu::TextureFormat format = surface->get_capabilities().formats.front();
  surface->configure(*device, {.usage = gpu::texture_usage::kRenderAttachment | gpu::texture_usage::kCopySrc,
                               .format = format,
                               .width = kSize.width,
                               .height = kSize.height,
                               .present_mode = gpu::PresentMode::Fifo,
                               .alpha_mode = gpu::CompositeAlphaMode::Auto,
                               .desired_maximum_frame_latency = 2});
  Renderer renderer = create_renderer(*device, device->queue(), format);
  const RgbaImage picture = testing::solid_picture(2, 2, {40, 160, 60, 255});
  const auto layers = frame_layers(picture);
  const ClearColor clear{0.9f, 0.9f, 0.92f, 1};

  const gpu::Texture offscreen = device->create_texture(
      {.label = "offscreen twin",
       .size = {kSize.width, kSize.height, 1},
       .format = format,
       .usage = gpu::texture_usage::kRenderAttachment | gpu::texture_usage::kCopySrc});
  ASSERT_TRUE(render_frame(renderer, offscreen.create_view(), kSize, clear, layers));
  const testing::Image twin = testing::read_back(*device, offscreen);

  auto frame = surface->get_current_texture();
  ASSERT_TRUE(frame) << gpu::to_string(frame.error());
  ASSERT_TRUE(render_frame(renderer, frame->texture.create_view(), kSize, clear, layers));
  const testing::Image drawn = testing::read_back(*device, frame->texture);
  surface->present();

  EXPECT_TRUE(testing::matches_reference("window_frame", drawn, kAllowedPixels, "render"));
  EXPECT_LE(testing::count_differing_pixels(drawn, twin), kAllowedPixels);
  EXPECT_EQ(testing::count_differing_pixels(drawn, window->shown()), 0u);
}

}  // namespace window_frame_test
}  // namespace
}  // namespace draw
