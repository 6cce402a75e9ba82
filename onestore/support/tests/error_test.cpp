#include "onestore/support/checksum.hpp"
#include "onestore/support/error.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

namespace onestore {
namespace {

TEST(ErrorForms, DisplayAndDebug) {
  Error e{0, "Truncated structure"};
  EXPECT_EQ(to_string(e), "Truncated structure at byte 0");
  EXPECT_EQ(to_string(Error{18446744073709551615ull, "Chunk extends outside the data area"}),
            "Chunk extends outside the data area at byte 18446744073709551615");
  EXPECT_EQ(debug_string(e), "Error { offset: 0, message: \"Truncated structure\" }");
}

TEST(ErrorCursor, ShortReadFailsAtItsStartAndConsumesNothing) {
  std::vector<std::uint8_t> bytes = {1, 2, 3, 4, 5, 6};
  StoreCursor c(bytes, 1000);
  ASSERT_EQ(*c.read_u16(), 0x0201);
  EXPECT_EQ(c.offset(), 1002u);
  auto wide = c.read_u64();
  ASSERT_FALSE(wide);
  EXPECT_EQ(wide.error(), (Error{1002, "Truncated structure"}));
  EXPECT_EQ(c.remaining(), 4u);
  EXPECT_EQ(*c.read_u32(), 0x06050403u);
  EXPECT_FALSE(c.read_u8());
  EXPECT_EQ(c.read_u8().error().offset, 1006u);
}

TEST(ErrorChunkRule, DataAreaBounds) {
  struct Case {
    std::uint64_t stp, cb;
    bool ok;
  };
  const std::uint64_t len = 4096;
  for (Case c : {Case{1024, len - 1024, true}, Case{1023, 8, false}, Case{1024, 0, false},
                 Case{1024, len - 1023, false}, Case{kNilStp, 0, false}, Case{0, 0, false},
                 Case{kNilStp - 4, 8, false}, Case{4088, 8, true}}) {
    auto r = check_chunk(c.stp, c.cb, len);
    EXPECT_EQ(r.has_value(), c.ok) << c.stp << "+" << c.cb;
    if (!r) {
      EXPECT_EQ(r.error(), (Error{c.stp, "Chunk extends outside the data area"}));
    }
  }
}

TEST(ErrorCrc, BothVariants) {
  const std::string abc = "abc";
  ByteView bytes(reinterpret_cast<const std::uint8_t*>(abc.data()), abc.size());
  EXPECT_EQ(store_crc_update(0xFFFFFFFFu, bytes, false) ^ 0xFFFFFFFFu, 0x352441C2u);
  EXPECT_EQ(store_crc_update(0, bytes, true), 0x3EB041D1u);
}

TEST(ErrorCrc, ReflectedMatchesZlibAcrossLengthsAndSplits) {
  std::vector<std::uint8_t> data(1000);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 131 + 7);
  for (std::size_t n : {0u, 1u, 7u, 8u, 9u, 63u, 1000u}) {
    const std::uint32_t ours = store_crc_update(0xFFFFFFFFu, ByteView(data).first(n), false) ^ 0xFFFFFFFFu;
    EXPECT_EQ(ours, crc32(0, data.data(), static_cast<uInt>(n))) << n;
  }
  // Feeding in pieces gives the same state as one run.
  std::uint32_t split = store_crc_update(0xFFFFFFFFu, ByteView(data).first(13), false);
  split = store_crc_update(split, ByteView(data).subspan(13), false);
  EXPECT_EQ(split, store_crc_update(0xFFFFFFFFu, data, false));
  std::uint32_t toc = store_crc_update(0, ByteView(data).first(5), true);
  EXPECT_EQ(store_crc_update(toc, ByteView(data).subspan(5), true), store_crc_update(0, data, true));
}

}  // namespace
}  // namespace onestore
