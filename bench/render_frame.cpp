// Building and drawing a frame of 10,000 mixed primitives at 1180 × 760 through the renderer, on Mesa's
// llvmpipe with two rasterizer threads (set before the EGL display is made), against the same number of
// untextured quads drawn by a bare GLES loop in the same run and on the same context.
//
// RenderFrame is render_frame into an sRGB texture, waited for until the GPU has finished it.
// BareQuads, the baseline: one VBO of 10,000 quads over the same rectangles (position and colour per
// vertex), uploaded, drawn with one draw call of a trivial shader blending over an sRGB texture of the
// same size, and finished with glFinish. The ratio RenderFrame / BareQuads is printed after the runs
// (aim: at most 1.5). BuildVertices is the CPU time of building the frame alone (`build_frame`: the
// vertices and draw calls, no submission; aim: at most 1 ms).
//
// RenderFrameComposed is the same frame as a translucent window draws it: into the composer's sRGB frame
// texture, then composed onto a linear target of the same size (`composite_translucent`), waited for; its
// ratio to RenderFrame is the composition's share of a frame. Compose is the composition alone, against
// BareQuads (a frame that draws next to nothing still pays it).
//
// The mix is one table of kinds, each drawn about as often, in a random order (so draw calls change kind
// about as often as a page's would, and more than a toolkit layer's).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstdio>
#include <memory>
#include <optional>
#include <random>
#include <vector>

#include "bench/bare_quads.hpp"
#include "bench/time_reporter.hpp"
#include "draw/render/icon/builtin_icons.hpp"
#include "draw/render/gpu/translucent.hpp"
#include "draw/render/render_frame.hpp"
#include "ui/text/text_context.hpp"

namespace {

using namespace draw;
using primitive::BoxStyle;

constexpr TargetSize kSize{1180, 760};
constexpr std::size_t kPrimitives = 10000;
constexpr ClearColor kClear{1, 1, 1, 1};

struct Shape {
  Rectangle rect;
  LinearRgba colour;
};

// What the atlas kinds draw: a few labels shaped by the toolkit, a built-in icon and a path, in one
// text colour and one icon colour as a page's would be (positions still vary by quarter pixels). The
// labels are short: the frame's 65,536 vertices hold 10,922 quads, and every other kind is one quad.
struct AtlasInputs {
  std::vector<std::shared_ptr<const GlyphSource>> labels;
};

const AtlasInputs& atlas_inputs() {
  static const AtlasInputs made = [] {
    AtlasInputs inputs;
    ui::TextContext text = ui::new_text_context();
    for (const char* label : {"A", "Ok", "Go", "7"}) {
      inputs.labels.push_back(ui::ui_shape_text(text, label, false, false, std::nullopt, 1, 14));
    }
    return inputs;
  }();
  return made;
}

constexpr std::string_view kHeart = "M8 14 C1 9 1 3 5 3 C7 3 8 5 8 5 C8 5 9 3 11 3 C15 3 15 9 8 14 Z";

using Maker = RenderPrimitive (*)(const Shape& s, const RgbaImage& picture);

// The mix, one row a kind; Text, Icon and Path draw from the atlas, filled by the first frame.
constexpr Maker kKinds[] = {
    [](const Shape& s, const RgbaImage&) -> RenderPrimitive { return primitive::Rect{s.rect, s.colour}; },
    [](const Shape& s, const RgbaImage&) -> RenderPrimitive {
      return primitive::Box{BoxStyle::Fill, 0, s.rect, 6, 6, s.colour};
    },
    [](const Shape& s, const RgbaImage&) -> RenderPrimitive {
      return primitive::Box{BoxStyle::Fill, 0, s.rect, 10, 4, s.colour};
    },
    [](const Shape& s, const RgbaImage&) -> RenderPrimitive {
      return primitive::Box{BoxStyle::Outline, 2, s.rect, 6, 6, s.colour};
    },
    [](const Shape& s, const RgbaImage&) -> RenderPrimitive {
      return primitive::Box{BoxStyle::DashedOutline, 1.5f, s.rect, 4, 4, s.colour};
    },
    [](const Shape& s, const RgbaImage&) -> RenderPrimitive {
      return primitive::Gradient{s.colour, {s.colour.b, s.colour.r, s.colour.g, s.colour.a}, s.rect, 5, 5};
    },
    [](const Shape& s, const RgbaImage&) -> RenderPrimitive {
      return primitive::Shadow{s.rect, {0, 0, 0, 0.4f}, 6, 8};
    },
    [](const Shape& s, const RgbaImage&) -> RenderPrimitive {
      return primitive::Line{{s.rect.x0, s.rect.y0}, {s.rect.x1, s.rect.y1}, 3, s.colour, true};
    },
    [](const Shape& s, const RgbaImage&) -> RenderPrimitive {
      return primitive::Line{{s.rect.x0, s.rect.y1}, {s.rect.x1, s.rect.y0}, 1, s.colour, false};
    },
    [](const Shape& s, const RgbaImage&) -> RenderPrimitive {
      return primitive::Taper{{s.rect.x0, s.rect.y0}, {s.rect.x1, s.rect.y1}, 8, 2, s.colour, true};
    },
    [](const Shape& s, const RgbaImage&) -> RenderPrimitive {
      return primitive::Highlight{{1, 0.9f, 0.2f, 0.5f}, {s.rect.x0, s.rect.y0}, {s.rect.x1, s.rect.y0}, 12};
    },
    [](const Shape& s, const RgbaImage& picture) -> RenderPrimitive { return primitive::Picture{picture, s.rect}; },
    [](const Shape& s, const RgbaImage&) -> RenderPrimitive {
      const auto& labels = atlas_inputs().labels;
      const auto which = static_cast<std::size_t>(s.rect.x0) % labels.size();
      return primitive::Text{labels[which], {s.rect.x0, s.rect.y0}, {0.05f, 0.05f, 0.08f, 1}, std::nullopt};
    },
    [](const Shape& s, const RgbaImage&) -> RenderPrimitive {
      return primitive::Icon{{}, {std::string(icons::kStar)}, {s.rect.x0, s.rect.y0}, {0.2f, 0.2f, 0.2f, 1}, 16};
    },
    [](const Shape& s, const RgbaImage&) -> RenderPrimitive {
      return primitive::Path{primitive::PathStyle::Fill, 0, std::string(kHeart), {s.rect.x0, s.rect.y0}, s.colour, s.colour};
    },
};

struct Scene {
  std::vector<Shape> shapes;  // one a primitive, in drawing order
  std::vector<RgbaImage> pictures;
  std::vector<RenderLayer> layers;
};

Scene make_scene() {
  Scene scene;
  std::mt19937 random(20261219);
  std::uniform_real_distribution<float> x(0, static_cast<float>(kSize.width) - 60);
  std::uniform_real_distribution<float> y(0, static_cast<float>(kSize.height) - 60);
  std::uniform_real_distribution<float> extent(10, 60);
  std::uniform_real_distribution<float> channel(0.05f, 0.95f);
  std::uniform_int_distribution<std::size_t> kind(0, std::size(kKinds) - 1);
  for (std::uint8_t i = 0; i < 8; ++i) {
    std::vector<std::uint8_t> bytes(32 * 32 * 4, 255);
    for (std::size_t b = 0; b < bytes.size(); b += 4) bytes[b] = static_cast<std::uint8_t>(i * 30 + b % 97);
    scene.pictures.push_back(rgba_image_buffer(32, 32, std::move(bytes)).value());
  }
  RenderLayer layer;
  layer.scale = 1;
  for (std::size_t i = 0; i < kPrimitives; ++i) {
    const float x0 = x(random), y0 = y(random);
    const Shape shape{{x0, y0, x0 + extent(random), y0 + extent(random)},
                      {channel(random), channel(random), channel(random), 0.9f}};
    scene.shapes.push_back(shape);
    layer.primitives.push_back(kKinds[kind(random)](shape, scene.pictures[i % scene.pictures.size()]));
  }
  scene.layers.push_back(std::move(layer));
  return scene;
}

struct Gpu {
  gpu::Device device;
  Renderer renderer;
  gpu::Texture target;
  TranslucentComposer composer;
  gpu::Texture window;  // the linear target the composer draws onto
};

Gpu& gpu_setup() {
  static std::unique_ptr<Gpu> made = [] {
    auto device = gpu::Device::create_headless();
    if (!device) {
      std::fprintf(stderr, "no headless GPU device: %s\n", gpu::to_string(device.error()).c_str());
      std::exit(1);
    }
    auto g = std::make_unique<Gpu>();
    g->device = *device;
    g->renderer = create_renderer(g->device, g->device.queue(), gpu::TextureFormat::Rgba8UnormSrgb);
    g->target = g->device.create_texture(
        {.label = "bench target",
         .size = {kSize.width, kSize.height, 1},
         .format = gpu::TextureFormat::Rgba8UnormSrgb,
         .usage = gpu::texture_usage::kRenderAttachment | gpu::texture_usage::kCopySrc});
    g->composer =
        create_translucent_pipeline(g->device, gpu::TextureFormat::Rgba8UnormSrgb, gpu::TextureFormat::Rgba8Unorm);
    g->window = g->device.create_texture(
        {.label = "bench window",
         .size = {kSize.width, kSize.height, 1},
         .format = gpu::TextureFormat::Rgba8Unorm,
         .usage = gpu::texture_usage::kRenderAttachment | gpu::texture_usage::kCopySrc});
    return g;
  }();
  return *made;
}

const Scene& scene() {
  static const Scene made = make_scene();
  return made;
}

void RenderFrame(benchmark::State& state) {
  Gpu& g = gpu_setup();
  const gpu::TextureView view = g.target.create_view();
  // The first frame compiles the shader variants it needs.
  if (!render_frame(g.renderer, view, kSize, kClear, scene().layers) ||
      g.device.wait(std::chrono::seconds(60)) != gpu::WaitStatus::Done) {
    state.SkipWithError("the first frame failed");
    return;
  }
  for (auto _ : state) {
    auto drawn = render_frame(g.renderer, view, kSize, kClear, scene().layers);
    if (!drawn) {
      state.SkipWithError(to_string(drawn.error()).c_str());
      return;
    }
    if (g.device.wait(std::chrono::seconds(30)) != gpu::WaitStatus::Done) {
      state.SkipWithError("the frame did not finish");
      return;
    }
  }
  state.counters["vertices"] = static_cast<double>(g.renderer.frame.vertices.list.size());
  state.counters["draw_calls"] = static_cast<double>(g.renderer.frame.draw_list.size());
}
BENCHMARK(RenderFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// The views a translucent window's frame is drawn into and composed onto, after one frame drawn and
// composed whole (which compiles the shader variants it needs); none when that failed.
struct Composed {
  gpu::TextureView frame, window;
};
std::optional<Composed> first_composed_frame(Gpu& g) {
  Composed views{translucent_frame_view(g.composer, g.device, {kSize.width, kSize.height, 1}), g.window.create_view()};
  if (!render_frame(g.renderer, views.frame, kSize, kClear, scene().layers)) return std::nullopt;
  composite_translucent(g.composer, g.device, g.device.queue(), views.window);
  if (g.device.wait(std::chrono::seconds(60)) != gpu::WaitStatus::Done) return std::nullopt;
  return views;
}

// Every iteration composes the frame onto the window, drawing it again first when `redraw` is set.
void composed_frames(benchmark::State& state, bool redraw) {
  Gpu& g = gpu_setup();
  const std::optional<Composed> views = first_composed_frame(g);
  if (!views) {
    state.SkipWithError("the first frame failed");
    return;
  }
  for (auto _ : state) {
    if (redraw) {
      auto drawn = render_frame(g.renderer, views->frame, kSize, kClear, scene().layers);
      if (!drawn) {
        state.SkipWithError(to_string(drawn.error()).c_str());
        return;
      }
    }
    composite_translucent(g.composer, g.device, g.device.queue(), views->window);
    if (g.device.wait(std::chrono::seconds(30)) != gpu::WaitStatus::Done) {
      state.SkipWithError("the frame did not finish");
      return;
    }
  }
}

void RenderFrameComposed(benchmark::State& state) { composed_frames(state, true); }
BENCHMARK(RenderFrameComposed)->Unit(benchmark::kMillisecond)->UseRealTime();

// The composition alone, of a drawn frame: what a translucent window adds to every frame, whatever it
// holds.
void Compose(benchmark::State& state) { composed_frames(state, false); }
BENCHMARK(Compose)->Unit(benchmark::kMillisecond)->UseRealTime();

void BuildVertices(benchmark::State& state) {
  Gpu& g = gpu_setup();
  for (auto _ : state) {
    auto built = build_frame(g.renderer, kSize, kClear, scene().layers);
    if (!built) {
      state.SkipWithError(to_string(built.error()).c_str());
      return;
    }
    benchmark::DoNotOptimize(g.renderer.frame.vertices.list.data());
  }
}
BENCHMARK(BuildVertices)->Unit(benchmark::kMillisecond);

void BareQuads(benchmark::State& state) {
  (void)gpu_setup();  // its context is current on this thread
  std::vector<onestore::bench::BareQuad> quads;
  for (const Shape& s : scene().shapes) quads.push_back({s.rect, s.colour});
  onestore::bench::BareQuadLoop loop(kSize, quads);
  for (auto _ : state) loop.draw(kClear);
}
BENCHMARK(BareQuads)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // Before the first EGL display: the software rasterizer with two threads, whatever the machine has.
  ::setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
  ::setenv("LP_NUM_THREADS", "2", 1);
  return onestore::bench::run_with_ratios(
      argc, argv, {{"RenderFrame", "BareQuads"}, {"RenderFrameComposed", "RenderFrame"}, {"Compose", "BareQuads"}});
}
