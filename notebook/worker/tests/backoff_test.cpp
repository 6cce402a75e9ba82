// The back-off's hash and delays.
#include "notebook/worker/backoff.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace notebook {
namespace {

using namespace std::chrono_literals;

// The hash's structure checked against the published SipHash-2-4 vectors (key 00..0f, messages 00..n-1).
TEST(Backoff, SipHashMatchesThePublishedVectors) {
  const std::uint64_t k0 = 0x0706050403020100ULL;
  const std::uint64_t k1 = 0x0f0e0d0c0b0a0908ULL;
  const std::array<std::uint8_t, 1> one{0};
  EXPECT_EQ(siphash(k0, k1, {}, 2, 4), 0x726fdb47dd0e0e31ULL);
  EXPECT_EQ(siphash(k0, k1, one, 2, 4), 0x74f839c593dc67fdULL);
  EXPECT_EQ(siphash13(k0, k1, one), siphash(k0, k1, one, 1, 3));
}

TEST(Backoff, TheBaseDoublesFromOneHundredMillisecondsToOneSecond) {
  const std::vector<std::pair<std::uint32_t, std::chrono::milliseconds>> cases = {
      {1, 100ms}, {2, 200ms}, {3, 400ms}, {4, 800ms}, {5, 1000ms}, {6, 1000ms}, {4294967295u, 1000ms}};
  for (const auto& [refusals, base] : cases) EXPECT_EQ(backoff_base(refusals), base) << refusals;
}

TEST(Backoff, WaitsStayBelowTheBaseAndEachThreadsKeysDifferByOne) {
  const BackoffKeys a = thread_backoff_keys();
  const BackoffKeys b = thread_backoff_keys();
  EXPECT_EQ(b.k0, a.k0 + 1);
  EXPECT_EQ(b.k1, a.k1);
  for (std::uint32_t n = 1; n < 20; ++n) EXPECT_LT(backoff_wait(a, n), backoff_base(n));
  const std::array<std::uint8_t, 4> three{3, 0, 0, 0};
  EXPECT_EQ(backoff_wait(a, 3), std::chrono::milliseconds(siphash13(a.k0, a.k1, three) % 400));
}

}  // namespace
}  // namespace notebook
