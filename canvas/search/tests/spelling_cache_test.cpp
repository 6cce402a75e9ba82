#include "canvas/search/spelling_cache.hpp"

#include <gtest/gtest.h>

namespace {
namespace spelling_cache_test {

std::vector<canvas::SpellingMark> findings(std::uint64_t start) { return {{start, start + 4, 1}}; }

TEST(SpellingCache, FindingsOnlyForTheTextTheyWereMadeFor) {
  canvas::SpellingCache cache;
  EXPECT_FALSE(cache.cached_findings(7, "teh cat"));
  cache.cache_findings(7, "teh cat", findings(0));
  EXPECT_EQ(cache.cached_findings(7, "teh cat"), findings(0));
  EXPECT_FALSE(cache.cached_findings(7, "the cat"));
  EXPECT_FALSE(cache.cached_findings(8, "teh cat"));
  cache.cache_findings(7, "a teh", findings(2));
  EXPECT_EQ(cache.size(), 1u);
  EXPECT_FALSE(cache.cached_findings(7, "teh cat"));
  EXPECT_EQ(cache.cached_findings(7, "a teh"), findings(2));
}

TEST(SpellingCache, EmptiedWholeWhenFull) {
  canvas::SpellingCache cache;
  for (std::uint64_t hash = 0; hash < canvas::SpellingCache::kCapacity; ++hash) cache.cache_findings(hash, "x", {});
  EXPECT_EQ(cache.size(), 8192u);
  cache.cache_findings(0, "replaced", findings(1));
  EXPECT_EQ(cache.size(), 1u);
  EXPECT_EQ(cache.cached_findings(0, "replaced"), findings(1));
  EXPECT_FALSE(cache.cached_findings(1, "x"));
}

}  // namespace spelling_cache_test
}  // namespace
