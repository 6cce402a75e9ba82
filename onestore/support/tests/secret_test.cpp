#include "onestore/support/secret.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <vector>

namespace onestore {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(SecretBytes, WipeWhatTheyCutAndHandTheirBufferOver) {
  SecretBytes bytes(Bytes{1, 2, 3, 4, 5});
  std::uint8_t* at = bytes.data();
  bytes.shrink(2);
  EXPECT_EQ(bytes.size(), 2u);
  EXPECT_EQ(bytes.data(), at) << "the buffer stays where it is";
  EXPECT_EQ((Bytes{at[0], at[1], at[2], at[3], at[4]}), (Bytes{1, 2, 0, 0, 0}));
  bytes.shrink(3);
  EXPECT_EQ(bytes.size(), 2u) << "never grows";
  SecretBytes moved(std::move(bytes));
  EXPECT_EQ(moved.data(), at) << "a move hands the buffer over";
  EXPECT_TRUE(bytes.empty());
  SecretBytes assigned(Bytes{9});
  assigned = std::move(moved);
  EXPECT_EQ(assigned.data(), at);
  EXPECT_EQ(SecretBytes(3).view().size(), 3u);
}

// Destroyed in place over storage the test owns, so what they leave behind can be looked at.
TEST(SecretBytes, SmallSecretsAreWipedWhenTheyEnd) {
  alignas(SecretArray<16>) std::array<std::uint8_t, sizeof(SecretArray<16>)> storage{};
  auto* secret = new (storage.data()) SecretArray<16>();
  std::ranges::fill(secret->bytes, 0xA5);
  SecretArray<16> moved(std::move(*secret));
  EXPECT_TRUE(std::ranges::all_of(storage, [](std::uint8_t b) { return b == 0; })) << "the source of a move";
  EXPECT_EQ(moved.bytes[15], 0xA5);
  *secret = std::move(moved);
  secret->~SecretArray<16>();
  EXPECT_TRUE(std::ranges::all_of(storage, [](std::uint8_t b) { return b == 0; }));
}

}  // namespace
}  // namespace onestore
