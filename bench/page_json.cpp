// The page model's JSON form: a 2,000-paragraph page to JSON text and back.
//
// The page is bench/long_page.hpp's, built in memory once, before any benchmark runs.
//
// ToText writes the page as JSON text straight from the records' field declarations; its baseline Dump
// dumps the page's value tree alone. FromText parses the text and reads the page from the tree; its
// baseline Parse parses the text alone. All four report MB/s of text. The ratios ToText / Dump and FromText / Parse are printed
// after the runs (aim: at most 2 each, the conversion adds little to the text work). ToTree converts the
// page to its tree and frees the tree: what writing text through the tree would add to Dump.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/long_page.hpp"
#include "bench/time_reporter.hpp"
#include "onestore/page/json/page.hpp"
#include "onestore/page/text/text.hpp"

namespace {

using namespace onestore;

[[noreturn]] void give_up(const char* what, const std::string& message) {
  std::fprintf(stderr, "page_json: %s: %s\n", what, message.c_str());
  std::exit(1);
}

using bench::kOutlines;
using bench::kPerOutline;
using bench::long_page;

struct Fixture {
  Page page;
  json::Value tree;
  std::string text;
};

const Fixture& fixture() {
  static const Fixture f = [] {
    Fixture made;
    made.page = long_page();
    auto tree = page_to_value(made.page);
    if (!tree) give_up("page_to_value", tree.error().message);
    made.tree = std::move(*tree);
    made.text = made.tree.dump();
    auto back = read_page(json::Value::parse(made.text));
    if (!back) give_up("read_page", back.error().message);
    if (!(*back == made.page)) give_up("read_page", "the page read back differs");
    auto written = page_to_text(made.page);
    if (!written) give_up("page_to_text", written.error().message);
    auto again = read_page(json::Value::parse(*written));
    if (!again || !(*again == made.page)) give_up("page_to_text", "the page read back from its text differs");
    std::printf("page of %zu paragraphs: %zu bytes of JSON text\n", kOutlines * kPerOutline, made.text.size());
    return made;
  }();
  return f;
}

void count_text(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fixture().text.size()));
}

void ToText(benchmark::State& state) {
  const Page& page = fixture().page;
  for (auto _ : state) {
    auto text = page_to_text(page);
    if (!text) give_up("page_to_text", text.error().message);
    benchmark::DoNotOptimize(text->data());
  }
  count_text(state);
}
BENCHMARK(ToText)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void ToTree(benchmark::State& state) {
  const Page& page = fixture().page;
  for (auto _ : state) {
    auto tree = page_to_value(page);
    if (!tree) give_up("page_to_value", tree.error().message);
    benchmark::DoNotOptimize(tree->size());
  }
  count_text(state);
}
BENCHMARK(ToTree)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void Dump(benchmark::State& state) {
  const json::Value& tree = fixture().tree;
  for (auto _ : state) {
    std::string text = tree.dump();
    benchmark::DoNotOptimize(text.data());
  }
  count_text(state);
}
BENCHMARK(Dump)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void FromText(benchmark::State& state) {
  const std::string& text = fixture().text;
  for (auto _ : state) {
    auto page = read_page(json::Value::parse(text));
    if (!page) give_up("read_page", page.error().message);
    benchmark::DoNotOptimize(page->objects.size());
  }
  count_text(state);
}
BENCHMARK(FromText)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void Parse(benchmark::State& state) {
  const std::string& text = fixture().text;
  for (auto _ : state) {
    json::Value tree = json::Value::parse(text);
    benchmark::DoNotOptimize(tree.size());
  }
  count_text(state);
}
BENCHMARK(Parse)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  fixture();
  return onestore::bench::run_with_ratios(argc, argv, {{"ToText", "Dump"}, {"FromText", "Parse"}});
}
