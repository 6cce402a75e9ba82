#include "onestore/read/header.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "onestore/read/tests/image_builder.hpp"

namespace onestore {
namespace {
namespace header_test {

using testing::ImageBuilder;

std::vector<std::uint8_t> header_only(bool toc) {
  ImageBuilder b(toc);
  b.header.ancestor = testing::test_guid(0xA1);
  b.header.generation = 7;
  auto image = b.finish();
  image.resize(kHeaderSize);
  return image;
}

void put_u32(std::vector<std::uint8_t>& v, std::size_t at, std::uint32_t x) {
  for (int i = 0; i < 4; ++i) v[at + i] = static_cast<std::uint8_t>(x >> (8 * i));
}

TEST(HeaderParse, ReadsBothFileTypes) {
  for (bool toc : {false, true}) {
    auto image = header_only(toc);
    auto h = parse_store_header(image);
    ASSERT_TRUE(h) << debug_string(h.error());
    EXPECT_EQ(h->is_toc, toc);
    EXPECT_EQ(h->guidFile, testing::test_guid(0xF1));
    EXPECT_EQ(h->guidAncestor, testing::test_guid(0xA1));
    EXPECT_EQ(h->nFileVersionGeneration, 7u);
    EXPECT_EQ(h->cTransactionsInLog, 1u);
    EXPECT_EQ(h->fcrTransactionLog.stp, 1024u);
    EXPECT_TRUE(h->fcrHashedChunkList.is_nil());
  }
}

TEST(HeaderParse, FileTypeGuidsAsStored) {
  const std::vector<std::uint8_t> one = {0xE4, 0x52, 0x5C, 0x7B, 0x8C, 0xD8, 0xA7, 0x4D,
                                         0xAE, 0xB1, 0x53, 0x78, 0xD0, 0x29, 0x96, 0xD3};
  const std::vector<std::uint8_t> toc = {0xA1, 0x2F, 0xFF, 0x43, 0xD9, 0xEF, 0x76, 0x4C,
                                         0x9E, 0xE2, 0x10, 0xEA, 0x57, 0x22, 0x76, 0x5F};
  const std::vector<std::uint8_t> format = {0x3F, 0xDD, 0x9A, 0x10, 0x1B, 0x91, 0xF5, 0x49,
                                            0xA5, 0xD0, 0x17, 0x91, 0xED, 0xC8, 0xAE, 0xD8};
  EXPECT_EQ(section_file_type(), guid_from_bytes(one));
  EXPECT_EQ(toc_file_type(), guid_from_bytes(toc));
  EXPECT_EQ(store_file_format(), guid_from_bytes(format));
}

TEST(HeaderParse, FailuresInCheckOrder) {
  struct Case {
    const char* name;
    bool toc;
    std::function<void(std::vector<std::uint8_t>&)> breakage;
    Error expected;
  };
  const std::vector<Case> cases = {
      {"1023 bytes", false, [](auto& v) { v.resize(1023); }, {0, "Truncated structure"}},
      {"empty", false, [](auto& v) { v.clear(); }, {0, "Truncated structure"}},
      {"unknown type", false, [](auto& v) { v[0] ^= 1; }, {0, "Unrecognized revision-store file type"}},
      // The file type is tested before the format.
      {"unknown type and format", false, [](auto& v) { v[0] ^= 1, v[48] ^= 1; },
       {0, "Unrecognized revision-store file type"}},
      {"format", false, [](auto& v) { v[63] ^= 1; }, {48, "Unrecognized revision-store format"}},
      {".one with 0x1B", false, [](auto& v) { put_u32(v, 76, 0x1B); }, {76, "Unsupported file-format version"}},
      {".one with 0x2B", false, [](auto& v) { put_u32(v, 76, 0x2B); }, {76, "Unsupported file-format version"}},
      {".onetoc2 with 0x2A", true, [](auto& v) { put_u32(v, 76, 0x2A); }, {76, "Unsupported file-format version"}},
      {"no transactions", false, [](auto& v) { put_u32(v, 96, 0); }, {96, "Missing committed transaction"}},
  };
  for (const Case& c : cases) {
    auto image = header_only(c.toc);
    c.breakage(image);
    auto h = parse_store_header(image);
    ASSERT_FALSE(h) << c.name;
    EXPECT_EQ(h.error(), c.expected) << c.name << ": " << debug_string(h.error());
  }
}

TEST(HeaderParse, IgnoresWhatItDoesNotRead) {
  auto image = header_only(false);
  image[196] = 0x55;                                   // expected length disagrees with the image
  image[144] ^= 0xFF;                                  // crcName not verified
  for (std::size_t i = 296; i < 1024; ++i) image[i] = 0xCC;  // reserved bytes
  image[124] = 1;
  EXPECT_TRUE(parse_store_header(image));
  image.resize(5000, 0xEE);  // trailing bytes are not examined
  EXPECT_TRUE(parse_store_header(image));
}

}  // namespace header_test
}  // namespace
}  // namespace onestore
