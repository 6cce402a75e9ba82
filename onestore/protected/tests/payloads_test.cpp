// Encrypted property and file payloads: round trips, their exact sizes, and the failure table.
#include "onestore/protected/crypto/payloads.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "onestore/protected/tests/protection_fixture.hpp"
#include "onestore/read/properties.hpp"

namespace onestore {
namespace {
namespace payloads_test {

using namespace testing;

ProtectionError store(const char* message, std::uint64_t offset = 0) {
  return ProtectionError::from_store(Error{offset, message});
}

SectionKey test_key() { return SectionKey(counting_block(0x40), counting_block(0x90)); }

// A clear form: reference streams naming `references` objects, then a property set whose one blob
// property holds `blob` bytes. Its PropertySet part is 2 + 4 + 4 + blob bytes long.
Bytes clear_form(std::size_t blob, std::size_t references = 0) {
  PropertySetSpec spec;
  spec.properties.push_back(PropertySpec::blob(pid(0x1C01, 7), Bytes(blob, 0x5A)));
  CompactIdMap ids;
  if (references) {
    std::vector<ExGuid> targets;
    for (std::size_t i = 0; i < references; ++i) targets.push_back(test_ex_guid(static_cast<std::uint8_t>(0x60 + i)));
    spec.properties.push_back(PropertySpec::objects(pid(0x1C20, 9), targets));
    for (std::size_t i = 0; i < references; ++i) ids.emplace(targets[i].guid, static_cast<std::uint32_t>(i));
  }
  return encode_property_set(spec, ids, /*pad=*/false);
}

std::size_t streams_end(ByteView clear) {
  StoreCursor cursor(clear, 0);
  auto streams = read_reference_streams(cursor);
  EXPECT_TRUE(streams);
  return static_cast<std::size_t>(cursor.offset());
}

TEST(ProtectedPayloads, PropertyPayloadsRoundTrip) {
  const SectionKey key = test_key();
  const auto iv = counting_block(0xA0);
  struct Case {
    const char* label;
    Bytes clear;
    std::size_t filler;
  };
  // A PropertySet of 14 bytes takes no filler (2 + 14 = 16); one of 15 takes 15.
  const std::vector<Case> cases = {
      {"14 bytes of property set", clear_form(4), 0},
      {"15 bytes of property set", clear_form(5), 15},
      {"with references in the clear", clear_form(9, 3), 3},
      {"a long set", clear_form(1000, 2), (16 - (2 + 1000 + 10 + 4 + 4) % 16) % 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::size_t s = streams_end(c.clear);
    auto payload = encrypt_property_payload(key, c.clear, iv);
    ASSERT_TRUE(payload) << payload.error();
    EXPECT_EQ(payload->size() % 8, 0u);
    EXPECT_TRUE(std::equal(c.clear.begin(), c.clear.begin() + static_cast<std::ptrdiff_t>(s), payload->begin()))
        << "the reference streams stay in the clear";
    const std::uint32_t e = load_u32(payload->data() + s);
    EXPECT_EQ(e, 16 + 2 + (c.clear.size() - s) + c.filler);
    EXPECT_TRUE(std::equal(iv.begin(), iv.end(), payload->begin() + static_cast<std::ptrdiff_t>(s + 4)));
    EXPECT_EQ(payload->size() - (s + 4 + e), (8 - (s + 4 + e) % 8) % 8) << "only alignment follows";

    // The ciphertext decrypts to the filler count, the set and the filler.
    Bytes plain(payload->begin() + static_cast<std::ptrdiff_t>(s + 20), payload->begin() + static_cast<std::ptrdiff_t>(s + 4 + e));
    ASSERT_TRUE(aes_cbc_decrypt(key.key, iv, plain));
    EXPECT_EQ(load_u16(plain.data()), c.filler);

    auto clear = decrypt_property_payload(key, *payload);
    ASSERT_TRUE(clear) << clear.error();
    EXPECT_EQ(Bytes(clear->view().begin(), clear->view().end()), c.clear);
  }
}

TEST(ProtectedPayloads, PropertyPayloadFailures) {
  const SectionKey key = test_key();
  const auto iv = counting_block(0xA0);
  const Bytes clear = clear_form(4);  // s = 4, e = 32, payload 4 + 4 + 32 = 40 bytes
  const Bytes good = *encrypt_property_payload(key, clear, iv);
  ASSERT_EQ(good.size(), 40u);
  // An OIDs stream without objects and without further streams: s = 4.
  constexpr std::uint32_t kNoStreams = 0x80000000u;
  // The length e, then e bytes.
  auto with_e = [](std::uint32_t e) {
    Bytes payload = ByteWriter().u32(kNoStreams).u32(e).data;
    payload.resize(payload.size() + e, 0x11);
    return payload;
  };
  // A payload whose plaintext begins with the given filler count (then zeros).
  auto with_plain = [&](Bytes plain) {
    Bytes payload = ByteWriter().u32(kNoStreams).u32(static_cast<std::uint32_t>(16 + plain.size())).bytes(iv).data;
    aes_cbc_encrypt(key.key, iv, plain);
    payload.insert(payload.end(), plain.begin(), plain.end());
    return payload;
  };
  Bytes filler_16(16, 0);
  filler_16[0] = 16;
  Bytes filler_15(16, 0);
  filler_15[0] = 15;  // 2 + 15 bytes do not fit in 16
  Bytes not_a_set(16, 0);
  not_a_set[0] = 0;
  not_a_set[2] = 0xFF;  // cProperties 0xFF with nothing after it
  Bytes eight_more = good;
  eight_more.resize(good.size() + 8, 0);
  Bytes nonzero_tail = with_e(32);
  Bytes short_by_one = with_e(40);
  short_by_one.pop_back();
  nonzero_tail.insert(nonzero_tail.end(), {0, 0, 1});
  struct Case {
    const char* label;
    Bytes payload;
    ProtectionError error;
  };
  const std::vector<Case> cases = {
      {"unreadable reference streams", Bytes{1, 0}, store("Truncated structure", 0)},
      {"no encrypted length", ByteWriter().u32(kNoStreams).u16(0).data, store("Truncated structure", 4)},
      {"fewer bytes than the length says", short_by_one, store("Truncated structure", 8)},
      {"8 bytes after the encrypted part", eight_more, store("Invalid encrypted property alignment")},
      {"a non-zero byte after it", nonzero_tail, store("Invalid encrypted property alignment")},
      {"no room for an IV", with_e(15), store("Missing encrypted property IV")},
      {"an IV and no ciphertext", with_e(16), store("Missing encrypted property padding count")},
      {"e = 24: half a block", with_e(24), store("Encrypted payload is not block aligned")},
      {"a filler count of 16", with_plain(filler_16), store("Invalid encrypted property padding count")},
      {"more filler than plaintext", with_plain(filler_15), store("Invalid encrypted property padding count")},
      {"a clear form that is no property set", with_plain(not_a_set), store("Truncated structure", 6)},
  };
  for (const Case& c : cases) {
    auto result = decrypt_property_payload(key, c.payload);
    ASSERT_FALSE(result) << c.label;
    EXPECT_EQ(result.error(), c.error) << c.label << ": " << result.error();
  }
  // A wrong key shows as one of those failures, never as success with other bytes.
  const SectionKey other(counting_block(0x41), counting_block(0x90));
  EXPECT_FALSE(decrypt_property_payload(other, good));
  EXPECT_EQ(encrypt_property_payload(key, Bytes{1, 0}, iv).error(), store("Truncated structure", 0));
}

TEST(ProtectedPayloads, FilePayloads) {
  const SectionKey key = test_key();
  struct Case {
    std::size_t size;
    std::size_t stored;
  };
  for (const Case& c : std::vector<Case>{{0, 0}, {1, 16}, {8, 16}, {9, 32}, {24, 32}, {25, 48}, {1000, 1008}}) {
    Bytes data(c.size);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7);
    auto payload = encrypt_file_payload(key, data);
    ASSERT_TRUE(payload) << c.size;
    EXPECT_EQ(payload->size(), c.stored) << c.size;
    if (c.size) {
      Bytes plain = *payload;
      ASSERT_TRUE(aes_cbc_decrypt(key.key, key.file_iv, plain));
      EXPECT_EQ(load_u64(plain.data()), c.size) << "one chain under the file IV";
    }
    auto back = decrypt_file_payload(key, *payload);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(Bytes(back->view().begin(), back->view().end()), data) << c.size;
  }

  auto encrypted = [&](Bytes plain) {
    aes_cbc_encrypt(key.key, key.file_iv, plain);
    return plain;
  };
  struct Failure {
    const char* label;
    Bytes payload;
    ProtectionError error;
  };
  const std::vector<Failure> failures = {
      {"not whole blocks", Bytes(20, 1), store("Encrypted payload is not block aligned")},
      {"a length beyond the data", encrypted(ByteWriter().u64(9).zeros(8).data), store("Invalid encrypted file length")},
      {"a huge length", encrypted(ByteWriter().u64(~0ull).zeros(8).data), store("Invalid encrypted file length")},
      {"16 bytes of filler", encrypted(ByteWriter().u64(0).zeros(24).data), store("Invalid encrypted file length")},
  };
  for (const Failure& f : failures) {
    EXPECT_EQ(decrypt_file_payload(key, f.payload).error(), f.error) << f.label;
  }
  auto fifteen = decrypt_file_payload(key, encrypted(ByteWriter().u64(1).zeros(8).data));
  ASSERT_TRUE(fifteen) << "one byte and 15 of filler";
  EXPECT_EQ(fifteen->size(), 1u);
}

}  // namespace payloads_test
}  // namespace
}  // namespace onestore
