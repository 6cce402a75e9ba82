// Switching between two pages of 500 paragraphs each that the prefetch thread prepared, in the running
// program on the benchmark's own virtual X screen (Mesa's software rasterizer, two threads, 1180 × 760):
// a replay script clicks the two pages' rows in the page list in turn, waiting between clicks while the
// prefetch thread prepares the page just left. A switch's time is the program's own profile line
// "switch presented": from the Go to Page command to the end of presenting the first frame that shows
// the page. The benchmark's time is the median switch of a run.
//
// RedrawShownPage is the baseline, from the same runs: the window's frames between the switches, each
// drawing the page already shown again, from the start of the frame to the end of its present (the
// profile line "drawn"); its time is their median. The ratio is printed after the runs; the aim is at
// most 2 and a switch under 50 ms.
//
// Without Xvfb the benchmark says so and falls back to the window's frame drawn headless and read back,
// the switch made by calling the window's Go to Page step directly.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/program_run.hpp"
#include "bench/time_reporter.hpp"
#include "draw/render/gpu/tests/virtual_screen.hpp"
#include "draw/render/tests/test_renderer.hpp"
#include "onestore/read/tests/section_fixture.hpp"
#include "quillmere/app/state/app_state.hpp"
#include "quillmere/app/commands/appearance.hpp"
#include "quillmere/app/views/body/frame_ui.hpp"
#include "quillmere/app/services/content.hpp"
#include "quillmere/app/frame.hpp"
#include "quillmere/app/services/jobs/drain.hpp"
#include "quillmere/app/services/jobs/jobs.hpp"
#include "quillmere/app/services/jobs/prefetch.hpp"
#include "quillmere/app/services/links/links.hpp"
#include "quillmere/app/services/switch_section.hpp"
#include "quillmere/app/main_window.hpp"

namespace {

using namespace quillmere;

constexpr const char* kWho = "page_switch";
constexpr std::size_t kParagraphs = 500;
constexpr ui::WindowSize kSize{1180, 760};
constexpr int kSwitches = 20;
// The page list's rows at this size: 29 points each from y 80, on the right of the page.
constexpr int kRowX = 1050;
constexpr int kFirstRowY = 94;
constexpr int kRowHeight = 29;

onestore::testing::PageSpec long_page(const std::string& title) {
  using namespace onestore::testing;
  PageSpec page;
  page.title = title;
  for (std::size_t o = 0; o < 5; ++o) {
    OutlineSpec outline;
    outline.y = 2.0f + static_cast<float>(o) * 60.0f;
    for (std::size_t p = 0; p < kParagraphs / 5; ++p) {
      ParagraphSpec paragraph;
      paragraph.runs = {{title + ", paragraph " + std::to_string(o * 100 + p) + ": the quick brown fox jumps over the "
                         "lazy dog, and a second clause follows it.",
                         {},
                         std::nullopt}};
      outline.paragraphs.push_back(std::move(paragraph));
    }
    page.outlines.push_back(std::move(outline));
  }
  return page;
}

// A section of three long pages.
std::vector<std::uint8_t> long_section() {
  onestore::testing::SectionSpec spec;
  for (const char* title : {"First", "Second", "Third"}) spec.pages.push_back(long_page(title));
  return onestore::testing::build_section(spec).image;
}

void write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
  return v[v.size() / 2];
}

// --- The program under Xvfb ---

namespace windowed {

struct Setup {
  onestore::bench::ReplaySetup replay;
  std::string notebook;
};

const Setup& setup() {
  static const Setup made = [] {
    // The first page shown, its neighbours prepared; then the second and the first page's rows in turn.
    std::ostringstream script;
    script << "resize " << kSize.width << ' ' << kSize.height << "\nwait 1500\n";
    for (int i = 0; i < kSwitches; ++i) {
      const int row = i % 2 == 0 ? 1 : 0;
      script << "move " << kRowX << ' ' << kFirstRowY + row * kRowHeight << "\npress\nrelease\nwait 800\n";
    }
    script << "quit\n";
    Setup s{onestore::bench::ReplaySetup::make(kWho, "switch.txt", script.str()), {}};
    // A notebook folder: the prefetch thread prepares pages of the notebook's sections only.
    s.notebook = s.replay.sandbox.folder + "/Long";
    std::filesystem::create_directories(s.notebook);
    write_file(s.notebook + "/Pages.one", long_section());
    return s;
  }();
  return made;
}

struct Figures {
  std::vector<double> switches;  // seconds, one a switch
  std::size_t from_cache = 0;
  std::vector<double> redraws;   // seconds, one a frame of the page already shown
};

// The number after a profile line's label, microseconds, as seconds.
std::optional<double> profile_value(const std::string& line, std::string_view label) {
  const std::string head = "profile\t" + std::string(label) + "\t";
  if (!line.starts_with(head)) return std::nullopt;
  return std::stod(line.substr(head.size())) * 1e-6;
}

// One run of the program. A frame's lines end with its "frame" line; a frame that presents a switch is
// no redraw, nor are the first ten (the window settling).
Figures run_program() {
  const Setup& s = setup();
  const std::string err = s.replay.run(kWho, QUILLMERE_EXE, {s.notebook});
  Figures figures;
  std::istringstream lines(err);
  std::size_t frames = 0;
  bool switched = false;
  std::optional<double> drawn;
  for (std::string line; std::getline(lines, line);) {
    if (const auto cached = profile_value(line, "switch presented cached")) {
      figures.switches.push_back(*cached);
      ++figures.from_cache;
      switched = true;
    } else if (const auto laid_out = profile_value(line, "switch presented")) {
      figures.switches.push_back(*laid_out);
      switched = true;
    }
    if (const auto value = profile_value(line, "drawn")) drawn = value;
    if (line.starts_with("profile\tframe\t")) {
      if (++frames > 10 && !switched && drawn) figures.redraws.push_back(*drawn);
      switched = false;
      drawn.reset();
    }
  }
  if (figures.switches.size() < kSwitches / 2 || figures.redraws.size() < 20) {
    s.replay.sandbox.remove();
    onestore::bench::give_up(kWho, "too few switches or frames:\n" + err);
  }
  return figures;
}

std::vector<Figures>& runs() {
  static std::vector<Figures> made;
  return made;
}

void PageSwitch(benchmark::State& state) {
  for (auto _ : state) {
    runs().push_back(run_program());
    state.SetIterationTime(median(runs().back().switches));
  }
  const Figures& last = runs().back();
  state.counters["switches"] = static_cast<double>(last.switches.size());
  state.counters["from_cache"] = static_cast<double>(last.from_cache) / static_cast<double>(last.switches.size());
  state.counters["slowest_ms"] = *std::ranges::max_element(last.switches) * 1e3;
}

// The redraws of the runs PageSwitch made, one run an iteration; a run of its own when there are none.
void RedrawShownPage(benchmark::State& state) {
  std::size_t next = 0;
  for (auto _ : state) {
    if (next == runs().size()) runs().push_back(run_program());
    state.SetIterationTime(median(runs()[next++].redraws));
  }
  state.counters["frames"] = static_cast<double>(runs()[next - 1].redraws.size());
}

}  // namespace windowed

// --- Headless, without Xvfb ---

namespace headless {

[[noreturn]] void give_up(const std::string& what) {
  std::fprintf(stderr, "%s: %s\n", kWho, what.c_str());
  std::exit(1);
}

struct Window {
  std::filesystem::path folder;
  std::unique_ptr<AppState> state;
};

// A notebook folder of one section of three long pages, shown at its first page as the window shows it.
Window& window() {
  static Window made = [] {
    Window w;
    w.folder = std::filesystem::temp_directory_path() / ("quillmere-page-switch-" + std::to_string(::getpid()));
    std::filesystem::create_directories(w.folder / "Long");
    write_file(w.folder / "Long" / "Pages.one", long_section());

    w.state = std::make_unique<AppState>();
    AppState& state = *w.state;
    apply_theme(state, false);
    state.cache_dir = w.folder / "cache";
    state.fonts = std::make_shared<canvas::CanvasFonts>(canvas::register_font_substitutes());
    state.workers.layout = make_layout_handle(state.fonts, &canvas::equation_content());
    const canvas::LayoutContext layout{*state.fonts, &canvas::equation_content()};
    auto empty = temporary_page({}, 480, 0);
    if (!empty) give_up("no temporary page");
    auto opened = canvas::open_page_view(std::move(*empty), layout);
    if (!opened) give_up("the temporary page does not open");
    state.canvas.emplace(canvas::new_canvas(std::move(opened->editor), layout, std::move(opened->pictures), {0, 0},
                                            {static_cast<std::uint32_t>(kSize.width), static_cast<std::uint32_t>(kSize.height)},
                                            std::chrono::milliseconds(400), 1));
    // The notebook opens on its location job, as the window opens one, and is shown as the frames
    // after the job would show it.
    const SidebarContext context{{}, nullptr, std::nullopt, state.cache_dir.string(), notebook_change_events(state.proxy)};
    if (!spawn_sidebar_job(state.workers, context, (w.folder / "Long").string(), std::nullopt))
      give_up("the notebook's opening does not start");
    state.workers.pending_since = JobClock::now();
    for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
         state.workers.pending_since && std::chrono::steady_clock::now() < until;) {
      drain_job_results(state.workers, {});
      if (state.workers.pending_switch) {
        if (auto shown = show_page_switch(state); !shown) give_up(shown.error());
        follow_shown_section(state);
      }
      if (state.workers.pending_library)
        if (auto taken = take_up_pending_library(state); !taken) give_up(taken.error());
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (state.workers.pending_since) give_up("the notebook does not open");
    if (!state.section_view || state.section_view->pages.size() != 3) give_up("the section lacks its pages");
    return w;
  }();
  return made;
}

// One frame of the window, drawn and read back.
void draw(AppState& state) {
  if (auto built = build_frame_ui(state, 1, kSize); !built) give_up(built.error());
  auto layers = frame_layers(state, 1);
  if (!layers) give_up(layers.error());
  const draw::testing::DrawnFrame drawn = draw::testing::draw_frame(
      *layers, {static_cast<std::uint32_t>(kSize.width), static_cast<std::uint32_t>(kSize.height)},
      frame_clear_colour(state));
  if (!drawn.result) give_up("the frame was not drawn");
  benchmark::DoNotOptimize(drawn.image);
}

// The window's prefetch step after a frame, then a wait until the page is prepared.
void prepare(AppState& state, const onestore::ExGuid& page) {
  run_prefetch_frame(state);
  const CacheKey key{*shown_section_key(state), page};
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!cache_has_prepared_page(state.workers.cache, key)) {
    if (std::chrono::steady_clock::now() > until) give_up("the page was not prepared");
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void PageSwitch(benchmark::State& bench) {
  AppState& state = *window().state;
  const onestore::ExGuid first = state.section_view->pages[0].page;
  const onestore::ExGuid second = state.section_view->pages[1].page;
  draw(state);
  std::size_t from_cache = 0, switches = 0;
  for (auto _ : bench) {
    bench.PauseTiming();
    const onestore::ExGuid target = state.section_view->current_page == first ? second : first;
    prepare(state, target);
    bench.ResumeTiming();
    if (auto shown = show_section_page(state, target); !shown) give_up(shown.error());
    draw(state);
    ++switches;
    if (state.workers.shown_source == PageSource::CachedPage) ++from_cache;
  }
  bench.counters["from_cache"] = static_cast<double>(from_cache) / static_cast<double>(switches ? switches : 1);
}

void RedrawShownPage(benchmark::State& bench) {
  AppState& state = *window().state;
  draw(state);
  for (auto _ : bench) draw(state);
}

}  // namespace headless

}  // namespace

int main(int argc, char** argv) {
  // Before the first EGL display: the software rasterizer with two threads, whatever the machine has.
  ::setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
  ::setenv("LP_NUM_THREADS", "2", 1);
  const auto screen = draw::testing::virtual_screen();
  if (screen) {
    benchmark::RegisterBenchmark("PageSwitch", windowed::PageSwitch)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::RegisterBenchmark("RedrawShownPage", windowed::RedrawShownPage)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    const int result = onestore::bench::run_with_ratio(argc, argv, "PageSwitch", "RedrawShownPage");
    windowed::setup().replay.sandbox.remove();
    return result;
  }
  std::printf("page_switch: no virtual X screen (%s); headless fallback: the frame drawn off screen and read back, "
              "the switch called directly\n",
              screen.error().c_str());
  benchmark::RegisterBenchmark("PageSwitch", headless::PageSwitch)->Unit(benchmark::kMillisecond)->Iterations(20);
  benchmark::RegisterBenchmark("RedrawShownPage", headless::RedrawShownPage)->Unit(benchmark::kMillisecond)->Iterations(20);
  const int result = onestore::bench::run_with_ratio(argc, argv, "PageSwitch", "RedrawShownPage");
  // The window's state goes first: its prefetch thread ends with it.
  const std::filesystem::path folder = headless::window().folder;
  headless::window().state.reset();
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return result;
}
