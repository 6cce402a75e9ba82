// Building a package of 64 MiB: build_package of 64 section files of 1 MiB each (a store header, then
// text-like bytes that deflate shrinks to about a third) against the bare work it cannot do without:
// raw deflate of the same 64 MiB in 32 KiB blocks, each from a reset stream, at the same level and
// settings. The package adds the cabinet's directory, "CK", block headers and checksums, clearing each
// file's ancestor and the copy of blocks that span two files. The ratio of the two is printed after
// the runs.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/time_reporter.hpp"
#include "notebook/package/cab/schema.hpp"
#include "notebook/package/cab/writer.hpp"
#include "notebook/package/export.hpp"
#include "onestore/write/create.hpp"

namespace {

constexpr std::size_t kFiles = 64;
constexpr std::size_t kFileBytes = 1 << 20;
constexpr int kLevel = Z_DEFAULT_COMPRESSION;

[[noreturn]] void give_up(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::exit(1);
}

const std::vector<notebook::PackageEntry>& entries() {
  static const std::vector<notebook::PackageEntry> made = [] {
    static const char* const kWords[] = {"notebook ", "section ", "page ", "outline ", "the ", "of ", "and ",
                                         "paragraph ", "table ", "ink ", "tag ", "\r\n", "2024 ", "meeting "};
    std::vector<notebook::PackageEntry> out;
    std::uint32_t x = 2463534242u;
    for (std::size_t i = 0; i < kFiles; ++i) {
      auto image = onestore::create_section_image("Section " + std::to_string(i) + ".one", std::nullopt);
      if (!image) give_up("create_section_image");
      std::vector<std::uint8_t> data = std::move(*image);
      while (data.size() < kFileBytes) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        if (x % 5 == 0) {
          data.push_back(static_cast<std::uint8_t>(x >> 24));  // a byte no word holds
          continue;
        }
        const std::string_view word = kWords[x % (sizeof kWords / sizeof *kWords)];
        data.insert(data.end(), word.begin(), word.end());
      }
      data.resize(kFileBytes);
      out.push_back({"Group/Section " + std::to_string(i) + ".one", std::move(data)});
    }
    return out;
  }();
  return made;
}

void report(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFiles * kFileBytes));
}

void DeflateBlocks(benchmark::State& state) {
  std::vector<std::uint8_t> stream;
  for (const auto& entry : entries()) stream.insert(stream.end(), entry.data.begin(), entry.data.end());
  z_stream z{};
  if (deflateInit2(&z, kLevel, Z_DEFLATED, notebook::cab::kDeflateWindowBits, notebook::cab::kDeflateMemLevel,
                   Z_DEFAULT_STRATEGY) != Z_OK) {
    give_up("deflateInit2");
  }
  std::vector<std::uint8_t> out(deflateBound(&z, notebook::cab::kBlockMax));
  std::size_t packed = 0;
  for (auto _ : state) {
    packed = 0;
    for (std::size_t at = 0; at < stream.size(); at += notebook::cab::kBlockMax) {
      (void)deflateReset(&z);
      z.next_in = stream.data() + at;
      z.avail_in = notebook::cab::kBlockMax;
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(out.size());
      if (deflate(&z, Z_FINISH) != Z_STREAM_END) give_up("deflate");
      packed += out.size() - z.avail_out;
    }
    benchmark::DoNotOptimize(out.data());
  }
  (void)deflateEnd(&z);
  state.counters["packed"] = static_cast<double>(packed);
  report(state);
}
BENCHMARK(DeflateBlocks)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BuildPackage(benchmark::State& state) {
  std::size_t packed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<notebook::PackageEntry> copy = entries();
    state.ResumeTiming();
    auto image = notebook::build_package(std::move(copy), kLevel);
    if (!image) give_up("build_package: " + notebook::to_string(image.error()));
    packed = image->size();
    benchmark::DoNotOptimize(image->data());
  }
  state.counters["packed"] = static_cast<double>(packed);
  report(state);
}
BENCHMARK(BuildPackage)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  entries();
  return onestore::bench::run_with_ratio(argc, argv, "BuildPackage", "DeflateBlocks");
}
