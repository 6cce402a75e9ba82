// The toolkit's text layout cache in a steady frame: every label of a frame asked for again, then the
// frame end's eviction. A steady frame should cost about one hash lookup per text.
//
// MapLookup is the baseline: for each of the same labels, a lookup of the label in an unordered map of
// strings to shared handles and a copy of the handle found, the least any cache of shared texts does.
// CachedFrame asks `ui_shape_text` for each label (its key built as a view, hashed and compared, the
// entry's frame updated, the handle copied) and ends the frame with `evict_stale_text`. ShapeLabel is a
// cache miss for scale: one label of 30 characters shaped, laid out and cached. The ratio of CachedFrame
// to MapLookup is printed after the runs.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/time_reporter.hpp"
#include "ui/text/text.hpp"

namespace {

constexpr std::size_t kLabels = 200;

std::vector<std::string> labels() {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < kLabels; ++i) out.push_back("Menu item number " + std::to_string(i));
  return out;
}

void MapLookup(benchmark::State& state) {
  const std::vector<std::string> texts = labels();
  std::unordered_map<std::string, std::shared_ptr<const int>> map;
  for (const auto& t : texts) map.emplace(t, std::make_shared<const int>(0));
  for (auto _ : state) {
    for (const auto& t : texts) {
      std::shared_ptr<const int> handle = map.find(t)->second;
      benchmark::DoNotOptimize(handle);
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kLabels));
}
BENCHMARK(MapLookup)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

void CachedFrame(benchmark::State& state) {
  const std::vector<std::string> texts = labels();
  ui::TextContext text = ui::new_text_context();
  std::uint64_t frame = 1;
  for (const auto& t : texts) (void)ui::ui_shape_text(text, t, false, false, std::nullopt, frame, 13.0f);
  for (auto _ : state) {
    ++frame;
    for (const auto& t : texts) {
      ui::ShapedTextHandle handle = ui::ui_shape_text(text, t, false, false, std::nullopt, frame, 13.0f);
      benchmark::DoNotOptimize(handle);
    }
    ui::evict_stale_text(text, frame);
  }
  if (ui::text_shape_count(text) != kLabels) state.SkipWithError("a steady frame shaped text");
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kLabels));
}
BENCHMARK(CachedFrame)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

void ShapeLabel(benchmark::State& state) {
  ui::TextContext text = ui::new_text_context();
  std::uint64_t frame = 1;
  std::uint64_t n = 0;
  for (auto _ : state) {
    // A new text each time, and the old ones evicted, so every call shapes.
    frame += 2;
    ui::ShapedTextHandle handle = ui::ui_shape_text(text, "Label " + std::to_string(n++) + " of a plain menu",
                                                    false, false, std::nullopt, frame, 13.0f);
    benchmark::DoNotOptimize(handle);
    ui::evict_stale_text(text, frame);
  }
}
BENCHMARK(ShapeLabel)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
  return onestore::bench::run_with_ratio(argc, argv, "CachedFrame", "MapLookup");
}
