// Reading protected sections: the cost of an unlock and of decrypting every revision of an opened
// section, each beside a baseline run in the same binary.
//
// Unlock times unlock_section on a protected section (a descriptor written with the spin count every
// descriptor gets), parsing the store included; its baseline, Sha1Rounds, is the same number of SHA-1 digests of 24 bytes through
// one reused digest context, the least an unlock must do. DecryptRevisions opens the payload cache and
// checks every object space through the decrypting transform (so every property payload is decrypted and
// every read-only hash checked once); its baseline, ClearRevisions, is the same check over the section
// written in the clear. The section (512 pages from the section fixture) is written both ways once per
// process, before any benchmark runs.
//
// Both ratios are printed after the runs, of the least time of each when run with repetitions. Aims: an unlock at most 1.5 times its digests; decrypting at
// most 1.5 times reading in the clear. The walk over every object is the same in both; what decryption
// adds is AES over every payload, the test parse that tells a clear form from what a wrong key gives,
// the read-only hashes over the clear forms instead of the stored ones, and the cache's recording.
#include <benchmark/benchmark.h>

#include <openssl/evp.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "bench/protected_sections.hpp"
#include "bench/time_reporter.hpp"
#include "onestore/protected/cache.hpp"
#include "onestore/protected/cipher.hpp"
#include "onestore/protected/crypto/schema.hpp"
#include "onestore/protected/protection.hpp"
#include "onestore/protected/tests/protection_fixture.hpp"
#include "onestore/read/tests/section_fixture.hpp"

namespace {

using namespace onestore;

constexpr std::size_t kPages = 512;
constexpr const char* kPassword = "a bench password";

[[noreturn]] void give_up(const char* what, const std::string& error) { bench::give_up("protected_read", what, error); }

const bench::ProtectedSections& sections() {
  static const bench::ProtectedSections built = bench::protected_sections("protected_read", kPages, kPassword);
  return built;
}

void BM_Sha1Rounds(benchmark::State& state) {
  EVP_MD* sha1 = EVP_MD_fetch(nullptr, "SHA1", nullptr);
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  std::uint8_t round[24] = {};
  unsigned int length = 0;
  for (auto _ : state) {
    for (std::uint32_t i = 0; i < protection::kWrittenSpinCount; ++i) {
      round[0] = static_cast<std::uint8_t>(i);
      if (EVP_DigestInit_ex2(context, sha1, nullptr) != 1 || EVP_DigestUpdate(context, round, sizeof(round)) != 1 ||
          EVP_DigestFinal_ex(context, round + 4, &length) != 1) {
        give_up("SHA-1", "the digest failed");
      }
    }
    benchmark::DoNotOptimize(round);
  }
  EVP_MD_CTX_free(context);
  EVP_MD_free(sha1);
}
BENCHMARK(BM_Sha1Rounds)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", onestore::bench::least);

void BM_Unlock(benchmark::State& state) {
  const bench::ProtectedSections& s = sections();
  for (auto _ : state) {
    auto protection = unlock_section(s.locked, kPassword);
    if (!protection) give_up("unlock_section", to_string(protection.error()));
    benchmark::DoNotOptimize(protection->key.get());
  }
}
BENCHMARK(BM_Unlock)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", onestore::bench::least);

void BM_ClearRevisions(benchmark::State& state) {
  const bench::ProtectedSections& s = sections();
  for (auto _ : state) {
    auto store = parse_store(s.clear);
    if (!store) give_up("parse_store", to_string(store.error()));
    auto revisions = read_revisions(*store);
    if (!revisions) give_up("read_revisions", to_string(revisions.error()));
    if (auto checked = resolve_object_spaces(*revisions); !checked) give_up("resolve", to_string(checked.error()));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.clear.size()));
}
BENCHMARK(BM_ClearRevisions)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", onestore::bench::least);

void BM_DecryptRevisions(benchmark::State& state) {
  const bench::ProtectedSections& s = sections();
  for (auto _ : state) {
    auto store = parse_store(s.locked);
    if (!store) give_up("parse_store", to_string(store.error()));
    auto cache = open_payload_cache(*store, s.protection);
    if (!cache) give_up("open_payload_cache", to_string(cache.error()));
    auto revisions = read_revisions(*store);
    if (!revisions) give_up("read_revisions", to_string(revisions.error()));
    ClearArena arena;
    if (auto checked = resolve_object_spaces(*revisions, decrypting_transform(**cache, arena)); !checked) {
      give_up("resolve", to_string(checked.error()));
    }
    benchmark::DoNotOptimize(arena.bytes_held());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.locked.size()));
}
BENCHMARK(BM_DecryptRevisions)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", onestore::bench::least);

}  // namespace

int main(int argc, char** argv) {
  return onestore::bench::run_with_ratios(argc, argv,
                                          {{"BM_Unlock", "BM_Sha1Rounds"}, {"BM_DecryptRevisions", "BM_ClearRevisions"}});
}
