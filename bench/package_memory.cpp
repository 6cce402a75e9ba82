// What unpacking a package costs in memory: the rise of the process's high-water mark (VmHWM) while a
// package holding one section of 256 MiB (kPackageFileLimit, the largest accepted; a real section our
// writer makes around one attachment) is opened and unpacked, against the same for a notebook whose
// section is a page of text, run beside it. The section's bytes go to disk as they are decompressed, so
// the large import should rise by about what the small one does, not by the section's size.
//
// Each run is a fresh image of this binary (notebook/package/tests/fresh_image.hpp), which reads the
// package from the scratch folder, unpacks it and reports its own rise: the packages are built here, and
// this process's own history would otherwise be the mark. The counters are the largest rise over the runs,
// in MiB, and the bytes the package declares; the ratio of the two rises is printed after the runs.
#include <benchmark/benchmark.h>
#include <sys/wait.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/scratch_folder.hpp"
#include "notebook/package/export.hpp"
#include "notebook/package/package.hpp"
#include "notebook/package/tests/fresh_image.hpp"
#include "onestore/read/header.hpp"
#include "onestore/read/tests/section_fixture.hpp"
#include "onestore/write/create.hpp"

namespace {

using bench_support::give_up;
using Bytes = std::vector<std::uint8_t>;

constexpr const char* kChild = "QUILLMERE_BENCH_UNPACK";  // "<report fd> <package file> <destination>"

Bytes read_whole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The child: "<rise in KiB> <declared bytes>", or "error <text>".
[[noreturn]] void unpack_and_report(int report, const std::string& package, const std::string& destination) {
  const long start = notebook::testing::high_water_kib();
  std::string text;
  {
    const Bytes image = read_whole(package);
    auto reader = notebook::open_package(image, notebook::kPackageLimit);
    std::uint64_t declared = 0;
    if (reader) {
      for (const auto& file : reader->files()) declared += file.size;
    }
    auto unpacked = reader ? notebook::unpack_package(*reader, destination)
                           : notebook::NotebookResult<void>(std::unexpected(reader.error()));
    text = unpacked ? std::to_string(notebook::testing::high_water_kib() - start) + " " + std::to_string(declared)
                    : "error " + notebook::to_string(unpacked.error());
  }
  (void)!::write(report, text.data(), text.size());
  ::_exit(0);
}

// One import in a fresh image of this binary: its rise in KiB and the bytes it declared.
std::pair<long, double> import_in_child(const std::string& package, const std::string& destination) {
  const notebook::testing::FreshImageRun run = notebook::testing::run_fresh_image(kChild, package + " " + destination, {});
  if (!WIFEXITED(run.status) || WEXITSTATUS(run.status) != 0) give_up("child", run.report);
  long rise = 0;
  double declared = 0;
  if (std::sscanf(run.report.c_str(), "%ld %lf", &rise, &declared) != 2) give_up("unpack", run.report);
  std::filesystem::remove_all(destination);
  return {rise, declared};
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
  const std::string path = bench_support::scratch_folder().file(name + ".onepkg");
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(image->data()),
                                              static_cast<std::streamsize>(image->size()));
  return path;
}

std::map<std::string, long> rises;  // KiB, by package name

void unpack(benchmark::State& state, const std::string& name, std::size_t attached) {
  static std::map<std::string, std::string> packages;
  auto& package = packages[name];
  if (package.empty()) package = package_file(name, attached);
  long most = 0;
  double declared = 0;
  for (auto _ : state) {
    const auto [rise, bytes] = import_in_child(package, bench_support::scratch_folder().file(name));
    most = std::max(most, rise);
    declared = bytes;
  }
  rises[name] = most;
  state.counters["peak_rise_MiB"] = static_cast<double>(most) / 1024.0;
  state.counters["declared_MiB"] = declared / 1048576.0;
}

void UnpackPageOfText(benchmark::State& state) { unpack(state, "Text", 0); }
BENCHMARK(UnpackPageOfText)->Unit(benchmark::kMillisecond)->Iterations(3);

// The attachment's framing puts the section a little past its bytes: they are kept under the limit.
void UnpackSectionAtTheLimit(benchmark::State& state) {
  unpack(state, "Large", notebook::kPackageFileLimit - (std::size_t{1} << 20));
}
BENCHMARK(UnpackSectionAtTheLimit)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  if (const char* asked = std::getenv(kChild)) {
    int report = -1;
    char package[4096] = {};
    char destination[4096] = {};
    if (std::sscanf(asked, "%d %4095s %4095s", &report, package, destination) != 3) return 126;
    unpack_and_report(report, package, destination);
  }
  bench_support::benchmark_name = "bench_package_memory";
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const auto large = rises.find("Large");
  const auto small = rises.find("Text");
  if (large != rises.end() && small != rises.end() && small->second > 0) {
    std::printf("ratio (UnpackSectionAtTheLimit / UnpackPageOfText peak rise): %.3f (%ld KiB / %ld KiB)\n",
                static_cast<double>(large->second) / static_cast<double>(small->second), large->second, small->second);
  }
  return 0;
}
