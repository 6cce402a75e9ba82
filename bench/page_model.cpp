// The page model: building it, and text operations on it.
//
// Pages made by the section fixture: outlines of 100 paragraphs each (every fifth nested under the one
// before it), each paragraph a two-run styled text. One section of a 2,000-paragraph page and one of a
// 20,000-paragraph page are built, parsed and decoded once per process, before any benchmark runs.
//
// SpaceDecode is the baseline of PageModel: decode_revision of the 2,000-paragraph page's object space,
// which every page model is built from; PageModel builds the page model from that decoded revision. The
// ratio of their times is printed after the runs (aim: at most 1, the model adds little to the decode).
//
// TextOps2000 and TextOps20000 apply 10,000 Text operations through one resolver to the page models of
// the two pages, each on a paragraph drawn at random (the same sequence of positions for both pages),
// alternately typing a character at its start and deleting it again, so the page stays as it was. The
// ratio of the larger page's time to the smaller's is printed (aim: at most 1.5, an operation costs its
// paragraph, not the page).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "onestore/document/document.hpp"
#include "onestore/page/build.hpp"
#include "onestore/page/op/resolve.hpp"
#include "bench/stored_page.hpp"
#include "bench/time_reporter.hpp"

namespace {

using namespace onestore;

constexpr std::size_t kOperations = 10000;

using bench::give_up;

struct PageSection : bench::StoredPage {
  std::vector<ExGuid> texts;  // every paragraph's text object, in document order
};

std::unique_ptr<PageSection> make_section(std::size_t paragraphs) {
  auto stored = bench::stored_long_page(paragraphs);
  auto s = std::make_unique<PageSection>();
  static_cast<bench::StoredPage&>(*s) = std::move(*stored);
  for (const PageObject& object : s->model.objects) {
    if (const auto* outline = std::get_if<Outline>(&object)) {
      for (const PageParagraph& p : outline->paragraphs) {
        if (const auto* text = std::get_if<TextObject>(&p.content)) s->texts.push_back(text->id);
      }
    }
  }
  std::printf("page of %zu paragraphs: %zu objects in its space, %zu text objects in its model\n", paragraphs,
              s->decoded.objects.size(), s->texts.size());
  return s;
}

const PageSection& small_page() {
  static const auto s = make_section(2000);
  return *s;
}
const PageSection& large_page() {
  static const auto s = make_section(20000);
  return *s;
}

void SpaceDecode(benchmark::State& state) {
  const PageSection& s = small_page();
  const PayloadSource payloads = PayloadSource::store(s.store);
  for (auto _ : state) {
    auto decoded = decode_revision(s.ids.space, s.loaded, false, payloads);
    if (!decoded) give_up("decode_revision", decoded.error());
    benchmark::DoNotOptimize(decoded->objects.size());
  }
}
BENCHMARK(SpaceDecode)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void PageModel(benchmark::State& state) {
  const PageSection& s = small_page();
  for (auto _ : state) {
    auto model = page_model(s.decoded, s.ids.page, &s.loaded.objects);
    if (!model) give_up("page_model", model.error());
    benchmark::DoNotOptimize(model->objects.size());
  }
}
BENCHMARK(PageModel)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The same positions for both pages: paragraph k of the sequence is a fraction of the page's length.
std::vector<double> positions() {
  std::vector<double> out;
  std::uint64_t x = 0x9E3779B97F4A7C15ull;
  for (std::size_t i = 0; i < kOperations / 2; ++i) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    out.push_back(static_cast<double>(x >> 11) / static_cast<double>(1ull << 53));
  }
  return out;
}

void text_operations(benchmark::State& state, const PageSection& s) {
  Page page = s.model;
  PageResolver resolver(page);
  std::vector<ExGuid> targets;
  for (double at : positions()) targets.push_back(s.texts[static_cast<std::size_t>(at * static_cast<double>(s.texts.size()))]);
  // Settles what the first operation of a resolver does once for the page.
  if (auto r = resolver.resolve(page_op::Color{page.color}); !r) give_up("resolve", r.error());
  for (auto _ : state) {
    for (const ExGuid& text : targets) {
      if (auto r = resolver.resolve(page_op::Text{text, {0, 0}, "x"}); !r) give_up("resolve", r.error());
      if (auto r = resolver.resolve(page_op::Text{text, {0, 1}, ""}); !r) give_up("resolve", r.error());
    }
  }
  state.counters["operations"] =
      benchmark::Counter(static_cast<double>(kOperations), benchmark::Counter::kIsIterationInvariantRate);
}

void TextOps2000(benchmark::State& state) { text_operations(state, small_page()); }
BENCHMARK(TextOps2000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void TextOps20000(benchmark::State& state) { text_operations(state, large_page()); }
BENCHMARK(TextOps20000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  small_page();
  large_page();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  onestore::bench::TimeReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  reporter.print_ratio("PageModel", "SpaceDecode");
  reporter.print_ratio("TextOps20000", "TextOps2000");
  return 0;
}
