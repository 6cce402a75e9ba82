// One steady frame of the toolkit: a long list of 2,000 labelled rows declared, laid out, painted and
// turned into the renderer's layers, on one thread.
//
// Frame: `ui_begin_frame`, the declarations (a scrolled, clipping list holding 2,000 rows, each a
// clickable leaf with its own label, padding and an alternating background), `ui_end_frame` (layout,
// forgetting, painting, focus order) and `ui_batches` with `ui_batch_to_layer` for every batch: what
// the application does before it hands the layers to the renderer (aim: at most 2 ms). The labels were
// shaped by the frame before the runs, so a steady frame shapes nothing: `reshaped` counts the texts
// shaped per frame and must be 0.
// SumWidths, the baseline: one pass over the same 2,000 row declarations (`NodeStyle`s) that only sums
// their widths. The ratio Frame / SumWidths is printed after the runs.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "bench/time_reporter.hpp"
#include "ui/ui.hpp"

namespace {

constexpr std::size_t kRows = 2000;
constexpr ui::WindowSize kWindow{800, 600};

struct ListFrame {
  std::vector<std::string> labels;
  std::vector<ui::NodeStyle> rows;  // their texts view `labels`
  ui::NodeStyle list;
};

ListFrame make_list(const ui::UiTheme& theme) {
  ListFrame f;
  f.labels.reserve(kRows);
  for (std::size_t i = 0; i < kRows; ++i) f.labels.push_back("Row " + std::to_string(i) + " of the long list");
  for (std::size_t i = 0; i < kRows; ++i) {
    ui::NodeStyle row;
    row.width = ui::SizeSpec::fill();
    row.height = ui::SizeSpec::fixed(20);
    row.text = f.labels[i];
    row.padding = {6, 0};
    row.background = i % 2 == 0 ? theme.background_tone2 : theme.background_tone3;
    row.hover_background = ui::color_mix_35(theme);
    row.flags = ui::node_flag::clickable;
    f.rows.push_back(row);
  }
  f.list.width = ui::SizeSpec::fill();
  f.list.height = ui::SizeSpec::fill();
  f.list.direction = ui::kDirectionColumn;
  f.list.flags = ui::node_flag::scrollable | ui::node_flag::clip_children;
  f.list.background = theme.background_tone1;
  f.list.border_color = theme.border;
  return f;
}

// The frame as the renderer's layers: one a primitive batch.
std::vector<draw::RenderLayer> frame(ui::UiContext& ctx, ui::Instant now, const ListFrame& list) {
  ui::ui_begin_frame(ctx, kWindow, now, 1);
  ui::ui_add_node(ctx, ui::ui_id(ctx, "list"), list.list);
  for (std::size_t i = 0; i < list.rows.size(); ++i) {
    ui::ui_leaf(ctx, ui::IdKey::indexed("row", i), list.rows[i]);
  }
  ui::ui_pop(ctx);
  ui::ui_end_frame(ctx);
  std::vector<draw::RenderLayer> layers;
  for (ui::RenderBatch& batch : ui::ui_batches(ctx)) {
    if (auto* primitives = std::get_if<ui::PrimitiveBatch>(&batch)) {
      layers.push_back(ui::ui_batch_to_layer(std::move(*primitives), ctx.scale));
    }
  }
  return layers;
}

void Frame(benchmark::State& state) {
  ui::UiContext ctx = ui::ui_new(ui::theme_dark(), std::chrono::milliseconds(400));
  const ListFrame list = make_list(ctx.theme);
  ui::Instant now = ui::Clock::now();
  (void)frame(ctx, now, list);  // shapes every label once
  const std::uint64_t shaped = ui::text_shape_count(ctx.text);
  std::size_t primitives = 0;
  for (auto _ : state) {
    now += std::chrono::milliseconds(16);
    std::vector<draw::RenderLayer> layers = frame(ctx, now, list);
    primitives = 0;
    for (const draw::RenderLayer& layer : layers) primitives += layer.primitives.size();
    benchmark::DoNotOptimize(layers.data());
  }
  const std::uint64_t reshaped = ui::text_shape_count(ctx.text) - shaped;
  state.counters["reshaped"] = benchmark::Counter(static_cast<double>(reshaped), benchmark::Counter::kAvgIterations);
  state.counters["nodes"] = static_cast<double>(ctx.nodes.size());
  state.counters["primitives"] = static_cast<double>(primitives);
  if (reshaped != 0) state.SkipWithError("a steady frame shaped text");
}
BENCHMARK(Frame)->Unit(benchmark::kMicrosecond);

void SumWidths(benchmark::State& state) {
  const ListFrame list = make_list(ui::theme_dark());
  for (auto _ : state) {
    float width = 0;
    for (const ui::NodeStyle& row : list.rows) width += row.width.value;
    benchmark::DoNotOptimize(width);
  }
}
BENCHMARK(SumWidths)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return onestore::bench::run_with_ratio(argc, argv, "Frame", "SumWidths"); }
