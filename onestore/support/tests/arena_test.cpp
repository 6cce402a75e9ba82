#include "onestore/support/arena.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace onestore {
namespace {

using ByteView = std::span<const std::uint8_t>;

TEST(ClearArena, CopiesStayInPlaceAcrossBlocks) {
  ClearArena arena;
  std::vector<ByteView> views;
  std::vector<std::vector<std::uint8_t>> originals;
  for (int k = 0; k < 40; ++k) {
    originals.emplace_back(static_cast<std::size_t>(k * 4099 + 1), static_cast<std::uint8_t>(k));
    views.push_back(arena.copy(originals.back()));
  }
  views.push_back(arena.copy(std::vector<std::uint8_t>(200000, 0xAB)));  // larger than a block
  for (std::size_t k = 0; k < originals.size(); ++k) {
    EXPECT_TRUE(std::ranges::equal(views[k], originals[k])) << k;
  }
  EXPECT_EQ(views.back().size(), 200000u);
  EXPECT_TRUE(arena.copy({}).empty());
}

TEST(ClearArena, AllocatedBytesAreFilledInPlace) {
  ClearArena arena;
  std::span<std::uint8_t> at = arena.allocate(5);
  ASSERT_EQ(at.size(), 5u);
  std::ranges::fill(at, 7);
  ByteView after = arena.copy(std::vector<std::uint8_t>{1, 2, 3});
  EXPECT_TRUE(std::ranges::all_of(at, [](std::uint8_t b) { return b == 7; }));
  EXPECT_EQ(after.data(), at.data() + 5);  // placed one after another in a block
  EXPECT_TRUE(arena.allocate(0).empty());
  EXPECT_EQ(arena.bytes_held(), 8u);
}

TEST(ClearArena, TheLatestAllocationShrinksAndItsEndIsWipedAndReused) {
  ClearArena arena;
  const ByteView before = arena.copy(std::vector<std::uint8_t>{9});
  std::span<std::uint8_t> room = arena.allocate(10);
  std::ranges::fill(room, 0xCC);
  arena.shrink_last(room, 4);
  EXPECT_EQ(arena.bytes_held(), 5u);
  EXPECT_TRUE(std::ranges::all_of(room.subspan(4), [](std::uint8_t b) { return b == 0; })) << "the end is wiped";
  const ByteView next = arena.copy(std::vector<std::uint8_t>{1, 2});
  EXPECT_EQ(next.data(), room.data() + 4);
  arena.shrink_last(room.subspan(4, 2), 0);  // nothing kept of the latest, now the copy
  EXPECT_EQ(arena.bytes_held(), 5u);
  arena.shrink_last(room.first(4), 4);  // keeping everything changes nothing
  EXPECT_EQ(before.front(), 9);
  EXPECT_EQ(arena.bytes_held(), 5u);
}

TEST(ClearArenaDeathTest, OnlyTheLatestAllocationShrinks) {
  ClearArena arena;
  std::span<std::uint8_t> first = arena.allocate(4);
  (void)arena.allocate(4);
  EXPECT_DEATH(arena.shrink_last(first, 0), "only the latest allocation is shrunk");
}

}  // namespace
}  // namespace onestore
