#include "onestore/support/commit_state.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace onestore {
namespace {

TEST(CommitFailure, StateThenTheSystemsMessage) {
  const std::error_code full(ENOSPC, std::generic_category());
  EXPECT_EQ(to_string(CommitFailure{CommitState::Unknown, full}), "Unknown: " + full.message());
  EXPECT_EQ(to_string(CommitFailure{CommitState::NotCommitted, full}), "NotCommitted: " + full.message());
  EXPECT_EQ(to_string(CommitFailure{CommitState::Committed, full}), "Committed: " + full.message());
}

}  // namespace
}  // namespace onestore
