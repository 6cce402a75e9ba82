// Decoding rate of whole documents: decode_document over a section of 2,048 pages made by the section
// fixture (page series, page spaces with manifests and metadata, titles, outlines of styled paragraphs with
// links, lists and note tags, tables, pictures and attachments with their file data, ink, and every tenth
// page edited twice along a dependency chain). The image is built, parsed and its revisions read once per
// process, before any benchmark runs.
//
// PropertySetParse is the baseline: parse_property_set alone over the property set of every object that
// decode_document decodes, revision by revision, as it meets them (the revisions are loaded beforehand).
// DocumentDecode times decode_document, which parses each of those sets once and does everything else
// besides; DocumentReadAndDecode adds parse_store and read_revisions, the whole path from bytes. Each
// reports objects per second ("objects") and image bytes per second; the ratio of DocumentDecode's time to
// the baseline's is printed after the runs.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "onestore/document/document.hpp"
#include "onestore/read/tests/section_fixture.hpp"
#include "bench/time_reporter.hpp"

namespace {

using namespace onestore;

constexpr std::size_t kPages = 2048;

struct Section {
  std::vector<std::uint8_t> image;
  RevisionStore store;
  Revisions revisions;
  std::size_t objects = 0;  // decoded by one decode_document
  // The property sets of the decoded objects that carry one, views into `image`.
  std::vector<ByteView> property_sets;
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
    for (const auto& [space_id, space] : document->spaces) {
      for (const auto& [revision_id, revision] : space.revisions) {
        s->objects += revision.objects.size();
        auto loaded = load_revision(s->revisions, space_id, revision_id);
        if (!loaded) give_up("load_revision", loaded.error());
        for (const auto& [id, object] : revision.objects) {
          const StoredObject& stored = loaded->objects.at(id);
          if (const auto* plain = std::get_if<object_data::Plain>(&stored.data)) {
            s->property_sets.push_back(plain->bytes);
          }
        }
      }
    }
    std::printf("section: %zu pages, %zu bytes, %zu objects decoded per document, %zu of them property sets\n",
                kPages, s->image.size(), s->objects, s->property_sets.size());
    return s;
  }();
  return *built;
}

void report(benchmark::State& state, const Section& s, std::size_t objects) {
  state.counters["objects"] =
      benchmark::Counter(static_cast<double>(objects), benchmark::Counter::kIsIterationInvariantRate);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.image.size()));
}

void PropertySetParse(benchmark::State& state) {
  const Section& s = section();
  for (auto _ : state) {
    for (const ByteView bytes : s.property_sets) {
      auto parsed = parse_property_set(bytes);
      if (!parsed) give_up("parse_property_set", parsed.error());
      benchmark::DoNotOptimize(parsed->sets.size());
    }
  }
  report(state, s, s.property_sets.size());
}
BENCHMARK(PropertySetParse)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void DocumentDecode(benchmark::State& state) {
  const Section& s = section();
  for (auto _ : state) {
    auto document = decode_document(s.revisions);
    if (!document) give_up("decode_document", document.error());
    benchmark::DoNotOptimize(document->spaces.size());
  }
  report(state, s, s.objects);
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
  report(state, s, s.objects);
}
BENCHMARK(DocumentReadAndDecode)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  section();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  quillmere_bench::TimeReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  reporter.print_ratio("DocumentDecode", "PropertySetParse");
  return 0;
}
