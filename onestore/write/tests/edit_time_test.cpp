#include "onestore/write/edit_time.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "onestore/read/header.hpp"
#include "onestore/read/tests/image_builder.hpp"

namespace onestore {
namespace {
namespace edit_time_test {

// --- Edit times ---

constexpr std::uint64_t kUnixEpochFiletime = 116444736000000000ull;
constexpr std::uint64_t k1980Filetime = 119600064000000000ull;
// 2116-02-07 06:28:15 UTC, the last second Time32 can hold.
constexpr std::uint64_t kLastTime32Filetime = k1980Filetime + 0xFFFFFFFFull * 10000000ull;

TEST(IdentityTime, OverrideBoundaries) {
  struct Case {
    const char* name;
    std::uint64_t filetime;
    Result<EditTime> expected;
  };
  const char* range = "System time exceeds the Time32 range";
  const char* epoch = "An edit time precedes the Unix epoch";
  const Case cases[] = {
      {"1980-01-01", k1980Filetime, EditTime{0, k1980Filetime}},
      {"1980-01-01 plus 100 ns drops the fraction", k1980Filetime + 1, EditTime{0, k1980Filetime}},
      {"one second before 1980", k1980Filetime - 10000000, fail(range, 0)},
      {"Unix epoch is outside Time32, not before the epoch", kUnixEpochFiletime, fail(range, 0)},
      {"100 ns before the Unix epoch", kUnixEpochFiletime - 1, fail(epoch, 0)},
      {"FILETIME 0", 0, fail(epoch, 0)},
      {"last Time32 second", kLastTime32Filetime, EditTime{0xFFFFFFFFu, kLastTime32Filetime}},
      {"last Time32 second, fraction dropped", kLastTime32Filetime + 9999999,
       EditTime{0xFFFFFFFFu, kLastTime32Filetime}},
      {"one second after the last", kLastTime32Filetime + 10000000, fail(range, 0)},
      {"largest FILETIME", 0xFFFFFFFFFFFFFFFFull, fail(range, 0)},
  };
  for (const Case& c : cases) {
    ScopedEditTimeOverride scope(c.filetime);
    EXPECT_EQ(edit_time_now(), c.expected) << c.name;
  }
  EXPECT_FALSE(edit_time_override());
}

TEST(IdentityTime, ClockGivesWholeSecondsInBothForms) {
  ASSERT_FALSE(edit_time_override());
  auto now = edit_time_now();
  ASSERT_TRUE(now) << debug_string(now.error());
  EXPECT_EQ(now->filetime % 10000000, 0u);
  EXPECT_EQ(now->filetime, k1980Filetime + std::uint64_t{now->time32} * 10000000);
  // After 2024-01-01 (Time32 1388534400) on any machine that runs these tests.
  EXPECT_GT(now->time32, 1388534400u);
}

TEST(IdentityTime, OverrideIsScopedAndPerThread) {
  const std::uint64_t recorded = k1980Filetime + 50 * 10000000ull;
  {
    ScopedEditTimeOverride outer(recorded);
    EXPECT_EQ(edit_time_now()->time32, 50u);
    {
      ScopedEditTimeOverride inner(std::nullopt);  // an edit without a recorded time reads the clock
      EXPECT_FALSE(edit_time_override());
      EXPECT_GT(edit_time_now()->time32, 50u);
    }
    EXPECT_EQ(edit_time_override(), recorded);
    std::optional<std::uint64_t> seen_elsewhere = 1;
    std::thread([&] { seen_elsewhere = edit_time_override(); }).join();
    EXPECT_FALSE(seen_elsewhere);
  }
  EXPECT_FALSE(edit_time_override());
  set_edit_time_override(recorded);
  EXPECT_EQ(edit_time_now()->filetime, recorded);
  set_edit_time_override(std::nullopt);
  EXPECT_FALSE(edit_time_override());
}

}  // namespace edit_time_test
}  // namespace
}  // namespace onestore
