#include "onestore/page/identity.hpp"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

namespace onestore {
namespace {
namespace identity_test {

TEST(IdentitySource, RunsOf255ThenANewGuid) {
  int draws = 0;
  IdentitySource source([&]() -> Result<Guid> {
    Guid g;
    g.bytes[0] = static_cast<std::uint8_t>(++draws);
    return g;
  });
  ExGuid first = *next_identity(source);
  EXPECT_EQ(first.n, 1u);
  ExGuid last;
  for (int i = 2; i <= 255; ++i) last = *next_identity(source);
  EXPECT_EQ(last.guid, first.guid);
  EXPECT_EQ(last.n, 255u);
  ExGuid fresh = *next_identity(source);
  EXPECT_EQ(fresh.n, 1u);
  EXPECT_NE(fresh.guid, first.guid);
  EXPECT_EQ(draws, 2);
}

TEST(IdentitySource, RandomFailureLeavesTheSourceEmpty) {
  bool failing = true;
  IdentitySource source([&]() -> Result<Guid> {
    if (failing) return fail("System random source failed", 0);
    Guid g;
    g.bytes[3] = 9;
    return g;
  });
  auto r = next_identity(source);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), PageModelError::Identity);
  EXPECT_STREQ(message(r.error()), "System random source failed");
  failing = false;
  EXPECT_EQ(next_identity(source)->n, 1u);
}

TEST(IdentitySource, ProcessSourceHandsOutDistinctIdentities) {
  std::set<ExGuid> seen;
  for (int i = 0; i < 600; ++i) {
    auto id = new_ex_guid();
    ASSERT_TRUE(id);
    EXPECT_GE(id->n, 1u);
    EXPECT_LE(id->n, 255u);
    seen.insert(*id);
  }
  EXPECT_EQ(seen.size(), 600u);
  EXPECT_TRUE(new_guid());
}

}  // namespace identity_test
}  // namespace
}  // namespace onestore
