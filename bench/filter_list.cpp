// Filtering a list popup: 10,000 rows ranked against a query, as a filter list does every frame
// while a query is typed, against a plain case-insensitive substring scan of the same rows for the
// same query, the least any filter does. FilterRank splits the query into words, scores every row's
// label (case folded, accents taken off) and sorts the matches by score; SubstringScan lowers ASCII
// letters on the fly and collects the rows that hold the query. The ratio of FilterRank to SubstringScan is
// printed after the runs (with repetitions, of the least times); the aim is at most 5 and under 5 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bench/time_reporter.hpp"
#include "ui/popup/filter_list.hpp"

namespace {

constexpr std::size_t kRows = 10'000;

// Page and command titles made of common words, one in ten with accented letters.
std::vector<std::string> labels() {
  constexpr std::array<std::string_view, 16> words = {"Meeting", "notes", "Weekly", "page", "Project", "plan",
                                                      "Budget", "review", "Recipe", "ideas", "Travel", "journal",
                                                      "Reading", "list", "Garden", "tasks"};
  constexpr std::array<std::string_view, 4> accented = {"Café", "résumé", "Über", "naïve"};
  std::vector<std::string> out;
  std::uint32_t seed = 12345;
  const auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  for (std::size_t i = 0; i < kRows; ++i) {
    std::string label;
    const std::size_t count = 2 + next() % 3;
    for (std::size_t w = 0; w < count; ++w) {
      if (!label.empty()) label += ' ';
      label += i % 10 == 0 && w == 0 ? accented[next() % accented.size()] : words[next() % words.size()];
    }
    label += ' ';
    label += std::to_string(i);
    out.push_back(std::move(label));
  }
  return out;
}

std::vector<ui::MenuItem> items_of(const std::vector<std::string>& texts) {
  std::vector<ui::MenuItem> items;
  for (const std::string& t : texts) items.push_back(ui::MenuItem{.label = t});
  return items;
}

constexpr std::string_view kQuery = "page";

void FilterRank(benchmark::State& state) {
  const std::vector<std::string> texts = labels();
  const std::vector<ui::MenuItem> items = items_of(texts);
  std::size_t shown = 0;
  for (auto _ : state) {
    const std::vector<std::size_t> visible = ui::filter_visible(ui::fuzzy_pattern(kQuery), items);
    shown = visible.size();
    benchmark::DoNotOptimize(visible.data());
  }
  state.counters["rows shown"] = static_cast<double>(shown);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kRows));
}
BENCHMARK(FilterRank)->Unit(benchmark::kMicrosecond)->MinTime(0.5)->ComputeStatistics("min", onestore::bench::least);

void SubstringScan(benchmark::State& state) {
  const std::vector<std::string> texts = labels();
  const std::vector<ui::MenuItem> items = items_of(texts);
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; };
  std::size_t shown = 0;
  for (auto _ : state) {
    std::vector<std::size_t> visible;
    for (std::size_t i = 0; i < items.size(); ++i) {
      const std::string_view label = items[i].label;
      const auto found = std::search(label.begin(), label.end(), kQuery.begin(), kQuery.end(),
                                     [&](char a, char b) { return lower(a) == lower(b); });
      if (found != label.end()) visible.push_back(i);
    }
    shown = visible.size();
    benchmark::DoNotOptimize(visible.data());
  }
  state.counters["rows shown"] = static_cast<double>(shown);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kRows));
}
BENCHMARK(SubstringScan)->Unit(benchmark::kMicrosecond)->MinTime(0.5)->ComputeStatistics("min", onestore::bench::least);

}  // namespace

int main(int argc, char** argv) {
  return onestore::bench::run_with_ratio(argc, argv, "FilterRank", "SubstringScan");
}
