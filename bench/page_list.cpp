// The page list of a large open section: list_pages_with_metadata over a section of 10,000 pages made by
// the section fixture (every kind of page content, subpages, every tenth page edited twice), opened once
// per process; the list's first call, which makes the section space's working revision, runs before the
// benchmarks. Reading only what the list shows (each page's metadata, its manifest when it has no title,
// the conflict pages its manifest names) keeps it a small part of the work of reading the file at all.
//
// StoreParse is the baseline: parse_store and read_revisions of the same image, the least any reader of
// the section does. PageListWithMetadata times the list. Each reports pages per second ("pages"); the
// ratio of the list's time to the baseline's is printed after the runs.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/time_reporter.hpp"
#include "onestore/read/revisions.hpp"
#include "onestore/read/store.hpp"
#include "onestore/read/tests/section_fixture.hpp"
#include "onestore/section/open.hpp"
#include "onestore/section/pages.hpp"

namespace {

using namespace onestore;

constexpr std::size_t kPages = 10000;

[[noreturn]] void give_up(const char* what, const Error& error) {
  std::fprintf(stderr, "page_list: %s: %s\n", what, to_string(error).c_str());
  std::exit(1);
}

struct Section {
  std::vector<std::uint8_t> image;
  OpenSection open;
};

Section& section() {
  static Section* built = [] {
    auto* s = new Section;
    s->image = testing::build_section(testing::varied_section_spec(kPages)).image;
    auto open = open_section_image(std::make_shared<ClearArena>(), s->image);
    if (!open) give_up("open_section_image", open.error());
    s->open = std::move(*open);
    auto listed = list_pages_with_metadata(s->open);
    if (!listed) give_up("list_pages_with_metadata", listed.error());
    std::printf("section: %zu pages, %zu bytes, %zu object spaces\n", kPages, s->image.size(), s->open.spaces.size());
    return s;
  }();
  return *built;
}

void report(benchmark::State& state) {
  state.counters["pages"] = benchmark::Counter(static_cast<double>(kPages), benchmark::Counter::kIsIterationInvariantRate);
}

void StoreParse(benchmark::State& state) {
  const Section& s = section();
  for (auto _ : state) {
    auto store = parse_store(s.image);
    if (!store) give_up("parse_store", store.error());
    auto revisions = read_revisions(*store);
    if (!revisions) give_up("read_revisions", revisions.error());
    benchmark::DoNotOptimize(revisions->object_spaces.size());
  }
  report(state);
}
BENCHMARK(StoreParse)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void PageListWithMetadata(benchmark::State& state) {
  Section& s = section();
  for (auto _ : state) {
    auto listed = list_pages_with_metadata(s.open);
    if (!listed) give_up("list_pages_with_metadata", listed.error());
    benchmark::DoNotOptimize(listed->size());
  }
  report(state);
}
BENCHMARK(PageListWithMetadata)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  section();
  return onestore::bench::run_with_ratio(argc, argv, "PageListWithMetadata", "StoreParse");
}
