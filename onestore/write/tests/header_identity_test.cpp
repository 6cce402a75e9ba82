#include "onestore/write/header_identity.hpp"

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
namespace header_identity_test {

// --- Header identity ---

// A random source that hands out GUIDs 1, 2, 3... (byte 0) and fails at one chosen draw.
struct FakeRandom {
  int draws = 0;
  int fail_at = 0;  // 0: never
  RandomSource source() {
    return [this]() -> Result<Guid> {
      ++draws;
      if (draws == fail_at) return fail("System random source failed", 0);
      return testing::test_guid(static_cast<std::uint8_t>(draws), 0x77);
    };
  }
};

std::vector<std::uint8_t> store_image(std::uint64_t generation) {
  testing::ImageBuilder b;
  b.header.generation = generation;
  b.header.ancestor = testing::test_guid(0xA1);
  return b.finish();
}

Guid guid_at(const std::vector<std::uint8_t>& image, std::size_t offset) {
  return guid_from_bytes(ByteView(image).subspan(offset, 16));
}

TEST(IdentityHeader, NameCrcOfUtf16WithTerminator) {
  const Guid ancestor = testing::test_guid(0xA2);
  const HeaderAncestor abc = name_crc32(ancestor, "abc");
  EXPECT_EQ(abc.guidAncestor, ancestor);
  EXPECT_EQ(abc.crcName, 0x15CC89F0u);
  EXPECT_NE(name_crc32(ancestor, "ABC").crcName, abc.crcName);
  const auto stored = abc.stored();
  EXPECT_EQ(guid_from_bytes(ByteView(stored).first(16)), ancestor);
  EXPECT_EQ(load_u32(stored.data() + 16), 0x15CC89F0u);

  struct Case {
    const char* name;
    std::vector<std::uint8_t> utf16le;
  };
  const Case cases[] = {
      {"", {0x00, 0x00}},
      {"\xC3\xA9", {0xE9, 0x00, 0x00, 0x00}},                                    // é
      {"a\xF0\x9F\x98\x80", {0x61, 0x00, 0x3D, 0xD8, 0x00, 0xDE, 0x00, 0x00}},  // a, U+1F600
  };
  for (const Case& c : cases) {
    const auto expected = static_cast<std::uint32_t>(
        crc32(0, c.utf16le.data(), static_cast<uInt>(c.utf16le.size())));
    EXPECT_EQ(name_crc32(Guid{}, c.name).crcName, expected) << c.name;
  }
}

TEST(IdentityHeader, RenewWritesThreeFreshGuidsAndTheNextGeneration) {
  auto image = store_image(5);
  const auto before = image;
  FakeRandom random;
  auto renewed = renew_file_identity(image, random.source());
  ASSERT_TRUE(renewed) << debug_string(renewed.error());
  EXPECT_EQ(random.draws, 3);
  auto h = parse_store_header(image);
  ASSERT_TRUE(h);
  EXPECT_EQ(*renewed, testing::test_guid(1, 0x77));
  EXPECT_EQ(h->guidFile, testing::test_guid(1, 0x77));
  EXPECT_EQ(h->guidFileVersion, testing::test_guid(2, 0x77));
  EXPECT_EQ(h->nFileVersionGeneration, 6u);
  EXPECT_EQ(h->guidDenyReadFileVersion, testing::test_guid(3, 0x77));
  // Everything else, ancestor, name CRC and body included, is as it was.
  auto masked = [](std::vector<std::uint8_t> v) {
    std::fill(v.begin() + 16, v.begin() + 32, 0);
    std::fill(v.begin() + 212, v.begin() + 252, 0);
    return v;
  };
  EXPECT_EQ(masked(image), masked(before));

  // The real source: the renewed header still parses and the new GUID is a version-4 one.
  auto other = store_image(5);
  auto fresh = renew_file_identity(other);
  ASSERT_TRUE(fresh);
  EXPECT_EQ(guid_at(other, header_offset::guidFile), *fresh);
  EXPECT_EQ(fresh->bytes[7] & 0xF0, 0x40);
  EXPECT_EQ(parse_store_header(other)->nFileVersionGeneration, 6u);
}

TEST(IdentityHeader, RenewFailuresLeaveTheImageUnchanged) {
  struct Case {
    const char* name;
    std::uint64_t generation;
    int fail_at;
    bool break_header;
    Error expected;
    int draws;
  };
  const Error random_failed{0, "System random source failed"};
  const Case cases[] = {
      {"exhausted generation", 0xFFFFFFFFFFFFFFFFull, 0, false, {228, "File generation counter is exhausted"}, 1},
      {"first draw fails before the counter check", 0xFFFFFFFFFFFFFFFFull, 1, false, random_failed, 1},
      {"first draw fails", 5, 1, false, random_failed, 1},
      {"second draw fails", 5, 2, false, random_failed, 2},
      {"third draw fails", 5, 3, false, random_failed, 3},
      {"header does not parse", 5, 0, true, {0, "Unrecognized revision-store file type"}, 0},
  };
  for (const Case& c : cases) {
    auto image = store_image(c.generation);
    if (c.break_header) image[0] ^= 0xFF;
    const auto before = image;
    FakeRandom random{.fail_at = c.fail_at};
    auto r = renew_file_identity(image, random.source());
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error(), c.expected) << c.name;
    EXPECT_EQ(random.draws, c.draws) << c.name;
    EXPECT_EQ(image, before) << c.name;
  }
}

TEST(IdentityHeader, SetAncestorWritesOrClearsGuidAndNameCrc) {
  auto image = store_image(1);
  const auto before = image;
  const Guid origin = testing::test_guid(0xB5);
  ASSERT_TRUE(set_header_ancestor(image, Ancestor{origin, "Notes.one"}));
  auto h = parse_store_header(image);
  ASSERT_TRUE(h);
  EXPECT_EQ(h->guidAncestor, origin);
  EXPECT_EQ(h->crcName, name_crc32(origin, "Notes.one").crcName);

  ASSERT_TRUE(set_header_ancestor(image, std::nullopt));
  EXPECT_EQ(std::vector(image.begin() + 128, image.begin() + 148), std::vector<std::uint8_t>(20, 0));
  auto zeroed = before;
  std::fill(zeroed.begin() + 128, zeroed.begin() + 148, 0);
  EXPECT_EQ(image, zeroed);

  auto broken = store_image(1);
  broken[header_offset::ffvOldestCodeThatMayReadThisFile] = 0x2B;
  const auto broken_before = broken;
  EXPECT_EQ(set_header_ancestor(broken, Ancestor{origin, "x"}).error(),
            (Error{76, "Unsupported file-format version"}));
  EXPECT_EQ(broken, broken_before);
  std::vector<std::uint8_t> short_image(1023, 0);
  EXPECT_EQ(set_header_ancestor(short_image, std::nullopt).error(), (Error{0, "Truncated structure"}));
}

TEST(IdentityHeader, RandomGuidTableDrawsInOrderAndStopsAtTheFirstFailure) {
  FakeRandom random;
  auto table = random_guid_table(2, random.source());
  ASSERT_TRUE(table);
  EXPECT_EQ(*table, (std::vector<Guid>{testing::test_guid(1, 0x77), testing::test_guid(2, 0x77),
                                       testing::test_guid(3, 0x77)}));
  FakeRandom failing{.fail_at = 2};
  EXPECT_EQ(random_guid_table(5, failing.source()).error(), (Error{0, "System random source failed"}));
  EXPECT_EQ(failing.draws, 2);
  EXPECT_EQ(random_guid_table(0)->size(), 1u);
}

}  // namespace header_identity_test
}  // namespace
}  // namespace onestore
