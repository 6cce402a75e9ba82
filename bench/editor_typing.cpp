// Typing into a long page: 1,000 characters typed one by one into a paragraph in the middle of a page of
// 2,000 paragraphs, each keystroke the whole editing path (the splice built and checked, the paragraph
// laid out anew and the rest of the outline moved, the inverse journaled and regrouped into the typing
// run's step, the page operations recorded for the store), against the same characters inserted into a
// std::string at a UTF-16 offset converted to its byte position, in the same run.
//
// Each iteration opens the page afresh (outside the timing) and types the 1,000 characters; the
// per-keystroke figure is the counter "keystroke". The ratio of the two is printed after the runs.
#include <benchmark/benchmark.h>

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
constexpr std::size_t kKeystrokes = 1000;

void TypeIntoEditor(benchmark::State& state) { bench_support::type_into_editor(state, kKeystrokes); }
BENCHMARK(TypeIntoEditor)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

void TypeIntoString(benchmark::State& state) {
  for (auto _ : state) {
    std::string text = bench_support::typing_paragraph_text(kTypedInto);
    std::uint32_t caret = kTypedAt;
    for (std::size_t k = 0; k < kKeystrokes; ++k) {
      const auto at = onestore::byte_offset(text, caret);
      if (!at) {
        state.SkipWithError("the offset did not convert");
        return;
      }
      text.insert(static_cast<std::size_t>(*at), 1, kTypedLetters[k % kTypedLetters.size()]);
      ++caret;
    }
    benchmark::DoNotOptimize(text);
  }
  bench_support::keystroke_counters(state, kKeystrokes);
}
BENCHMARK(TypeIntoString)->Unit(benchmark::kMicrosecond)->MinTime(0.5);

}  // namespace

int main(int argc, char** argv) {
  return onestore::bench::run_with_ratio(argc, argv, "TypeIntoEditor", "TypeIntoString");
}
