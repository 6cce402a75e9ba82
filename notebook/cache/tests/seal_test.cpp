// Sealed queue rows and keyed payload names under section keys.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "notebook/cache/seal.hpp"
#include "onestore/support/base64.hpp"

namespace notebook {
namespace {
namespace seal_test {

using Bytes = std::vector<std::uint8_t>;

onestore::SectionKey key_of(std::uint8_t fill) {
  std::array<std::uint8_t, 16> key{};
  key.fill(fill);
  return onestore::SectionKey(key, {});
}

std::string failure_of(const NotebookResult<Bytes>& result) {
  if (result) return "opened";
  return std::string(io_error_kind_text(result.error().io()->kind)) + "|" + to_string(result.error());
}

constexpr const char* kNotOpened = "invalid data|A sealed queue row does not open under the section's key";

TEST(SealedRows, AreTwentyEightBytesLongerAndOpenToThePlaintext) {
  const auto key = key_of(1);
  for (const Bytes& plaintext : {Bytes{}, Bytes{'x'}, Bytes(1000, 0x5A)}) {
    auto first = seal_queue_row(key, RowKind::Payload, plaintext);
    auto second = seal_queue_row(key, RowKind::Payload, plaintext);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->size(), plaintext.size() + 28);
    EXPECT_NE(*first, *second);  // a fresh nonce for every row
    for (const auto& row : {*first, *second}) {
      auto opened = open_queue_row(key, RowKind::Payload, row);
      ASSERT_TRUE(opened) << to_string(opened.error());
      EXPECT_EQ(*opened, plaintext);
    }
  }
}

TEST(SealedRows, MatchAesGcmOfTheDerivedKey) {
  // The row is the nonce, then AES-256-GCM under HMAC-SHA-256(section key, queue label) with the kind as
  // associated data: decrypt it here with OpenSSL directly.
  const auto key = key_of(7);
  const Bytes plaintext{'h', 'e', 'l', 'l', 'o'};
  auto row = seal_queue_row(key, RowKind::Edit, plaintext);
  ASSERT_TRUE(row);
  const auto derived = derive_queue_key(key, kQueueLabel);
  std::array<std::uint8_t, 32> expected_key{};
  unsigned int length = 0;
  ASSERT_NE(HMAC(EVP_sha256(), key.key.data(), 16, reinterpret_cast<const std::uint8_t*>(kQueueLabel.data()),
                 kQueueLabel.size(), expected_key.data(), &length), nullptr);
  EXPECT_EQ(derived, expected_key);
  EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
  int n = 0;
  Bytes out(plaintext.size());
  ASSERT_EQ(EVP_DecryptInit_ex(context, EVP_aes_256_gcm(), nullptr, derived.data(), row->data()), 1);
  ASSERT_EQ(EVP_DecryptUpdate(context, nullptr, &n, reinterpret_cast<const std::uint8_t*>("edit"), 4), 1);
  ASSERT_EQ(EVP_DecryptUpdate(context, out.data(), &n, row->data() + 12, 5), 1);
  ASSERT_EQ(EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_SET_TAG, 16, row->data() + 17), 1);
  EXPECT_EQ(EVP_DecryptFinal_ex(context, out.data() + n, &n), 1);
  EVP_CIPHER_CTX_free(context);
  EXPECT_EQ(out, plaintext);
}

TEST(SealedRows, DamagedShortOrForeignRowsDoNotOpen) {
  const auto key = key_of(1);
  auto row = seal_queue_row(key, RowKind::Edit, Bytes{1, 2, 3, 4});
  ASSERT_TRUE(row);
  EXPECT_EQ(failure_of(open_queue_row(key, RowKind::Edit, Bytes(11, 0))),
            "invalid data|A sealed queue row is truncated");
  for (std::size_t size = 12; size <= 27; ++size) {
    EXPECT_EQ(failure_of(open_queue_row(key, RowKind::Edit, Bytes(size, 0))), kNotOpened) << size;
  }
  EXPECT_EQ(failure_of(open_queue_row(key, RowKind::Payload, *row)), kNotOpened);  // swapped kind
  EXPECT_EQ(failure_of(open_queue_row(key_of(2), RowKind::Edit, *row)), kNotOpened);  // another section
  for (std::size_t bit = 0; bit < row->size() * 8; ++bit) {
    Bytes flipped = *row;
    flipped[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
    ASSERT_EQ(failure_of(open_queue_row(key, RowKind::Edit, flipped)), kNotOpened) << bit;
  }
}

TEST(PayloadNames, AreKeyedAndStable) {
  const Bytes bytes{'p', 'i', 'c'};
  const auto name = payload_name(key_of(1), bytes);
  EXPECT_EQ(name.size(), 64u);
  EXPECT_EQ(name.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(payload_name(key_of(1), bytes), name);
  EXPECT_NE(payload_name(key_of(2), bytes), name);
  // Not the plain SHA-256 name of the bytes.
  std::array<std::uint8_t, 32> digest{};
  unsigned int length = 0;
  ASSERT_EQ(EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr), 1);
  std::string plain;
  for (const auto b : digest) {
    static constexpr char kDigits[] = "0123456789abcdef";
    plain += kDigits[b >> 4];
    plain += kDigits[b & 15];
  }
  EXPECT_NE(name, plain);
}

TEST(SealedEditTexts, TravelAsBase64) {
  const auto key = key_of(3);
  auto sealed = seal_edit_text(key, "{\"at\":1}");
  ASSERT_TRUE(sealed);
  auto row = onestore::json::base64_decode(*sealed);
  ASSERT_TRUE(row);
  EXPECT_EQ(row->size(), 8u + 28u);
  auto opened = open_edit_text(key, *sealed);
  ASSERT_TRUE(opened);
  EXPECT_EQ(*opened, "{\"at\":1}");
  for (const std::string& damaged : {*sealed + "!", sealed->substr(1), std::string("AAA"), std::string("AA=A")}) {
    auto refused = open_edit_text(key, damaged);
    ASSERT_FALSE(refused) << damaged;
    EXPECT_EQ(to_string(refused.error()), "A sealed queued edit is damaged") << damaged;
  }
}

}  // namespace seal_test
}  // namespace
}  // namespace notebook
