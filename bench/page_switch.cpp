// Switching between two pages of 500 paragraphs each that the prefetch thread prepared: from the Go to
// Page command to the next frame drawn and read back, headless on the software rasterizer (the window's
// own frame: its interface built, the page's primitives, rendered). Between switches, with the clock
// stopped, the window's next frame asks for the page just left and the prefetch thread prepares it.
//
// RedrawShownPage is the baseline, beside it in the same run: the same frame of the page already shown,
// drawn again. The ratio is printed after the runs; the aim is at most 2 and a switch under 50 ms.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>

#include "bench/time_reporter.hpp"
#include "draw/render/tests/test_renderer.hpp"
#include "onestore/read/tests/section_fixture.hpp"
#include "quillmere/app/app_state.hpp"
#include "quillmere/app/appearance.hpp"
#include "quillmere/app/body/frame_ui.hpp"
#include "quillmere/app/content.hpp"
#include "quillmere/app/frame.hpp"
#include "quillmere/app/jobs/prefetch.hpp"
#include "quillmere/app/links/links.hpp"
#include "quillmere/app/main_window.hpp"

namespace {

using namespace quillmere;

constexpr std::size_t kParagraphs = 500;
constexpr ui::WindowSize kSize{1180, 760};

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

[[noreturn]] void give_up(const std::string& what) {
  std::fprintf(stderr, "page_switch: %s\n", what.c_str());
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
    onestore::testing::SectionSpec spec;
    for (const char* title : {"First", "Second", "Third"}) spec.pages.push_back(long_page(title));
    const auto image = onestore::testing::build_section(spec).image;
    std::ofstream(w.folder / "Long" / "Pages.one", std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));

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
    auto content = open_notebook_content((w.folder / "Long").string(), std::nullopt, state.cache_dir, state.proxy);
    if (!content || !*content) give_up("the notebook does not open");
    if (auto shown = show_content(state, std::move(**content)); !shown) give_up(shown.error());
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
BENCHMARK(PageSwitch)->Unit(benchmark::kMillisecond)->Iterations(20);

void RedrawShownPage(benchmark::State& bench) {
  AppState& state = *window().state;
  draw(state);
  for (auto _ : bench) draw(state);
}
BENCHMARK(RedrawShownPage)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
  ::setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
  ::setenv("LP_NUM_THREADS", "2", 1);
  const int result = onestore::bench::run_with_ratio(argc, argv, "PageSwitch", "RedrawShownPage");
  // The window's state goes first: its prefetch thread ends with it.
  const std::filesystem::path folder = window().folder;
  window().state.reset();
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return result;
}
