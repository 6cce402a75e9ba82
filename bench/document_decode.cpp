// Decoding rate of whole documents: decode_document over a section of 2,048 pages made by the section
// fixture (page series, page spaces with manifests and metadata, titles, outlines of styled paragraphs with
// links, lists and note tags, tables, pictures and attachments with their file data, ink, and every tenth
// page edited twice along a dependency chain). The image is built, parsed and its revisions read once per
// process, before any benchmark runs.
//
// DocumentDecode times decode_document alone; DocumentReadAndDecode adds parse_store and read_revisions,
// the whole path from bytes. Both report decoded objects per second ("objects") and image bytes per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "onestore/document/document.hpp"
#include "onestore/read/tests/section_fixture.hpp"

namespace {

using namespace onestore;

constexpr std::size_t kPages = 2048;

struct Section {
  std::vector<std::uint8_t> image;
  RevisionStore store;
  Revisions revisions;
  std::size_t objects = 0;  // decoded by one decode_document
};

[[noreturn]] void give_up(const char* what, const Error& error) {
  std::fprintf(stderr, "document_decode: %s: %s\n", what, to_string(error).c_str());
  std::exit(1);
}

const Section& section() {
  static const Section* built = [] {
    auto* s = new Section;
    s->image = testing::build_section(testing::varied_section_spec(kPages)).image;
    auto store = parse_store(s->image);
    if (!store) give_up("parse_store", store.error());
    s->store = std::move(*store);
    auto revisions = read_revisions(s->store);
    if (!revisions) give_up("read_revisions", revisions.error());
    s->revisions = std::move(*revisions);
    auto document = decode_document(s->revisions);
    if (!document) give_up("decode_document", document.error());
    for (const auto& [id, space] : document->spaces) {
      for (const auto& [rid, revision] : space.revisions) s->objects += revision.objects.size();
    }
    std::printf("section: %zu pages, %zu bytes, %zu objects decoded per document\n", kPages, s->image.size(),
                s->objects);
    return s;
  }();
  return *built;
}

void report(benchmark::State& state, const Section& s) {
  state.counters["objects"] =
      benchmark::Counter(static_cast<double>(s.objects), benchmark::Counter::kIsIterationInvariantRate);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.image.size()));
}

void DocumentDecode(benchmark::State& state) {
  const Section& s = section();
  for (auto _ : state) {
    auto document = decode_document(s.revisions);
    if (!document) give_up("decode_document", document.error());
    benchmark::DoNotOptimize(document->spaces.size());
  }
  report(state, s);
}
BENCHMARK(DocumentDecode)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void DocumentReadAndDecode(benchmark::State& state) {
  const Section& s = section();
  for (auto _ : state) {
    auto store = parse_store(s.image);
    if (!store) give_up("parse_store", store.error());
    auto revisions = read_revisions(*store);
    if (!revisions) give_up("read_revisions", revisions.error());
    auto document = decode_document(*revisions);
    if (!document) give_up("decode_document", document.error());
    benchmark::DoNotOptimize(document->spaces.size());
  }
  report(state, s);
}
BENCHMARK(DocumentReadAndDecode)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  section();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
