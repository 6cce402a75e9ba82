// The edit journal: a queue of 10,000 edits written to their JSON texts and read back by the text reader
// and the byte reader, beside nlohmann-json dumping and parsing the same texts in the same run.
//
// The queue: each edit holds zero to three operations drawn in turn from one of every page and section
// operation (pages with every object, tables, ink inside), as the journal tests' generated queue. It is
// built and proved to round-trip once, before any benchmark runs.
//
// Write writes every edit of the queue; its baseline Dump dumps the same texts' parsed trees. ReadText and
// ReadBytes read every text back; their baseline Parse parses the texts into trees. All report MB/s of
// text; the time ratios Write / Dump, ReadText / Parse and ReadBytes / Parse are printed after the runs
// (aim: at most 1 each, the journal at least as fast as the general library).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/time_reporter.hpp"
#include "notebook/json/edit.hpp"
#include "notebook/json/tests/edit_support.hpp"

namespace {

using namespace onestore;

[[noreturn]] void give_up(const char* what, const std::string& message) {
  std::fprintf(stderr, "edit_journal: %s: %s\n", what, message.c_str());
  std::exit(1);
}

std::span<const std::uint8_t> bytes_of(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

struct Fixture {
  std::vector<Edit> edits;
  std::vector<std::string> texts;
  std::vector<nlohmann::json> trees;
  std::size_t bytes = 0;
};

const Fixture& fixture() {
  static const Fixture f = [] {
    Fixture made;
    const std::vector<PageOp> page_ops = notebook::testing::every_page_op();
    const std::vector<SectionOp> section_ops = notebook::testing::every_section_op();
    std::size_t next_page = 0, next_section = 0;
    for (std::uint64_t n = 0; n < 10'000; ++n) {
      Edit edit;
      edit.at = 133'000'000'000'000'000ull + n * 7919;
      for (std::size_t k = 0; k < n % 4; ++k) {
        if ((n + k) % 5 == 4) {
          edit.ops.push_back(op::Section{section_ops[next_section++ % section_ops.size()]});
        } else {
          edit.ops.push_back(op::Page{notebook::testing::page_id(static_cast<std::uint32_t>(800 + n % 13)),
                                      page_ops[next_page++ % page_ops.size()]});
        }
      }
      auto text = notebook::edit_to_json(edit);
      if (!text) give_up("edit_to_json", text.error().message);
      auto back = notebook::edit_from_json_bytes(bytes_of(*text));
      if (!back || !(*back == edit)) give_up("edit_from_json_bytes", "the edit read back differs");
      made.bytes += text->size();
      made.trees.push_back(nlohmann::json::parse(*text));
      made.texts.push_back(std::move(*text));
      made.edits.push_back(std::move(edit));
    }
    std::printf("queue of %zu edits: %zu bytes of JSON text\n", made.edits.size(), made.bytes);
    return made;
  }();
  return f;
}

void count_text(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fixture().bytes));
}

void Write(benchmark::State& state) {
  for (auto _ : state) {
    for (const Edit& edit : fixture().edits) {
      auto text = notebook::edit_to_json(edit);
      if (!text) give_up("edit_to_json", text.error().message);
      benchmark::DoNotOptimize(text->data());
    }
  }
  count_text(state);
}
BENCHMARK(Write)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void Dump(benchmark::State& state) {
  for (auto _ : state) {
    for (const nlohmann::json& tree : fixture().trees) {
      std::string text = tree.dump();
      benchmark::DoNotOptimize(text.data());
    }
  }
  count_text(state);
}
BENCHMARK(Dump)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void ReadText(benchmark::State& state) {
  for (auto _ : state) {
    for (const std::string& text : fixture().texts) {
      auto edit = notebook::edit_from_json_text(text);
      if (!edit) give_up("edit_from_json_text", edit.error().message);
      benchmark::DoNotOptimize(edit->ops.size());
    }
  }
  count_text(state);
}
BENCHMARK(ReadText)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void ReadBytes(benchmark::State& state) {
  for (auto _ : state) {
    for (const std::string& text : fixture().texts) {
      auto edit = notebook::edit_from_json_bytes(bytes_of(text));
      if (!edit) give_up("edit_from_json_bytes", edit.error().message);
      benchmark::DoNotOptimize(edit->ops.size());
    }
  }
  count_text(state);
}
BENCHMARK(ReadBytes)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void Parse(benchmark::State& state) {
  for (auto _ : state) {
    for (const std::string& text : fixture().texts) {
      nlohmann::json tree = nlohmann::json::parse(text);
      benchmark::DoNotOptimize(tree.size());
    }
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
