// Window surfaces in a real X window on the tests' own virtual screen: what they offer, the colour
// space of each format, which way rows run (a window's back buffer counts them from the bottom, a
// texture's from the top) as read back and as the X server shows them, and a resized window.
#include <gtest/gtest.h>

#include "draw/render/gpu/frame_passes.hpp"
#include "draw/render/gpu/tests/gpu_fixture.hpp"
#include "draw/render/gpu/tests/test_window.hpp"
#include "draw/render/gpu/translucent.hpp"

namespace draw {
namespace {
namespace surface_test {

using Rgba = std::array<std::uint8_t, 4>;

constexpr std::uint32_t kWidth = 64;
constexpr std::uint32_t kHeight = 48;

// A window and a device on its display, or the test fails saying why.
struct Windowed {
  testing::TestWindow window;
  gpu::Device device;
  gpu::Surface surface;
};

std::optional<Windowed> open_window(std::uint32_t width = kWidth, std::uint32_t height = kHeight) {
  auto window = testing::TestWindow::open(width, height);
  if (!window) {
    ADD_FAILURE() << window.error();
    return std::nullopt;
  }
  auto device = gpu::Device::create_for_window(window->native());
  if (!device) {
    ADD_FAILURE() << "no device for the window: " << gpu::to_string(device.error());
    return std::nullopt;
  }
  auto surface = device->create_surface(window->native());
  if (!surface) {
    ADD_FAILURE() << "no surface: " << gpu::to_string(surface.error());
    return std::nullopt;
  }
  return Windowed{std::move(*window), std::move(*device), std::move(*surface)};
}

gpu::SurfaceConfiguration config_of(gpu::TextureFormat format, std::uint32_t width = kWidth,
                                    std::uint32_t height = kHeight) {
  return {.usage = gpu::texture_usage::kRenderAttachment | gpu::texture_usage::kCopySrc,
          .format = format,
          .width = width,
          .height = height,
          .present_mode = gpu::PresentMode::Fifo,
          .alpha_mode = gpu::CompositeAlphaMode::Auto,
          .desired_maximum_frame_latency = 2};
}

TEST(WindowSurface, OffersSrgbFirstAndWaitsForTheRefresh) {
  auto w = open_window();
  ASSERT_TRUE(w);
  const gpu::SurfaceCapabilities capabilities = w->surface.get_capabilities();
  ASSERT_FALSE(capabilities.formats.empty());
  EXPECT_EQ(capabilities.formats.front(), gpu::TextureFormat::Rgba8UnormSrgb);
  EXPECT_EQ(capabilities.formats.back(), gpu::TextureFormat::Rgba8Unorm);
  ASSERT_FALSE(capabilities.present_modes.empty());
  EXPECT_EQ(capabilities.present_modes.front(), gpu::PresentMode::Fifo);
  EXPECT_EQ(capabilities.alpha_modes.front(), gpu::CompositeAlphaMode::Opaque);
  EXPECT_NE(capabilities.usages & gpu::texture_usage::kCopySrc, 0u);
}

TEST(WindowSurface, IsOnlyMadeOnItsDevicesDisplay) {
  auto w = open_window();
  ASSERT_TRUE(w);
  const auto headless = testing::test_device().create_surface(w->window.native());
  ASSERT_FALSE(headless);
  EXPECT_EQ(headless.error().kind, gpu::SurfaceErrorKind::OtherDisplay);
}

// A linear grey of 0.5 is stored encoded in an sRGB window and as it is in a plain one.
TEST(WindowSurface, StoresLinearLightEncodedOnlyInSrgbFormat) {
  struct Case {
    gpu::TextureFormat format;
    int stored;
  };
  for (const Case& c : {Case{gpu::TextureFormat::Rgba8UnormSrgb, 188}, Case{gpu::TextureFormat::Rgba8Unorm, 128}}) {
    SCOPED_TRACE(std::string(gpu::to_string(c.format)));
    auto w = open_window();
    ASSERT_TRUE(w);
    w->surface.configure(w->device, config_of(c.format));
    auto frame = w->surface.get_current_texture();
    ASSERT_TRUE(frame) << gpu::to_string(frame.error());
    EXPECT_EQ(frame->texture.format(), c.format);
    GpuResources r = create_draw_pipeline(w->device, w->device.queue(), c.format);
    gpu::CommandEncoder encoder = w->device.create_command_encoder();
    encode_draw_pass(encoder, r, {}, frame->texture.create_view(), {0.5f, 0.5f, 0.5f, 1}, {});
    w->device.queue().submit(encoder.finish());
    const testing::Image image = testing::read_back(w->device, frame->texture);
    w->surface.present();
    const Rgba p = testing::pixel(image, 10, 10);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(p[i], c.stored, 1) << i;
  }
}

// White over the top-left quarter by its vertices, red over the bottom-right by a scissor on a quad over
// the whole target; black elsewhere.
void draw_corners(GpuResources& r, const gpu::TextureView& target) {
  const float uv = white_texel_uv(r.atlas.width());
  auto vertices = testing::quad({0, 0, kWidth / 2, kHeight / 2}, kWidth, kHeight, {1, 1, 1, 1}, {uv, uv, uv, uv});
  const auto whole = testing::quad({0, 0, kWidth, kHeight}, kWidth, kHeight, {1, 0, 0, 1}, {uv, uv, uv, uv});
  vertices.insert(vertices.end(), whole.begin(), whole.end());
  const DrawCall calls[] = {
      {.kind = DrawKind::Atlas, .key = 0, .first_vertex = 0, .end_vertex = 6, .scissor_x = 0, .scissor_y = 0,
       .scissor_width = kWidth, .scissor_height = kHeight},
      {.kind = DrawKind::Atlas, .key = 0, .first_vertex = 6, .end_vertex = 12, .scissor_x = kWidth / 2,
       .scissor_y = kHeight / 2, .scissor_width = kWidth / 2, .scissor_height = kHeight / 2},
  };
  submit_frame(r, {.vertices = vertices, .layer_draw_lists = {}, .draw_list = calls, .pictures = {}}, target,
               {kWidth, kHeight}, {0, 0, 0, 1});
}

void expect_corners(const testing::Image& image) {
  ASSERT_EQ(image.width, kWidth);
  ASSERT_EQ(image.height, kHeight);
  EXPECT_EQ(testing::pixel(image, 2, 2), (Rgba{255, 255, 255, 255})) << "top left";
  EXPECT_EQ(testing::pixel(image, kWidth - 3, 2), (Rgba{0, 0, 0, 255})) << "top right";
  EXPECT_EQ(testing::pixel(image, 2, kHeight - 3), (Rgba{0, 0, 0, 255})) << "bottom left";
  EXPECT_EQ(testing::pixel(image, kWidth - 3, kHeight - 3), (Rgba{255, 0, 0, 255})) << "bottom right";
  // The edges of both shapes lie on the middle row and column.
  EXPECT_EQ(testing::pixel(image, kWidth / 2 - 1, kHeight / 2 - 1), (Rgba{255, 255, 255, 255}));
  EXPECT_EQ(testing::pixel(image, kWidth / 2, kHeight / 2 - 1), (Rgba{0, 0, 0, 255}));
  EXPECT_EQ(testing::pixel(image, kWidth / 2, kHeight / 2), (Rgba{255, 0, 0, 255}));
}

// Drawn straight into the window, and drawn into the translucent composer's frame texture and copied
// onto the window by its texel loads: both come out with the same rows on top, read back before the
// swap and as the server shows the window after it.
TEST(WindowSurface, RowsRunFromTheTopAsInTextures) {
  for (const bool composed : {false, true}) {
    SCOPED_TRACE(composed ? "composed" : "direct");
    auto w = open_window();
    ASSERT_TRUE(w);
    const gpu::TextureFormat format = composed ? gpu::TextureFormat::Rgba8Unorm : gpu::TextureFormat::Rgba8UnormSrgb;
    w->surface.configure(w->device, config_of(format));
    auto frame = w->surface.get_current_texture();
    ASSERT_TRUE(frame) << gpu::to_string(frame.error());
    const gpu::TextureView view = frame->texture.create_view();
    if (composed) {
      TranslucentComposer composer =
          create_translucent_pipeline(w->device, gpu::TextureFormat::Rgba8UnormSrgb, gpu::TextureFormat::Rgba8Unorm);
      GpuResources r = create_draw_pipeline(w->device, w->device.queue(), gpu::TextureFormat::Rgba8UnormSrgb);
      write_white_texel(r);
      draw_corners(r, translucent_frame_view(composer, w->device, {kWidth, kHeight, 1}));
      composite_translucent(composer, w->device, w->device.queue(), view);
    } else {
      GpuResources r = create_draw_pipeline(w->device, w->device.queue(), format);
      write_white_texel(r);
      draw_corners(r, view);
    }
    expect_corners(testing::read_back(w->device, frame->texture));
    w->surface.present();
    expect_corners(w->window.shown());
  }
}

TEST(WindowSurface, ResizedWindowIsOutdatedUntilConfiguredAgain) {
  auto w = open_window();
  ASSERT_TRUE(w);
  w->surface.configure(w->device, config_of(gpu::TextureFormat::Rgba8UnormSrgb));
  w->window.resize(80, 40);
  const auto outdated = w->surface.get_current_texture();
  ASSERT_FALSE(outdated);
  EXPECT_EQ(outdated.error(), gpu::SurfaceAcquireError::Outdated);

  w->surface.configure(w->device, config_of(gpu::TextureFormat::Rgba8UnormSrgb, 80, 40));
  auto frame = w->surface.get_current_texture();
  ASSERT_TRUE(frame) << gpu::to_string(frame.error());
  EXPECT_EQ(frame->texture.width(), 80u);
  EXPECT_EQ(frame->texture.height(), 40u);
  w->surface.present();
  // The next frame is handed out again.
  auto next = w->surface.get_current_texture();
  ASSERT_TRUE(next);
  w->surface.present();
}

}  // namespace surface_test
}  // namespace
}  // namespace draw
