// A key press on the page canvas to the next frame's page primitives: characters typed one by one with
// key_pressed into the paragraph in the middle of the typing benchmark's page of 2,000 paragraphs (the
// editor's edit, the caret revealed, the scroll clamped), each followed by the primitives of the frame
// that shows it in a 1,280 × 800 window at 100 %. The baseline, EditorEdit, is the editor's edit alone
// (the typing benchmark's insert_text_at_selection) of the same characters at the same place, in the
// same run.
//
// Each iteration opens the page afresh (outside the timing) and types 100 characters, so that the
// paragraph stays about as long as it starts; the per-keystroke figure is the counter "keystroke". The
// ratio of KeyPressToFrame's time to EditorEdit's is printed after the runs (aim: at most 2, and a
// keystroke under 4 ms). KeyPress is the key presses without the frames.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bench/time_reporter.hpp"
#include "bench/typing_page.hpp"
#include "canvas/canvas.hpp"

namespace {

using bench_support::kTypedAt;
using bench_support::kTypedInto;
using bench_support::kTypedLetters;
constexpr std::size_t kKeystrokes = 100;
constexpr canvas::ViewportSize kWindow{1280, 800};
const canvas::PageColors kColors{{1, 1, 1, 1}, {0, 0, 0, 1}, {0.05f, 0.35f, 0.9f, 1}, {0.6f, 0.75f, 1, 1}};

canvas::LayoutContext context() { return {bench_support::typing_fonts(), nullptr}; }

const canvas::OutlineSelection kCaret{kTypedInto, kTypedAt, kTypedInto, kTypedAt, 0, 0};

// The canvas of the typing page with the caret at the typing place, shown on screen.
std::optional<canvas::PageCanvas> typing_canvas() {
  auto opened = canvas::open_page_view(bench_support::typing_page(), context());
  if (!opened) return std::nullopt;
  canvas::PageCanvas built = canvas::new_canvas(std::move(opened->editor), context(), std::move(opened->pictures),
                                                {0, 0}, kWindow, std::chrono::milliseconds(400), 1.0f);
  if (!canvas::set_selection(built.editor, kCaret)) return std::nullopt;
  if (canvas::reveal_selection(built).is_failed()) return std::nullopt;
  return built;
}

// The frame's primitives, as the application asks for them once per frame.
bool frame_primitives(const canvas::PageCanvas& canvas, std::vector<draw::RenderPrimitive>& out) {
  auto drawn = canvas::page_primitives(canvas, kColors);
  if (!drawn) return false;
  out = std::move(*drawn);
  return !out.empty();
}

// `with_frame` clear: the key presses alone, so that the frame's share shows.
void key_presses(benchmark::State& state, bool with_frame) {
  std::vector<draw::RenderPrimitive> primitives;
  std::size_t drawn = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::optional<canvas::PageCanvas> canvas = typing_canvas();
    if (!canvas) {
      state.SkipWithError("the page did not open");
      return;
    }
    state.ResumeTiming();
    for (std::size_t k = 0; k < kKeystrokes; ++k) {
      const std::string letter(1, kTypedLetters[k % kTypedLetters.size()]);
      const canvas::CanvasOutcome outcome = canvas::key_pressed(*canvas, draw::UiKey{letter}, letter);
      if (outcome.is_failed() || !outcome.changed()) {
        state.SkipWithError("a key press did not type");
        return;
      }
      if (with_frame && !frame_primitives(*canvas, primitives)) {
        state.SkipWithError("the frame did not draw");
        return;
      }
      drawn += primitives.size();
    }
    state.PauseTiming();
    if (canvas->editor.undo.size() != 1) state.SkipWithError("the typing was not one undo step");
    canvas.reset();  // the canvas's teardown is not the key press's cost
    state.ResumeTiming();
  }
  benchmark::DoNotOptimize(drawn);
  bench_support::keystroke_counters(state, kKeystrokes);
}
void KeyPressToFrame(benchmark::State& state) { key_presses(state, true); }
BENCHMARK(KeyPressToFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0)->ComputeStatistics("min", onestore::bench::least);

void KeyPress(benchmark::State& state) { key_presses(state, false); }
BENCHMARK(KeyPress)->Unit(benchmark::kMillisecond)->MinTime(2.0)->ComputeStatistics("min", onestore::bench::least);

void EditorEdit(benchmark::State& state) { bench_support::type_into_editor(state, kKeystrokes); }
BENCHMARK(EditorEdit)->Unit(benchmark::kMillisecond)->MinTime(2.0)->ComputeStatistics("min", onestore::bench::least);

}  // namespace

int main(int argc, char** argv) {
  return onestore::bench::run_with_ratios(argc, argv, {{"KeyPressToFrame", "EditorEdit"}, {"KeyPress", "EditorEdit"}});
}
