// What importing a package costs in memory: the rise of the process's high-water mark (VmHWM) while a
// package is opened and unpacked, by each road of the import. The whole-package road (open_package, then
// unpack_package of the reader) streams each file to disk: a package holding one section of 256 MiB
// (kPackageFileLimit, the largest accepted; a real section our writer makes around one attachment)
// should rise by about what a notebook whose section is a page of text does, run beside it. The
// entry-by-entry road (read_package, then unpack_package of the entries) holds every file whole: it
// rises by the declared sizes, and no more. On both roads a cabinet of some 900 KB naming a section of
// 512 MiB of zeros is refused from its entry, rising by about what the page of text does.
//
// Each run is a fresh image of this binary (notebook/package/tests/fresh_image.hpp), which reads the
// package from the scratch folder, unpacks it and reports its own rise: the packages are built here, and
// this process's own history would otherwise be the mark. The counters are the largest rise over the runs,
// in MiB, and the bytes the package declares; the ratios of the rises to the page of text's on the same
// road are printed after the runs.
#include <benchmark/benchmark.h>
#include <sys/wait.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bench/scratch_folder.hpp"
#include "notebook/package/export.hpp"
#include "notebook/package/package.hpp"
#include "notebook/package/tests/cabinet_builder.hpp"
#include "notebook/package/tests/fresh_image.hpp"
#include "onestore/read/header.hpp"
#include "onestore/read/tests/section_fixture.hpp"
#include "onestore/write/create.hpp"

namespace {

using bench_support::give_up;
using Bytes = std::vector<std::uint8_t>;

// "<report fd> <package file> <destination> <whole|entries>"
constexpr const char* kChild = "QUILLMERE_BENCH_UNPACK";

Bytes read_whole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The child: "<rise in KiB> <declared bytes> <ok|refused> <what was said>".
[[noreturn]] void unpack_and_report(int report, const std::string& package, const std::string& destination,
                                    const std::string& road) {
  const long start = notebook::testing::high_water_kib();
  std::string text;
  {
    const Bytes image = read_whole(package);
    std::uint64_t declared = 0;
    notebook::NotebookResult<void> unpacked;
    if (road == "entries") {
      auto entries = notebook::read_package(image, notebook::kPackageLimit);
      if (entries) {
        for (const auto& entry : *entries) declared += entry.data.size();
      }
      unpacked = entries ? notebook::unpack_package(std::move(*entries), destination)
                         : notebook::NotebookResult<void>(std::unexpected(entries.error()));
    } else {
      auto reader = notebook::open_package(image, notebook::kPackageLimit);
      if (reader) {
        for (const auto& file : reader->files()) declared += file.size;
      }
      unpacked = reader ? notebook::unpack_package(*reader, destination)
                        : notebook::NotebookResult<void>(std::unexpected(reader.error()));
    }
    text = std::to_string(notebook::testing::high_water_kib() - start) + " " + std::to_string(declared) +
           (unpacked ? " ok" : " refused " + notebook::to_string(unpacked.error()));
  }
  (void)!::write(report, text.data(), text.size());
  ::_exit(0);
}

// One import in a fresh image of this binary: its rise in KiB and the bytes it declared (on the
// entry-by-entry road, 0 for a package refused before its entries are read). `refused` says whether the
// package is to be refused.
std::pair<long, double> import_in_child(const std::string& package, const std::string& destination,
                                        const std::string& road, bool refused) {
  const notebook::testing::FreshImageRun run =
      notebook::testing::run_fresh_image(kChild, package + " " + destination + " " + road, {});
  if (!WIFEXITED(run.status) || WEXITSTATUS(run.status) != 0) give_up("child", run.report);
  long rise = 0;
  double declared = 0;
  char outcome[16] = {};
  if (std::sscanf(run.report.c_str(), "%ld %lf %15s", &rise, &declared, outcome) != 3 ||
      std::string(outcome) != (refused ? "refused" : "ok")) {
    give_up("unpack", run.report);
  }
  std::filesystem::remove_all(destination);
  return {rise, declared};
}

std::string scratch_package(const std::string& name, const Bytes& image) {
  const std::string path = bench_support::scratch_folder().file(name + ".onepkg");
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(image.data()),
                                              static_cast<std::streamsize>(image.size()));
  return path;
}

// A notebook of one section holding one page, with an attachment of `attached` bytes when not zero.
std::string package_file(const std::string& name, std::size_t attached) {
  onestore::testing::SectionSpec spec;
  onestore::testing::PageSpec page;
  page.title = name;
  onestore::testing::ParagraphSpec paragraph;
  paragraph.runs = {{"A page of " + name, {}, std::nullopt}};
  if (attached > 0) {
    paragraph.attachment = onestore::testing::AttachmentSpec{"take", "wav", Bytes(attached, 0), "take.wav"};
  }
  page.outlines = {onestore::testing::OutlineSpec{1.0f, 2.0f, 12.0f, {paragraph}}};
  spec.pages.push_back(page);
  Bytes section = onestore::testing::build_section(spec).image;
  auto header = onestore::parse_store_header(section);
  if (!header) give_up("parse_store_header", name);
  const std::vector<onestore::NewTocEntry> listed = {{name + ".one", header->guidFile}};
  auto toc = onestore::create_toc_image("Open Notebook.onetoc2", listed);
  if (!toc) give_up("create_toc_image", name);
  auto image = notebook::build_package({{"Open Notebook.onetoc2", std::move(*toc)}, {name + ".one", std::move(section)}});
  if (!image) give_up("build_package", notebook::to_string(image.error()));
  return scratch_package(name, *image);
}

// A cabinet of MSZIP blocks of zeros naming a table of contents and a section of 512 MiB, past the limit.
std::string zeros_package(const std::string& name) {
  namespace t = notebook::testing;
  t::RawCabinet cabinet;
  const std::uint32_t section = 512u << 20;
  cabinet.folders.push_back(t::mszip_zeros(section / notebook::cab::kBlockMax + 1));
  cabinet.files.push_back({"Open Notebook.onetoc2", 4096, 0, 0});
  cabinet.files.push_back({"Zeros.one", section, 4096, 0});
  return scratch_package(name, t::build_cabinet(cabinet));
}

std::map<std::string, long> rises;  // KiB, by package name and road

// `make` builds the package once; a package past the limit is to be refused.
void unpack(benchmark::State& state, const std::string& name, const std::string& road,
            const std::function<std::string()>& make, bool refused = false) {
  static std::map<std::string, std::string> packages;
  auto& package = packages[name];
  if (package.empty()) package = make();
  long most = 0;
  double declared = 0;
  for (auto _ : state) {
    const auto [rise, bytes] = import_in_child(package, bench_support::scratch_folder().file(name), road, refused);
    most = std::max(most, rise);
    declared = bytes;
  }
  rises[name + " " + road] = most;
  state.counters["peak_rise_MiB"] = static_cast<double>(most) / 1024.0;
  state.counters["declared_MiB"] = declared / 1048576.0;
}

std::string text_package() { return package_file("Text", 0); }
// The attachment's framing puts the section a little past its bytes: they are kept under the limit.
std::string large_package() { return package_file("Large", notebook::kPackageFileLimit - (std::size_t{1} << 20)); }
std::string past_the_limit() { return zeros_package("Zeros"); }

void UnpackPageOfText(benchmark::State& state) { unpack(state, "Text", "whole", text_package); }
BENCHMARK(UnpackPageOfText)->Unit(benchmark::kMillisecond)->Iterations(3);
void UnpackSectionAtTheLimit(benchmark::State& state) { unpack(state, "Large", "whole", large_package); }
BENCHMARK(UnpackSectionAtTheLimit)->Unit(benchmark::kMillisecond)->Iterations(3);
void UnpackZerosPastTheLimit(benchmark::State& state) { unpack(state, "Zeros", "whole", past_the_limit, true); }
BENCHMARK(UnpackZerosPastTheLimit)->Unit(benchmark::kMillisecond)->Iterations(3);

void UnpackEntriesPageOfText(benchmark::State& state) { unpack(state, "Text", "entries", text_package); }
BENCHMARK(UnpackEntriesPageOfText)->Unit(benchmark::kMillisecond)->Iterations(3);
void UnpackEntriesSectionAtTheLimit(benchmark::State& state) { unpack(state, "Large", "entries", large_package); }
BENCHMARK(UnpackEntriesSectionAtTheLimit)->Unit(benchmark::kMillisecond)->Iterations(3);
void UnpackEntriesZerosPastTheLimit(benchmark::State& state) { unpack(state, "Zeros", "entries", past_the_limit, true); }
BENCHMARK(UnpackEntriesZerosPastTheLimit)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  if (const char* asked = std::getenv(kChild)) {
    int report = -1;
    char package[4096] = {};
    char destination[4096] = {};
    char road[16] = {};
    if (std::sscanf(asked, "%d %4095s %4095s %15s", &report, package, destination, road) != 4) return 126;
    unpack_and_report(report, package, destination, road);
  }
  bench_support::benchmark_name = "bench_package_memory";
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const auto ratio = [](const std::string& name, const std::string& road) {
    const auto of = rises.find(name + " " + road);
    const auto base = rises.find("Text " + road);
    if (of == rises.end() || base == rises.end() || base->second <= 0) return;
    std::printf("ratio (%s / Text peak rise, %s road): %.3f (%ld KiB / %ld KiB)\n", name.c_str(), road.c_str(),
                static_cast<double>(of->second) / static_cast<double>(base->second), of->second, base->second);
  };
  for (const char* road : {"whole", "entries"}) {
    ratio("Large", road);
    ratio("Zeros", road);
  }
  return 0;
}
