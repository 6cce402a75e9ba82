// The page model's JSON form: a 2,000-paragraph page to JSON text and back.
//
// The page: 20 outlines of 100 paragraphs (every fifth nested under the one before it), each paragraph a
// text of two spans, the first bold, with a paragraph style and a list; three definitions. It is built in
// memory once, before any benchmark runs.
//
// ToText converts the page to its value tree and dumps the tree as JSON text; its baseline Dump dumps the
// same tree alone. FromText parses the text and reads the page from the tree; its baseline Parse parses
// the text alone. All four report MB/s of text. The ratios ToText / Dump and FromText / Parse are printed
// after the runs (aim: at most 2 each, the conversion adds little to the text work). ToTree converts the
// page to its tree and frees the tree, which is what ToText adds to Dump.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/time_reporter.hpp"
#include "onestore/page/json/page.hpp"
#include "onestore/page/text/text.hpp"

namespace {

using namespace onestore;

constexpr std::size_t kOutlines = 20;
constexpr std::size_t kPerOutline = 100;

[[noreturn]] void give_up(const char* what, const std::string& message) {
  std::fprintf(stderr, "page_json: %s: %s\n", what, message.c_str());
  std::exit(1);
}

ExGuid identity(std::uint32_t n) { return ExGuid{guid_constant("{6B1A3E0C-52D4-4F1B-9A77-0C3D2E5F8B91}"), n}; }

Page long_page() {
  const ExGuid style = identity(1), list = identity(2), tag = identity(3);
  std::uint32_t next = 10;
  Page page;
  page.title = "Long page";
  page.created = 133'000'000'000'000'000ull;
  Format bold;
  bold.bold = true;
  bold.font = "Calibri";
  bold.font_size = 11.0f;
  Format plain;
  plain.font = "Calibri";
  plain.font_size = 11.0f;
  for (std::size_t o = 0; o < kOutlines; ++o) {
    Outline outline;
    outline.id = identity(next++);
    outline.layout.x = 36.0f;
    outline.layout.y = 86.4f + static_cast<float>(o) * 400.0f;
    outline.layout.max_width = 624.0f;
    outline.indents = {0.0f, 18.0f};
    ExGuid previous;
    for (std::size_t p = 0; p < kPerOutline; ++p) {
      PageParagraph paragraph;
      paragraph.id = identity(next++);
      paragraph.level = 1;
      if (p % 5 == 4) {
        paragraph.parent = previous;
        paragraph.level = 2;
      }
      paragraph.style = style;
      paragraph.lists = {list};
      paragraph.format.space_after = 6.0f;
      const std::string first = "Paragraph " + std::to_string(o * kPerOutline + p) + " ";
      TextObject text;
      text.id = identity(next++);
      text.text.text = first + "with some words of text in it.";
      text.text.spans = {Span{first.size(), bold}, Span{text.text.text.size(), plain}};
      paragraph.content = std::move(text);
      previous = paragraph.id;
      outline.paragraphs.push_back(std::move(paragraph));
    }
    page.objects.push_back(std::move(outline));
  }
  kind::Style heading;
  heading.name = "p";
  kind::List bullets;
  bullets.format = "\u2022";
  page.definitions = {{style, Definition{heading, plain}}, {list, Definition{bullets, {}}},
                      {tag, Definition{kind::TagDefinition{}, {}}}};
  return page;
}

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
    auto tree = page_to_value(page);
    if (!tree) give_up("page_to_value", tree.error().message);
    std::string text = tree->dump();
    benchmark::DoNotOptimize(text.data());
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
