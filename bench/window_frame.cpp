// One frame of the whole window: the program shows a page of 500 paragraphs at 1180 × 760 on the
// benchmark's virtual X screen, drawn by Mesa's software rasterizer with two threads, while a replay
// script scrolls it down and up again, so every frame builds, lays out and paints the interface, renders
// the page and presents. The program's own profile lines give each frame's time ("frame": from the start
// of the frame to its end, present included) and the primitives it drew; the benchmark's time is the
// median frame of a run, after the first ten.
//
// BareQuads is the baseline, beside it in the same run: as many untextured quads as the window's frame
// has primitives, drawn by the renderer benchmark's bare GLES loop on a headless context of the same
// rasterizer. The ratio is printed after the runs; the aim is a frame under 16 ms.
#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bare_quads.hpp"
#include "bench/long_page_replay.hpp"
#include "bench/long_section.hpp"
#include "bench/program_run.hpp"
#include "bench/time_reporter.hpp"
#include "draw/render/gpu/gpu.hpp"
#include "onestore/read/tests/section_fixture.hpp"

namespace {

constexpr const char* kWho = "window_frame";
constexpr int kScrolls = 60;
constexpr draw::TargetSize kSize{1180, 760};
constexpr const char* kTitle = bench_support::kLongTitle;

const bench_support::LongPageReplay& setup() {
  static const bench_support::LongPageReplay made = [] {
    std::ostringstream script;
    script << "resize " << kSize.width << ' ' << kSize.height << "\nmove 700 450\nwait 300\n";
    for (int i = 0; i < kScrolls; ++i) script << "wheel 0 -2\nwait 20\nwheel 0 2\nwait 20\n";
    script << "quit\n";
    return bench_support::long_page_replay(kWho, "scroll.txt", script.str());
  }();
  return made;
}

struct Frames {
  double median_seconds = 0;
  // The medians of the frame's stages, milliseconds.
  double build_ms = 0, render_ms = 0, present_ms = 0;
  std::size_t primitives = 0;
  std::size_t count = 0;
};

// One run of the program; its frames after the first ten.
Frames run_program() {
  const bench_support::LongPageReplay& s = setup();
  const std::string err =
      s.replay.run(kWho, QUILLMERE_EXE, {"--section", s.section, kTitle, "--cache", s.replay.sandbox.folder + "/sections"});
  Frames frames;
  std::vector<double> times, build, render, present;
  std::istringstream lines(err);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("profile\tframe\t")) times.push_back(std::stod(line.substr(14)) * 1e-6);
    if (line.starts_with("profile\tbuild\t")) build.push_back(std::stod(line.substr(14)) * 1e-3);
    if (line.starts_with("profile\trender\t")) render.push_back(std::stod(line.substr(15)) * 1e-3);
    if (line.starts_with("profile\tpresent\t")) present.push_back(std::stod(line.substr(16)) * 1e-3);
    if (line.starts_with("profile\tprimitives\t")) frames.primitives = std::stoul(line.substr(19));
  }
  const auto median = [](std::vector<double>& v) {
    if (v.empty()) return 0.0;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
  };
  frames.build_ms = median(build);
  frames.render_ms = median(render);
  frames.present_ms = median(present);
  if (times.size() <= 20) onestore::bench::give_up(kWho, "too few frames:\n" + err);
  times.erase(times.begin(), times.begin() + 10);
  std::nth_element(times.begin(), times.begin() + static_cast<std::ptrdiff_t>(times.size() / 2), times.end());
  frames.median_seconds = times[times.size() / 2];
  frames.count = times.size();
  return frames;
}

std::size_t g_primitives = 0;

void WindowFrame(benchmark::State& state) {
  Frames last;
  for (auto _ : state) {
    last = run_program();
    state.SetIterationTime(last.median_seconds);
  }
  g_primitives = last.primitives;
  state.counters["primitives"] = static_cast<double>(last.primitives);
  state.counters["frames"] = static_cast<double>(last.count);
  state.counters["build_ms"] = last.build_ms;
  state.counters["render_ms"] = last.render_ms;
  state.counters["present_ms"] = last.present_ms;
}
BENCHMARK(WindowFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BareQuads(benchmark::State& state) {
  static auto device = draw::gpu::Device::create_headless();
  if (!device) {
    state.SkipWithError("no headless GPU device");
    return;
  }
  const std::size_t count = g_primitives != 0 ? g_primitives : run_program().primitives;
  std::mt19937 random(20261219);
  std::uniform_real_distribution<float> x(0, static_cast<float>(kSize.width) - 60);
  std::uniform_real_distribution<float> y(0, static_cast<float>(kSize.height) - 60);
  std::uniform_real_distribution<float> extent(10, 60);
  std::vector<onestore::bench::BareQuad> quads;
  for (std::size_t i = 0; i < count; ++i) {
    const float x0 = x(random), y0 = y(random);
    quads.push_back({{x0, y0, x0 + extent(random), y0 + extent(random)}, {0.3f, 0.4f, 0.5f, 0.9f}});
  }
  onestore::bench::BareQuadLoop loop(kSize, quads);
  for (auto _ : state) loop.draw({1, 1, 1, 1});
  state.counters["primitives"] = static_cast<double>(count);
}
BENCHMARK(BareQuads)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // Before the first EGL display: the software rasterizer with two threads, whatever the machine has.
  ::setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
  ::setenv("LP_NUM_THREADS", "2", 1);
  const int result = onestore::bench::run_with_ratio(argc, argv, "WindowFrame", "BareQuads");
  setup().replay.sandbox.remove();
  return result;
}
