// Reading throughput of the store layer, measured against zlib's crc32 over the same bytes.
//
// Two synthetic section images of at least 64 MiB each are built per process, before any benchmark
// runs, with the same content: hundreds of object spaces, each holding a page tree (a page, its
// outlines, their paragraphs) that a first revision declares and later revisions change along a
// dependency chain. Each later revision redeclares the page, one outline, two of that outline's
// paragraphs, and adds one paragraph, so the reference counts stay those of the tree. The first image is
// assembled in one piece by the test image builder. The second is made by the store writer: a new
// section image, then one commit per revision through the commit driver (a new object space per first
// revision, whole objects after that), so its revisions lie in object groups and the transactions
// interleave the spaces, as a section edited over time has them.
//
// StoreRead and StoreReadWriterMade parse an image, read its revisions and load every revision of every
// object space (each load replays its whole chain); Crc32 and Crc32WriterMade checksum the images.
// Reading copies no object data, so it should run at least half as fast as the checksum; the ratio of
// each pair of rates is printed after the runs.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <random>
#include <string>
#include <vector>

#include "onestore/write/create.hpp"
#include "onestore/support/error.hpp"
#include "onestore/support/identity.hpp"
#include "onestore/read/graph.hpp"
#include "onestore/read/objects.hpp"
#include "onestore/read/revisions.hpp"
#include "onestore/read/store.hpp"
#include "onestore/section/tests/commit_driver.hpp"
#include "onestore/read/tests/image_builder.hpp"

namespace {

using namespace onestore;
using onestore::testing::PropertySetSpec;
using onestore::testing::PropertySpec;

constexpr std::size_t kMinImageBytes = std::size_t{64} << 20;
constexpr std::uint32_t kSpaces = 256;
constexpr std::uint32_t kRevisionsPerSpace = 4;
constexpr std::uint32_t kOutlinesPerPage = 8;
constexpr std::uint32_t kParagraphsPerOutline = 17;
constexpr std::uint32_t kObjectsPerGuid = 200;  // identities share a GUID and count n from 1, as stores do

constexpr std::uint32_t kJcidPage = 0x0006000B;
constexpr std::uint32_t kJcidOutline = 0x0006000C;
constexpr std::uint32_t kJcidParagraph = 0x0006000E;

// The tree's links and time stamps use the document's own property ids; the rest are private ones the
// document model does not read.
constexpr std::uint32_t kChildren = 0x24001C20;
constexpr std::uint32_t kCreated = 0x14001D09;
constexpr std::uint32_t kModified = 0x14001D7A;
constexpr std::uint32_t kStamp = 0x18001D77;
std::uint32_t private_pid(std::uint32_t n, std::uint32_t type) { return testing::pid(0x3A00 + n, type); }

// Distinct for distinct (space, part), never zero, spread over all 16 bytes.
Guid bench_guid(std::uint32_t space, std::uint32_t part) {
  return testing::seeded_guid((std::uint64_t{space} << 32) | part);
}

ExGuid object_id(std::uint32_t space, std::uint32_t index) {
  return ExGuid{bench_guid(space, index / kObjectsPerGuid), index % kObjectsPerGuid + 1};
}

class Content {
 public:
  // UTF-16LE text of lower-case words, `units` code units long.
  std::vector<std::uint8_t> text(std::size_t units) {
    std::vector<std::uint8_t> out;
    out.reserve(units * 2);
    std::uniform_int_distribution<int> letter(0, 25), word(2, 9);
    int left = word(rng_);
    for (std::size_t i = 0; i < units; ++i) {
      const char c = left-- == 0 ? ' ' : static_cast<char>('a' + letter(rng_));
      if (c == ' ') left = word(rng_);
      out.push_back(static_cast<std::uint8_t>(c));
      out.push_back(0);
    }
    return out;
  }
  std::uint32_t between(std::uint32_t lo, std::uint32_t hi) {
    return std::uniform_int_distribution<std::uint32_t>(lo, hi)(rng_);
  }

 private:
  std::mt19937_64 rng_{0x5157'1ED0'0C0F'FEE5ull};
};

PropertySetSpec paragraph(Content& c, std::uint32_t version) {
  PropertySetSpec p;
  p.properties.push_back(PropertySpec::u32(kCreated, 0x5F000000 + version));
  p.properties.push_back(PropertySpec::u32(kModified, 0x5F100000 + version));
  p.properties.push_back(PropertySpec::u64(kStamp, 0x01D9000000000000ull + version));
  const std::uint32_t units = c.between(150, 1500);
  p.properties.push_back(PropertySpec::blob(private_pid(1, 0x7), c.text(units)));
  std::vector<PropertySetSpec> runs;
  const std::uint32_t count = c.between(2, 6);
  for (std::uint32_t i = 0; i < count; ++i) {
    PropertySetSpec run;
    run.properties.push_back(PropertySpec::u32(private_pid(2, 0x5), units * i / count));
    run.properties.push_back(PropertySpec::u32(private_pid(3, 0x5), units * (i + 1) / count));
    run.properties.push_back(PropertySpec::u32(private_pid(4, 0x5), c.between(0, 0xFFFFFF)));
    run.properties.push_back(PropertySpec::boolean(private_pid(5, 0x2), i % 2 == 1));
    runs.push_back(std::move(run));
  }
  p.properties.push_back(PropertySpec::array(private_pid(6, 0x10), std::move(runs)));
  PropertySetSpec font;
  font.properties.push_back(PropertySpec::blob(private_pid(7, 0x7), c.text(7)));
  font.properties.push_back(PropertySpec::u16(private_pid(8, 0x4), 22));
  p.properties.push_back(PropertySpec::set(private_pid(9, 0x11), std::move(font)));
  p.properties.push_back(PropertySpec::u8(private_pid(10, 0x3), 1));
  return p;
}

PropertySetSpec outline(Content& c, const std::vector<ExGuid>& children, std::uint32_t version) {
  PropertySetSpec p;
  p.properties.push_back(PropertySpec::u32(kCreated, 0x5F000000));
  p.properties.push_back(PropertySpec::u32(kModified, 0x5F100000 + version));
  PropertySetSpec layout;
  for (std::uint32_t i = 0; i < 4; ++i) layout.properties.push_back(PropertySpec::u32(private_pid(20 + i, 0x5), c.between(0, 4000)));
  p.properties.push_back(PropertySpec::set(private_pid(24, 0x11), std::move(layout)));
  p.properties.push_back(PropertySpec::objects(kChildren, children));
  p.properties.push_back(PropertySpec::blob(private_pid(25, 0x7), c.text(32)));
  p.properties.push_back(PropertySpec::boolean(private_pid(26, 0x2), true));
  return p;
}

PropertySetSpec page(Content& c, const std::vector<ExGuid>& children, std::uint32_t version) {
  PropertySetSpec p;
  p.properties.push_back(PropertySpec::u32(kCreated, 0x5F000000));
  p.properties.push_back(PropertySpec::u32(kModified, 0x5F100000 + version));
  p.properties.push_back(PropertySpec::u64(kStamp, 0x01D9000000000000ull + version));
  p.properties.push_back(PropertySpec::blob(private_pid(30, 0x7), c.text(c.between(20, 100))));
  std::vector<PropertySetSpec> margins;
  for (std::uint32_t i = 0; i < 3; ++i) {
    PropertySetSpec m;
    m.properties.push_back(PropertySpec::u32(private_pid(31, 0x5), c.between(0, 2000)));
    m.properties.push_back(PropertySpec::u32(private_pid(32, 0x5), c.between(0, 2000)));
    m.properties.push_back(PropertySpec::blob(private_pid(33, 0x7), c.text(16)));
    margins.push_back(std::move(m));
  }
  p.properties.push_back(PropertySpec::array(private_pid(34, 0x10), std::move(margins)));
  p.properties.push_back(PropertySpec::objects(kChildren, children));
  return p;
}

testing::ObjectSpec object(ExGuid id, std::uint32_t jcid, PropertySetSpec properties) {
  testing::ObjectSpec o;
  o.id = id;
  o.jcid = jcid;
  o.properties = std::move(properties);
  return o;
}

testing::SpaceSpec page_space(Content& c, std::uint32_t s) {
  testing::SpaceSpec space;
  space.gosid = ExGuid{bench_guid(s, 0xFFFFFFFF), 1};
  std::uint32_t next = 0;
  const ExGuid page_id = object_id(s, next++);
  std::vector<ExGuid> outlines;
  std::vector<std::vector<ExGuid>> paragraphs(kOutlinesPerPage);
  for (std::uint32_t o = 0; o < kOutlinesPerPage; ++o) outlines.push_back(object_id(s, next++));
  for (auto& list : paragraphs) {
    for (std::uint32_t i = 0; i < kParagraphsPerOutline; ++i) list.push_back(object_id(s, next++));
  }

  testing::RevisionSpec first;
  first.rid = ExGuid{bench_guid(s, 0xFFFF0000), 1};
  first.objects.push_back(object(page_id, kJcidPage, page(c, outlines, 1)));
  for (std::uint32_t o = 0; o < kOutlinesPerPage; ++o) {
    first.objects.push_back(object(outlines[o], kJcidOutline, outline(c, paragraphs[o], 1)));
  }
  for (std::uint32_t o = 0; o < kOutlinesPerPage; ++o) {
    for (const ExGuid& id : paragraphs[o]) {
      first.objects.push_back(object(id, kJcidParagraph, paragraph(c, 1)));
    }
  }
  first.objects.back().read_only = true;  // the last outline's last paragraph, never redeclared
  space.revisions.push_back(std::move(first));

  for (std::uint32_t k = 2; k <= kRevisionsPerSpace; ++k) {
    testing::RevisionSpec later;
    later.rid = ExGuid{bench_guid(s, 0xFFFF0000), k};
    later.dependency = space.revisions.back().rid;
    const std::uint32_t o = (k - 2) % (kOutlinesPerPage - 1);
    std::vector<ExGuid>& list = paragraphs[o];
    const ExGuid added = object_id(s, next++);
    list.push_back(added);
    later.objects.push_back(object(page_id, kJcidPage, page(c, outlines, k)));
    later.objects.push_back(object(outlines[o], kJcidOutline, outline(c, list, k)));
    for (std::size_t i : {std::size_t{0}, list.size() / 2}) {
      later.objects.push_back(object(list[i], kJcidParagraph, paragraph(c, k)));
    }
    later.objects.push_back(object(added, kJcidParagraph, paragraph(c, k)));
    space.revisions.push_back(std::move(later));
  }
  return space;
}

struct BenchImage {
  std::vector<std::uint8_t> bytes;
  std::size_t spaces = 0;
  std::size_t revisions = 0;
  std::size_t declarations = 0;  // objects given to the builder or the commits
  std::size_t transactions = 0;
};

[[noreturn]] void give_up(const char* what, const Error& error) {
  std::fprintf(stderr, "store_read: %s: %s\n", what, to_string(error).c_str());
  std::exit(1);
}

BenchImage make_image() {
  Content content;
  testing::StoreSpec spec;
  BenchImage image;
  for (std::uint32_t s = 0; s < kSpaces; ++s) {
    spec.spaces.push_back(page_space(content, s));
    for (const auto& r : spec.spaces.back().revisions) {
      ++image.revisions;
      image.declarations += r.objects.size();
    }
  }
  image.bytes = testing::build_store(spec);
  image.spaces = kSpaces;
  image.transactions = 1;
  return image;
}

// The same spaces, revision by revision, through the writer. Every object of a space is named through
// the space's one GUID (fewer than kObjectsPerGuid objects each), so one table serves all its objects.
BenchImage make_writer_image() {
  auto created = create_section_image("Store read benchmark.one", std::nullopt);
  if (!created) give_up("create_section_image", created.error());
  auto driver = testing::CommitDriver::open(std::move(*created));
  if (!driver) give_up("open the new section", driver.error());
  testing::CommitDriver& writer = **driver;

  Content content;
  std::vector<testing::SpaceSpec> spaces;
  std::vector<SharedGlobalIdTable> tables;
  spaces.reserve(kSpaces);
  for (std::uint32_t s = 0; s < kSpaces; ++s) {
    spaces.push_back(page_space(content, s));
    tables.push_back(std::make_shared<const GlobalIdTable>(std::vector<GlobalIdTable::Entry>{{0, bench_guid(s, 0)}}));
  }
  BenchImage image;
  image.spaces = kSpaces + 1;  // and the section's own
  image.transactions = 1;
  for (std::uint32_t k = 0; k < kRevisionsPerSpace; ++k) {
    for (std::uint32_t s = 0; s < kSpaces; ++s) {
      const testing::RevisionSpec& revision = spaces[s].revisions[k];
      const testing::CompactIdMap ids{{bench_guid(s, 0), 0}};
      testing::SpaceChange change;
      change.space = spaces[s].gosid;
      if (k == 0) change.roots = std::map<std::uint32_t, ExGuid>{{1, revision.objects.front().id}};
      for (const testing::ObjectSpec& o : revision.objects) {
        change.objects.emplace(o.id, EditableObject{testing::encode_property_set(o.properties, ids), tables[s], o.jcid});
      }
      auto committed = writer.commit(std::span<const testing::SpaceChange>(&change, 1));
      if (!committed) give_up("commit", committed.error());
      if (!committed->committed) give_up("commit", Error{0, "a revision was dropped as unchanged"});
      ++image.revisions;
      ++image.transactions;
      image.declarations += revision.objects.size();
    }
  }
  image.bytes.assign(writer.image().begin(), writer.image().end());
  return image;
}

const BenchImage& bench_image() {
  static const BenchImage image = make_image();
  return image;
}

const BenchImage& writer_image() {
  static const BenchImage image = make_writer_image();
  return image;
}

// The benchmarked path; the loaded object count keeps the work observable.
Result<std::size_t> read_everything(ByteView image) {
  auto store = parse_store(image);
  if (!store) return std::unexpected(store.error());
  auto revisions = read_revisions(*store);
  if (!revisions) return std::unexpected(revisions.error());
  std::size_t objects = 0;
  for (const auto& [space_id, space] : revisions->object_spaces) {
    for (const auto& [revision_id, manifest] : space.revisions) {
      auto loaded = load_revision(*revisions, space_id, revision_id);
      if (!loaded) return std::unexpected(loaded.error());
      objects += loaded->objects.size();
    }
  }
  return objects;
}

// Outside the timing: the image must be a sound store, or the figures mean nothing.
Result<void> check_image(ByteView image) {
  auto store = parse_store(image);
  if (!store) return std::unexpected(store.error());
  if (!store->crc_mismatches.empty()) return fail("benchmark image has a transaction log checksum mismatch", 0);
  auto revisions = read_revisions(*store);
  if (!revisions) return std::unexpected(revisions.error());
  if (auto checked = resolve_object_spaces(*revisions); !checked) return checked;
  auto read = read_everything(image);
  if (!read) return std::unexpected(read.error());
  return {};
}

void read_image(benchmark::State& state, const std::vector<std::uint8_t>& bytes) {
  for (auto _ : state) {
    auto objects = read_everything(bytes);
    if (!objects) {
      state.SkipWithError(to_string(objects.error()).c_str());
      break;
    }
    benchmark::DoNotOptimize(*objects);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes.size()));
}

void checksum_image(benchmark::State& state, const std::vector<std::uint8_t>& bytes) {
  for (auto _ : state) {
    uLong crc = crc32_z(0L, Z_NULL, 0);
    crc = crc32_z(crc, bytes.data(), bytes.size());
    benchmark::DoNotOptimize(crc);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes.size()));
}

void StoreRead(benchmark::State& state) { read_image(state, bench_image().bytes); }
BENCHMARK(StoreRead)->Unit(benchmark::kMillisecond);

void Crc32(benchmark::State& state) { checksum_image(state, bench_image().bytes); }
BENCHMARK(Crc32)->Unit(benchmark::kMillisecond);

void StoreReadWriterMade(benchmark::State& state) { read_image(state, writer_image().bytes); }
BENCHMARK(StoreReadWriterMade)->Unit(benchmark::kMillisecond);

void Crc32WriterMade(benchmark::State& state) { checksum_image(state, writer_image().bytes); }
BENCHMARK(Crc32WriterMade)->Unit(benchmark::kMillisecond);

// Shows the runs as usual and keeps each benchmark's byte rates for the ratio; with repetitions their
// median counts.
class RateReporter : public benchmark::ConsoleReporter {
 public:
  RateReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_ColorTabular : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      auto rate = run.counters.find("bytes_per_second");
      if (rate == run.counters.end()) continue;
      if (run.run_type == Run::RT_Iteration) {
        rates_[run.run_name.function_name].push_back(rate->second.value);
      } else if (run.aggregate_name == "median") {
        medians_[run.run_name.function_name] = rate->second.value;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  std::optional<double> median_rate(const std::string& name) {
    if (auto median = medians_.find(name); median != medians_.end()) return median->second;
    auto found = rates_.find(name);
    if (found == rates_.end() || found->second.empty()) return std::nullopt;
    std::vector<double>& rates = found->second;
    std::sort(rates.begin(), rates.end());
    const std::size_t half = rates.size() / 2;
    return rates.size() % 2 ? rates[half] : (rates[half - 1] + rates[half]) / 2;
  }

 private:
  std::map<std::string, std::vector<double>> rates_;
  std::map<std::string, double> medians_;  // when only aggregates are reported
};

// The image must be a sound store of at least 64 MiB, or the figures mean nothing.
bool describe_and_check(const char* what, const BenchImage& image) {
  std::printf("%s image: %zu bytes (%.1f MiB), %zu object spaces, %zu revisions, %zu object declarations, %zu "
              "transactions\n",
              what, image.bytes.size(), static_cast<double>(image.bytes.size()) / (1 << 20), image.spaces,
              image.revisions, image.declarations, image.transactions);
  if (image.bytes.size() < kMinImageBytes) {
    std::fprintf(stderr, "%s benchmark image is smaller than 64 MiB\n", what);
    return false;
  }
  if (auto checked = check_image(image.bytes); !checked) {
    std::fprintf(stderr, "Error: %s\n", to_string(checked.error()).c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  if (!describe_and_check("builder-made", bench_image()) || !describe_and_check("writer-made", writer_image())) {
    return 1;
  }

  RateReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  const auto ratio = [&](const char* read_name, const char* crc_name, const char* label) {
    const auto read = reporter.median_rate(read_name);
    const auto crc = reporter.median_rate(crc_name);
    if (read && crc && *crc > 0) std::printf("ratio (%s store read / crc32): %.2f\n", label, *read / *crc);
  };
  ratio("StoreRead", "Crc32", "builder-made");
  ratio("StoreReadWriterMade", "Crc32WriterMade", "writer-made");
  return 0;
}
