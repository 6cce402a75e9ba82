// The primitives and the password key against values computed independently (a one-off script over a
// general-purpose hash and cipher library; AES against the published CBC-AES128 example vectors).
#include "onestore/protected/crypto/password.hpp"
#include "onestore/protected/crypto/primitives.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "onestore/protected/crypto/key.hpp"
#include "onestore/protected/tests/protection_fixture.hpp"

namespace onestore {
namespace {
namespace crypto_test {

using testing::Bytes;
using testing::counting_block;

Bytes hex(std::string_view text) {
  Bytes out;
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(text.substr(i, 2)), nullptr, 16)));
  return out;
}

template <std::size_t N>
Bytes vec(const std::array<std::uint8_t, N>& a) {
  return Bytes(a.begin(), a.end());
}

TEST(ProtectedCrypto, AesCbcMatchesTheExampleVectors) {
  AesKey key{};
  AesIv iv{};
  const Bytes k = hex("2b7e151628aed2a6abf7158809cf4f3c");
  const Bytes v = hex("000102030405060708090a0b0c0d0e0f");
  std::copy(k.begin(), k.end(), key.begin());
  std::copy(v.begin(), v.end(), iv.begin());
  const Bytes plain = hex(
      "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
      "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
  const Bytes cipher = hex(
      "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
      "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7");
  Bytes buffer = plain;
  aes_cbc_encrypt(key, iv, buffer);
  EXPECT_EQ(buffer, cipher);
  ASSERT_TRUE(aes_cbc_decrypt(key, iv, buffer));
  EXPECT_EQ(buffer, plain);

  Bytes empty;
  EXPECT_TRUE(aes_cbc_decrypt(key, iv, empty));
  for (std::size_t size : {1u, 15u, 17u, 24u}) {
    Bytes odd(size, 0xAA);
    EXPECT_EQ(aes_cbc_decrypt(key, iv, odd).error(),
              ProtectionError::from_store(Error{0, "Encrypted payload is not block aligned"}))
        << size;
    EXPECT_EQ(odd, Bytes(size, 0xAA)) << "left as it was";
  }

  // A decryptor keeps the key for many buffers, each with its own IV: the whole chain, then its last
  // three blocks with the first ciphertext block as their IV, then the whole chain again.
  const AesCbcDecryptor decryptor(key);
  AesIv second{};
  std::copy_n(cipher.begin(), 16, second.begin());
  const struct {
    AesIv iv;
    std::size_t from;
  } runs[] = {{iv, 0}, {second, 16}, {iv, 0}};
  for (const auto& run : runs) {
    const ByteView in = ByteView(cipher).subspan(run.from);
    Bytes out(in.size());
    ASSERT_TRUE(decryptor.decrypt(run.iv, in, out));
    EXPECT_EQ(out, Bytes(plain.begin() + static_cast<std::ptrdiff_t>(run.from), plain.end())) << run.from;
  }
  Bytes none;
  EXPECT_TRUE(decryptor.decrypt(iv, {}, none));
  Bytes odd(24, 0);
  EXPECT_EQ(decryptor.decrypt(iv, Bytes(24, 0xAA), odd).error(),
            ProtectionError::from_store(Error{0, "Encrypted payload is not block aligned"}));
}

TEST(ProtectedCryptoDeathTest, EncryptingPartOfABlockEndsTheProgram) {
  AesKey key{};
  AesIv iv{};
  Bytes odd(20);
  EXPECT_DEATH(aes_cbc_encrypt(key, iv, odd), "block aligned");
}

TEST(ProtectedCrypto, PasswordHash) {
  const auto salt = counting_block(0);
  struct Case {
    const char* label;
    std::string password;
    std::uint32_t spins;
    Bytes expected;
  };
  const std::vector<Case> cases = {
      {"the empty password is the salt alone", "", 0,
       {0x56, 0x17, 0x8B, 0x86, 0xA5, 0x7F, 0xAC, 0x22, 0x89, 0x9A, 0x99, 0x64, 0x18, 0x5C, 0x2C, 0xC9, 0x6E, 0x7D, 0xA5, 0x89}},
      {"no spins leave H0", "Password1!", 0,
       {0x9B, 0x8F, 0x1F, 0xAF, 0x10, 0x96, 0x00, 0x34, 0xB0, 0x92, 0x79, 0xB9, 0x0F, 0xCF, 0xD3, 0x1D, 0xC3, 0x39, 0x60, 0x5C}},
      {"one spin", "Password1!", 1,
       {0xFD, 0x2C, 0xF2, 0xC4, 0x18, 0xB6, 0x79, 0x53, 0x4C, 0x81, 0x3E, 0x1F, 0x16, 0xDC, 0x92, 0x61, 0x83, 0x8B, 0xC5, 0x66}},
      {"the iteration number counts up", "Password1!", 3,
       {0xCB, 0x69, 0x25, 0xAC, 0x29, 0x3D, 0x8E, 0x63, 0xC8, 0x5E, 0x95, 0xF5, 0xF9, 0x02, 0x3F, 0x4E, 0x72, 0x7F, 0xC2, 0x29}},
      {"characters beyond U+FFFF as surrogate pairs", "p\u00e4ssw\u00f6rd\U0001F600", 2,
       {0xBD, 0xE2, 0xBB, 0x17, 0x30, 0x8A, 0x07, 0x6F, 0x44, 0x85, 0x9F, 0xBA, 0x22, 0x6E, 0xF4, 0x23, 0xEF, 0xAC, 0x4A, 0xDF}},
      {"an ill-formed byte counts as U+FFFD", "a\xff" "b", 1,
       {0xF8, 0x13, 0x44, 0xFA, 0x99, 0x9E, 0xED, 0x9A, 0x1B, 0xF7, 0x66, 0x31, 0x99, 0x62, 0xA4, 0xCD, 0xA0, 0x57, 0xFE, 0x84}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(vec(password_hash(salt, c.password, c.spins).bytes), c.expected) << c.label;
  }
  // Longer than the hashing buffer: the same as the units hashed all at once.
  const std::string long_password(300, 'x');
  Sha1 h0;
  h0.update(salt);
  for (char c : long_password) h0.update(Bytes{static_cast<std::uint8_t>(c), 0});
  EXPECT_EQ(vec(password_hash(salt, long_password, 0).bytes), vec(h0.finish()));
}

TEST(ProtectedCrypto, BlockKeyHash) {
  const PasswordHash hash = password_hash(counting_block(0), "Password1!", 3);
  namespace p = protection;
  EXPECT_EQ(vec(block_key_hash(hash.view(), p::kVerifierInputBlockKey).bytes),
            (Bytes{0xC3, 0xAC, 0xF2, 0x3B, 0x7D, 0xC8, 0x8F, 0xFF, 0x02, 0x12, 0xC2, 0x32, 0x62, 0x68, 0x7B, 0xB1}));
  EXPECT_EQ(vec(block_key_hash(hash.view(), p::kVerifierHashBlockKey).bytes),
            (Bytes{0x89, 0x84, 0xD8, 0x24, 0x87, 0xC6, 0x0F, 0x1A, 0xFC, 0x53, 0x06, 0x54, 0x85, 0x04, 0x79, 0xE8}));
  EXPECT_EQ(vec(block_key_hash(hash.view(), p::kKeyValueBlockKey).bytes),
            (Bytes{0xD4, 0xA9, 0xED, 0x73, 0x48, 0xE7, 0xF4, 0xCC, 0x72, 0x57, 0x3D, 0xAA, 0x47, 0x65, 0x6F, 0xCA}));
}

TEST(ProtectedCrypto, ConstantTimeEqual) {
  EXPECT_TRUE(constant_time_equal(Bytes{1, 2, 3}, Bytes{1, 2, 3}));
  EXPECT_FALSE(constant_time_equal(Bytes{1, 2, 3}, Bytes{1, 2, 4}));
  EXPECT_FALSE(constant_time_equal(Bytes{9, 2, 3}, Bytes{1, 2, 3}));
  EXPECT_FALSE(constant_time_equal(Bytes{1, 2}, Bytes{1, 2, 3}));
  EXPECT_TRUE(constant_time_equal(Bytes{}, Bytes{}));
}

// Key material is wiped where it lay when its holder ends, and a move leaves no copy behind.
TEST(ProtectedCrypto, SectionKeysAreWipedAndNeverCopied) {
  static_assert(!std::is_copy_constructible_v<SectionKey> && !std::is_copy_assignable_v<SectionKey>);
  alignas(SectionKey) std::array<std::uint8_t, sizeof(SectionKey)> storage{};
  auto* key = new (storage.data()) SectionKey(counting_block(1), counting_block(0x81));
  SectionKey moved(std::move(*key));
  EXPECT_EQ(vec(moved.key), vec(counting_block(1)));
  EXPECT_EQ(vec(moved.file_iv), vec(counting_block(0x81)));
  EXPECT_TRUE(std::ranges::all_of(storage, [](std::uint8_t b) { return b == 0; })) << "the source of a move";
  *key = std::move(moved);
  EXPECT_EQ(vec(key->key), vec(counting_block(1)));
  key->~SectionKey();
  EXPECT_TRUE(std::ranges::all_of(storage, [](std::uint8_t b) { return b == 0; })) << "a destroyed key";
}

TEST(ProtectedCrypto, ProtectionErrorsAsStoreErrors) {
  struct Case {
    ProtectionError error;
    Error store;
    std::string text;
  };
  const std::vector<Case> cases = {
      {ProtectionError::wrong_password(), {0, "The password did not match the section verifier"},
       "The password did not match the section verifier"},
      {ProtectionError::unsupported_format(), {0, "This protection format is not supported"},
       "This protection format is not supported"},
      {ProtectionError::work_limit(), {0, "Opening the protected section exceeded its work limit"},
       "Opening the protected section exceeded its work limit"},
      {ProtectionError::from_store({42, "Truncated structure"}), {42, "Truncated structure"},
       "Truncated structure at byte 42"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(to_store_error(c.error), c.store);
    EXPECT_EQ(to_string(c.error), c.text);
  }
}

TEST(ProtectedCrypto, WorkBudgetDraws) {
  WorkBudget budget;
  EXPECT_EQ(budget.spins, 1000000u);
  EXPECT_EQ(budget.bytes, 268435456u);
  EXPECT_EQ(budget.objects, 1000000u);
  EXPECT_TRUE(draw_budget(budget.objects, 1000000));
  EXPECT_EQ(budget.objects, 0u);
  EXPECT_TRUE(draw_budget(budget.objects, 0));
  EXPECT_FALSE(draw_budget(budget.bytes, 268435457));
  EXPECT_EQ(budget.bytes, 268435456u) << "a refused draw takes nothing";
}

}  // namespace crypto_test
}  // namespace
}  // namespace onestore
