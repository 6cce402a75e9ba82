// The cache JSON of a page: bench/long_page.hpp's 2,000-paragraph page written as compact text and read
// back by the text reader and by the byte reader, beside nlohmann-json dumping and parsing the same text
// in the same run.
//
// Write writes the page's text; its baseline Dump dumps the text's value tree (parsed once, beforehand).
// ReadText and ReadBytes read the page from the text; their baseline Parse parses the text into a value
// tree. All report MB/s of text; the ratios Write / Dump, ReadText / Parse and ReadBytes / Parse are printed
// after the runs (aim: at most 1 each, records built straight from the text against a bare tree).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

#include <nlohmann/json.hpp>

#include "bench/long_page.hpp"
#include "bench/time_reporter.hpp"
#include "notebook/json/cache_json.hpp"

namespace {

using namespace onestore;

[[noreturn]] void give_up(const char* what, const std::string& message) {
  std::fprintf(stderr, "page_object_json: %s: %s\n", what, message.c_str());
  std::exit(1);
}

struct Fixture {
  Page page;
  std::string text;
  nlohmann::json tree;
};

std::span<const std::uint8_t> bytes_of(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

const Fixture& fixture() {
  static const Fixture f = [] {
    Fixture made;
    made.page = bench::long_page();
    auto text = notebook::page_to_cache_json(made.page);
    if (!text) give_up("page_to_cache_json", text.error().message);
    made.text = std::move(*text);
    auto back = notebook::page_from_cache_json_bytes(bytes_of(made.text));
    if (!back) give_up("page_from_cache_json_bytes", to_string(back.error()));
    if (!(*back == made.page)) give_up("page_from_cache_json_bytes", "the page read back differs");
    made.tree = nlohmann::json::parse(made.text);
    std::printf("page of %zu paragraphs: %zu bytes of JSON text\n", bench::kOutlines * bench::kPerOutline,
                made.text.size());
    return made;
  }();
  return f;
}

void count_text(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fixture().text.size()));
}

void Write(benchmark::State& state) {
  const Page& page = fixture().page;
  for (auto _ : state) {
    auto text = notebook::page_to_cache_json(page);
    if (!text) give_up("page_to_cache_json", text.error().message);
    benchmark::DoNotOptimize(text->data());
  }
  count_text(state);
}
BENCHMARK(Write)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void Dump(benchmark::State& state) {
  const nlohmann::json& tree = fixture().tree;
  for (auto _ : state) {
    std::string text = tree.dump();
    benchmark::DoNotOptimize(text.data());
  }
  count_text(state);
}
BENCHMARK(Dump)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void ReadText(benchmark::State& state) {
  const std::string& text = fixture().text;
  for (auto _ : state) {
    auto page = notebook::page_from_cache_json_text(text);
    if (!page) give_up("page_from_cache_json_text", page.error().message);
    benchmark::DoNotOptimize(page->objects.size());
  }
  count_text(state);
}
BENCHMARK(ReadText)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void ReadBytes(benchmark::State& state) {
  const std::string& text = fixture().text;
  for (auto _ : state) {
    auto page = notebook::page_from_cache_json_bytes(bytes_of(text));
    if (!page) give_up("page_from_cache_json_bytes", page.error().message);
    benchmark::DoNotOptimize(page->objects.size());
  }
  count_text(state);
}
BENCHMARK(ReadBytes)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void Parse(benchmark::State& state) {
  const std::string& text = fixture().text;
  for (auto _ : state) {
    nlohmann::json tree = nlohmann::json::parse(text);
    benchmark::DoNotOptimize(tree.size());
  }
  count_text(state);
}
BENCHMARK(Parse)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  fixture();
  return onestore::bench::run_with_ratios(argc, argv,
                                          {{"Write", "Dump"}, {"ReadText", "Parse"}, {"ReadBytes", "Parse"}});
}
