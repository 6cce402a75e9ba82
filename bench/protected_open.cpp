// Opening a protected section for editing beside opening the same section in the clear, in one run.
//
// The section (500 pages of every kind of content from the section fixture) is written twice by the
// whole-section rewrite, once in the clear and once under a new protection (the spin count every new
// descriptor gets), so both images have the same layout and differ only by the encryption. ClearOpen
// times open_section_image on the clear image; ProtectedOpen times open_protected_section_image on the
// protected one with its protection already unlocked: the payload cache, every property payload
// decrypted into the arena and checked against its read-only hash, every file payload decrypted. Each
// iteration copies its image first, as the open consumes it. Unlock times unlock_section on the
// protected image, the fixed cost of the password hash, reported apart. The ratios of ProtectedOpen and
// of Unlock to ClearOpen, each benchmark's least time over interleaved repetitions, are printed after the
// runs.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench/protected_sections.hpp"
#include "bench/time_reporter.hpp"
#include "onestore/protected/protection.hpp"
#include "onestore/section/open.hpp"

namespace {

using namespace onestore;

constexpr std::size_t kPages = 500;
constexpr const char* kPassword = "a bench password";

[[noreturn]] void give_up(const char* what, const std::string& error) { bench::give_up("protected_open", what, error); }

const bench::ProtectedSections& sections() {
  static const bench::ProtectedSections built = bench::protected_sections("protected_open", kPages, kPassword);
  return built;
}

void ClearOpen(benchmark::State& state) {
  const bench::ProtectedSections& s = sections();
  for (auto _ : state) {
    auto section = open_section_image(std::make_shared<ClearArena>(), s.clear);
    if (!section) give_up("open_section_image", to_string(section.error()));
    benchmark::DoNotOptimize(section->spaces.size());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.clear.size()));
}
BENCHMARK(ClearOpen)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", bench::least)->ReportAggregatesOnly(true);

void ProtectedOpen(benchmark::State& state) {
  const bench::ProtectedSections& s = sections();
  for (auto _ : state) {
    auto section = open_protected_section_image(std::make_shared<ClearArena>(), s.locked, s.protection);
    if (!section) give_up("open_protected_section_image", to_string(section.error()));
    benchmark::DoNotOptimize(section->spaces.size());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.locked.size()));
}
BENCHMARK(ProtectedOpen)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", bench::least)->ReportAggregatesOnly(true);

void Unlock(benchmark::State& state) {
  const bench::ProtectedSections& s = sections();
  for (auto _ : state) {
    auto protection = unlock_section(s.locked, kPassword);
    if (!protection) give_up("unlock_section", to_string(protection.error()));
    benchmark::DoNotOptimize(protection->key.get());
  }
}
BENCHMARK(Unlock)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", bench::least)->ReportAggregatesOnly(true);

}  // namespace

// Interleaved repetitions and the least time of each, unless the command line says otherwise: the
// ratio is taken on a machine other work shares.
int main(int argc, char** argv) {
  std::string repetitions = "--benchmark_repetitions=9";
  std::string interleaving = "--benchmark_enable_random_interleaving=true";
  std::vector<char*> args(argv, argv + argc);
  args.insert(args.begin() + (argc > 0 ? 1 : 0), {repetitions.data(), interleaving.data()});
  return onestore::bench::run_with_ratios(static_cast<int>(args.size()), args.data(),
                                          {{"ProtectedOpen", "ClearOpen"}, {"Unlock", "ClearOpen"}});
}
