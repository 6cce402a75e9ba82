// The canvas surface on real X windows of the tests' own virtual screen: frames acquired, cleared and
// shown; the answers a surface gives (outdated, lost, suboptimal) and what is done about each; sizes
// capped to the largest texture; the choice of configuration; the input trace's lines.
#include <gtest/gtest.h>

#include <cstdlib>

#include "draw/render/gpu/tests/gpu_fixture.hpp"
#include "draw/render/gpu/tests/test_window.hpp"
#include "quillmere/surface/canvas_surface.hpp"
#include "quillmere/surface/input_trace.hpp"

namespace quillmere {
namespace {
namespace canvas_surface_test {

namespace gpu = draw::gpu;
using Rgba = std::array<std::uint8_t, 4>;

constexpr std::uint32_t kWidth = 64;
constexpr std::uint32_t kHeight = 48;

struct Windowed {
  draw::testing::TestWindow window;
  CanvasSurface canvas;
};

std::optional<Windowed> open_canvas() {
  auto window = draw::testing::TestWindow::open(kWidth, kHeight);
  if (!window) {
    ADD_FAILURE() << window.error();
    return std::nullopt;
  }
  auto canvas = create_canvas_surface(window->native(), kWidth, kHeight, false);
  if (!canvas) {
    ADD_FAILURE() << canvas.error();
    return std::nullopt;
  }
  return Windowed{std::move(*window), std::move(*canvas)};
}

// Counts the redraws a surface asks for.
struct Redraws {
  int count = 0;
  std::function<void()> request() {
    return [this] { ++count; };
  }
};

std::optional<SurfaceFrame> frame_of(std::expected<AcquiredFrame, std::string> acquired) {
  if (!acquired) {
    ADD_FAILURE() << acquired.error();
    return std::nullopt;
  }
  auto* frame = std::get_if<SurfaceFrame>(&*acquired);
  if (frame == nullptr) {
    ADD_FAILURE() << "skipped";
    return std::nullopt;
  }
  return std::move(*frame);
}

bool skipped(const std::expected<AcquiredFrame, std::string>& acquired) {
  return acquired && std::holds_alternative<FrameSkip>(*acquired);
}

void clear(const CanvasSurface& canvas, const gpu::TextureView& view, gpu::Color color) {
  gpu::CommandEncoder encoder = canvas.device.create_command_encoder();
  gpu::RenderPass pass = encoder.begin_render_pass(
      {.label = "clear", .color_attachments = {{.view = view, .resolve_target = {}, .clear = color, .store = gpu::StoreOp::Store}}});
  pass.end();
  canvas.queue.submit(encoder.finish());
}

// Acquires a frame, clears it to the colour and presents it: the frame's size, or nothing (a failure)
// when the frame was skipped.
std::optional<SurfaceSize> show_cleared(CanvasSurface& canvas, Redraws& redraws, gpu::Color color) {
  auto frame = frame_of(acquire_frame(canvas, redraws.request()));
  if (!frame) return std::nullopt;
  const SurfaceSize size{frame->texture.width(), frame->texture.height()};
  clear(canvas, frame->view, color);
  present_frame(canvas, std::move(*frame));
  return size;
}

void expect_filled(const draw::testing::Image& image, std::uint32_t width, std::uint32_t height, Rgba color) {
  ASSERT_EQ(image.width, width);
  ASSERT_EQ(image.height, height);
  for (const auto& [x, y] : {std::pair{0u, 0u}, {width - 1, 0u}, {0u, height - 1}, {width - 1, height - 1}, {width / 2, height / 2}}) {
    EXPECT_EQ(draw::testing::pixel(image, x, y), color) << x << "," << y;
  }
}

TEST(CanvasConfiguration, TakesTheFirstOffersAndPremultipliesOnlyAnOwnFrame) {
  using gpu::CompositeAlphaMode;
  const std::vector<CompositeAlphaMode> with_premultiplied = {CompositeAlphaMode::Opaque, CompositeAlphaMode::PreMultiplied};
  const std::vector<CompositeAlphaMode> opaque_only = {CompositeAlphaMode::Opaque};
  struct Case {
    const char* name;
    std::vector<gpu::TextureFormat> formats;
    std::vector<gpu::PresentMode> present_modes;
    std::vector<CompositeAlphaMode> alpha_modes;
    bool draws_own_frame;
    std::expected<std::pair<gpu::TextureFormat, CompositeAlphaMode>, std::string> expected;
  };
  const auto srgb = gpu::TextureFormat::Rgba8UnormSrgb;
  const auto linear = gpu::TextureFormat::Rgba8Unorm;
  const auto fifo = gpu::PresentMode::Fifo;
  const auto immediate = gpu::PresentMode::Immediate;
  const Case cases[] = {
      // Drawn into an sRGB texture and composed onto the linear form (the composer encodes).
      {"own frame, premultiplied offered", {srgb, linear}, {fifo}, with_premultiplied, true, std::pair{linear, CompositeAlphaMode::PreMultiplied}},
      {"own frame, premultiplied offered, linear only", {linear}, {fifo}, with_premultiplied, true, std::pair{linear, CompositeAlphaMode::PreMultiplied}},
      {"own frame, premultiplied not offered", {srgb}, {fifo}, opaque_only, true, std::pair{srgb, CompositeAlphaMode::Auto}},
      {"system frame", {srgb}, {fifo}, with_premultiplied, false, std::pair{srgb, CompositeAlphaMode::Auto}},
      {"first format, whichever it is", {linear, srgb}, {immediate, fifo}, opaque_only, false, std::pair{linear, CompositeAlphaMode::Auto}},
      {"no format", {}, {fifo}, opaque_only, false, std::unexpected(std::string("No supported canvas surface"))},
      {"no present mode", {srgb}, {}, opaque_only, false, std::unexpected(std::string("No supported canvas surface"))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const gpu::SurfaceCapabilities capabilities{.formats = c.formats, .present_modes = c.present_modes,
                                                .alpha_modes = c.alpha_modes, .usages = gpu::texture_usage::kRenderAttachment};
    const auto config = canvas_configuration(capabilities, {300, 200}, c.draws_own_frame);
    ASSERT_EQ(config.has_value(), c.expected.has_value());
    if (!config) {
      EXPECT_EQ(config.error(), c.expected.error());
      continue;
    }
    EXPECT_EQ(config->format, c.expected->first);
    EXPECT_EQ(config->alpha_mode, c.expected->second);
    EXPECT_EQ(config->present_mode, c.present_modes.front());
    EXPECT_EQ(config->usage, gpu::texture_usage::kRenderAttachment);
    EXPECT_EQ(config->width, 300u);
    EXPECT_EQ(config->height, 200u);
    EXPECT_EQ(config->desired_maximum_frame_latency, 2u);
  }
}

TEST(CappedSurfaceSize, ScalesBothSidesSoTheLargerFitsTheLargestTexture) {
  struct Case {
    std::uint32_t width, height, max_dimension;
    SurfaceSize expected;
  };
  const Case cases[] = {
      {9000, 3000, 8192, {8192, 2730}},
      {3000, 9000, 8192, {2730, 8192}},
      {5000, 1000, 4096, {4096, 819}},
      {8193, 8193, 8192, {8192, 8192}},
      {8192, 100, 8192, {8192, 100}},
      {1180, 760, 8192, {1180, 760}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(capped_surface_size(c.width, c.height, c.max_dimension), c.expected)
        << c.width << " x " << c.height << " within " << c.max_dimension;
  }
}

TEST(CanvasSurface, DrawsAClearedFrameIntoTheWindow) {
  auto window = draw::testing::TestWindow::open(kWidth, kHeight);
  ASSERT_TRUE(window) << window.error();
  ::testing::internal::CaptureStderr();
  auto canvas = create_canvas_surface(window->native(), kWidth, kHeight, false);
  const std::string said = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(canvas) << canvas.error();
  EXPECT_EQ(said, "Canvas GPU: " + canvas->adapter + "\n");
  EXPECT_TRUE(canvas->adapter.starts_with(canvas->device.adapter_name())) << canvas->adapter;
  EXPECT_EQ(canvas->size, (SurfaceSize{kWidth, kHeight}));
  ASSERT_TRUE(canvas->surface.configuration());
  EXPECT_EQ(canvas->surface.configuration()->format, canvas->surface.get_capabilities().formats.front());
  EXPECT_EQ(canvas->config.alpha_mode, gpu::CompositeAlphaMode::Auto);
  // A window of the system's frame is drawn straight into its surface.
  EXPECT_FALSE(canvas->composer);
  EXPECT_EQ(frame_format(*canvas), canvas->config.format);
  EXPECT_EQ(max_texture_dimension(*canvas), canvas->device.limits().max_texture_dimension_2d);

  Redraws redraws;
  EXPECT_EQ(show_cleared(*canvas, redraws, {1, 0, 0, 1}), (SurfaceSize{kWidth, kHeight}));
  expect_filled(window->shown(), kWidth, kHeight, {255, 0, 0, 255});
  EXPECT_EQ(redraws.count, 0);
}

// A frame is held while the size is zero: were the surface asked for another, the GPU layer would end
// the program over the second acquisition.
TEST(CanvasSurface, ZeroSizeSkipsWithoutAskingTheSurface) {
  auto w = open_canvas();
  ASSERT_TRUE(w);
  Redraws redraws;
  auto held = frame_of(acquire_frame(w->canvas, redraws.request()));
  ASSERT_TRUE(held);
  for (const SurfaceSize zero : {SurfaceSize{0, kHeight}, SurfaceSize{kWidth, 0}, SurfaceSize{0, 0}}) {
    w->canvas.size = zero;
    EXPECT_TRUE(skipped(acquire_frame(w->canvas, redraws.request()))) << zero.width << " x " << zero.height;
  }
  EXPECT_EQ(redraws.count, 0);
  present_frame(w->canvas, std::move(*held));
}

TEST(CanvasSurface, OutdatedSurfaceIsConfiguredAgainWithOneRedraw) {
  auto w = open_canvas();
  ASSERT_TRUE(w);
  w->window.resize(80, 40);
  w->canvas.size = {80, 40};
  Redraws redraws;
  EXPECT_TRUE(skipped(acquire_frame(w->canvas, redraws.request())));
  EXPECT_EQ(redraws.count, 1);
  ASSERT_TRUE(w->canvas.surface.configuration());
  EXPECT_EQ(w->canvas.surface.configuration()->width, 80u);
  EXPECT_EQ(w->canvas.surface.configuration()->height, 40u);

  EXPECT_EQ(show_cleared(w->canvas, redraws, {0, 0, 0, 1}), (SurfaceSize{80, 40}));
  EXPECT_EQ(redraws.count, 1);
}

TEST(CanvasSurface, ResizeConfiguresAtTheNewSizeAndIgnoresAZeroSide) {
  auto w = open_canvas();
  ASSERT_TRUE(w);
  Redraws redraws;
  // A window shows frames before it is resized. (Mesa's software rasterizer reads the window's size
  // again only after a presentation: a surface resized before its first frame is shown draws that frame
  // at the old size.)
  ASSERT_TRUE(show_cleared(w->canvas, redraws, {1, 0, 0, 1}));
  w->window.resize(80, 40);
  resize_surface(w->canvas, 80, 40);
  EXPECT_EQ(w->canvas.size, (SurfaceSize{80, 40}));
  resize_surface(w->canvas, 0, 40);
  resize_surface(w->canvas, 80, 0);
  EXPECT_EQ(w->canvas.size, (SurfaceSize{80, 40}));
  EXPECT_EQ(w->canvas.surface.configuration()->width, 80u);
  EXPECT_EQ(w->canvas.surface.configuration()->height, 40u);

  EXPECT_EQ(show_cleared(w->canvas, redraws, {0, 1, 0, 1}), (SurfaceSize{80, 40}));
  expect_filled(w->window.shown(), 80, 40, {0, 255, 0, 255});
  EXPECT_EQ(redraws.count, 0);
}

// EGL on X11 reports no loss a test can bring about, so the surface's answer is handed over directly.
TEST(CanvasSurface, LostSurfaceIsMadeAgainForTheWindow) {
  auto w = open_canvas();
  ASSERT_TRUE(w);
  Redraws redraws;
  EXPECT_TRUE(skipped(settle_acquisition(w->canvas, std::unexpected(gpu::SurfaceAcquireError::Lost), redraws.request())));
  EXPECT_EQ(redraws.count, 1);
  EXPECT_EQ(show_cleared(w->canvas, redraws, {0, 0, 1, 1}), (SurfaceSize{kWidth, kHeight}));
  expect_filled(w->window.shown(), kWidth, kHeight, {0, 0, 255, 255});
}

TEST(CanvasSurface, LostSurfaceThatCannotBeMadeAgainFails) {
  auto w = open_canvas();
  ASSERT_TRUE(w);
  int elsewhere = 0;  // a display the device is not on
  w->canvas.window = gpu::X11Window{.display = &elsewhere, .window = 1};
  Redraws redraws;
  const auto settled = settle_acquisition(w->canvas, std::unexpected(gpu::SurfaceAcquireError::Lost), redraws.request());
  ASSERT_FALSE(settled);
  EXPECT_EQ(settled.error(), "The canvas surface was lost and not made again: OtherDisplay");
  EXPECT_EQ(redraws.count, 0);
}

// EGL never calls a frame suboptimal; the flag is set by hand on a real frame.
TEST(CanvasSurface, SuboptimalFrameIsPresentedThenConfiguredAgain) {
  auto w = open_canvas();
  ASSERT_TRUE(w);
  Redraws redraws;
  auto frame = frame_of(acquire_frame(w->canvas, redraws.request()));
  ASSERT_TRUE(frame);
  frame->suboptimal = true;
  clear(w->canvas, frame->view, {1, 1, 1, 1});
  w->window.resize(80, 40);
  w->canvas.size = {80, 40};
  present_frame(w->canvas, std::move(*frame));
  EXPECT_EQ(w->canvas.surface.configuration()->width, 80u);
  EXPECT_EQ(w->canvas.surface.configuration()->height, 40u);
  EXPECT_EQ(show_cleared(w->canvas, redraws, {0, 0, 0, 1}), (SurfaceSize{80, 40}));
  EXPECT_EQ(redraws.count, 0);
}

TEST(InputTrace, LineHasTheSystemTimeInSecondsAndNanoseconds) {
  using std::chrono::nanoseconds;
  using std::chrono::seconds;
  struct Case {
    std::chrono::system_clock::duration since_epoch;
    const char* event;
    const char* expected;
  };
  const Case cases[] = {
      {std::chrono::duration_cast<std::chrono::system_clock::duration>(nanoseconds(5)), "Draw", "Input SystemTime { tv_sec: 0, tv_nsec: 5 }: Draw\n"},
      {std::chrono::duration_cast<std::chrono::system_clock::duration>(seconds(1'700'000'000) + nanoseconds(123'456'789)),
       "Surface timeout", "Input SystemTime { tv_sec: 1700000000, tv_nsec: 123456789 }: Surface timeout\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(input_trace_line(std::chrono::system_clock::time_point(c.since_epoch), c.event), c.expected);
  }
}

TEST(InputTrace, WritesOnlyWhileTracingIsOn) {
  for (const bool on : {false, true}) {
    if (on) {
      ::setenv("QUILLMERE_TRACE_INPUT", "", 1);
    } else {
      ::unsetenv("QUILLMERE_TRACE_INPUT");
    }
    ::testing::internal::CaptureStderr();
    trace_input("Draw");
    const std::string said = ::testing::internal::GetCapturedStderr();
    if (on) {
      EXPECT_TRUE(said.starts_with("Input ") && said.ends_with(": Draw\n")) << said;
    } else {
      EXPECT_EQ(said, "");
    }
  }
  ::unsetenv("QUILLMERE_TRACE_INPUT");
}

}  // namespace canvas_surface_test
}  // namespace
}  // namespace quillmere
