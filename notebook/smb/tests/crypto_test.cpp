// Known answers of the primitives the sign-in, signing and encryption rest on.
#include "notebook/smb/crypto.hpp"

#include <gtest/gtest.h>

#include "notebook/smb/ntlm.hpp"

namespace notebook::smb {
namespace {
namespace crypto_test {

Bytes hex(std::string_view text) {
  Bytes out;
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
    out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(text.substr(i, 2)), nullptr, 16)));
  }
  return out;
}
template <class C>
Bytes bytes_of(const C& c) {
  return Bytes(c.begin(), c.end());
}
ByteSpan text(std::string_view s) { return ByteSpan(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()); }

TEST(SmbCrypto, LegacyAlgorithmsFromThePrivateContext) {
  EXPECT_EQ(bytes_of(*md4(text(""))), hex("31d6cfe0d16ae931b73c59d7e0c089c0"));
  EXPECT_EQ(bytes_of(*md4(text("abc"))), hex("a448017aaf21d8525fc10ae87aa6729d"));
  EXPECT_EQ(*rc4(text("Key"), text("Plaintext")), hex("bbf316e8d940af0ad3"));
}

TEST(SmbCrypto, MacsAndHashes) {
  Bytes key = hex("2b7e151628aed2a6abf7158809cf4f3c");
  const ByteSpan empty[] = {ByteSpan{}};
  EXPECT_EQ(bytes_of(*aes_cmac(key, empty)), hex("bb1d6929e95937287fa37d129b756746"));
  Bytes block = hex("6bc1bee22e409f96e93d7e117393172a");
  const ByteSpan one[] = {block};
  EXPECT_EQ(bytes_of(*aes_cmac(key, one)), hex("070a16b46b4d4144f79bdd9dd04a287c"));
  const ByteSpan quick[] = {text("what do ya want "), text("for nothing?")};
  EXPECT_EQ(bytes_of(*hmac_md5(text("Jefe"), quick)), hex("750c783e6ab0b503eaa86e310a5db738"));
  EXPECT_EQ(bytes_of(*hmac_sha256(text("Jefe"), quick)),
            hex("5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"));
  const ByteSpan abc[] = {text("a"), text("bc")};
  EXPECT_EQ(bytes_of(*sha512(abc)), hex("ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
                                        "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f"));
}

TEST(SmbCrypto, AeadRoundTripsAndRefusesAChangedByte) {
  for (auto cipher : {AeadCipher::Aes128Ccm, AeadCipher::Aes128Gcm, AeadCipher::Aes256Ccm, AeadCipher::Aes256Gcm}) {
    Bytes key(aead_key_length(cipher), 7);
    Bytes nonce(aead_nonce_length(cipher), 3);
    Bytes aad = hex("0102030405");
    Bytes data(1000, 0x5A);
    auto tag = aead_encrypt(cipher, key, nonce, aad, data);
    ASSERT_TRUE(tag);
    EXPECT_NE(data, Bytes(1000, 0x5A));
    Bytes changed = data;
    changed[500] ^= 1;
    EXPECT_FALSE(aead_decrypt(cipher, key, nonce, aad, changed, *tag));
    Bytes other_aad = hex("0102030406");
    Bytes copy = data;  // decryption works in place, so each attempt gets its own copy
    EXPECT_FALSE(aead_decrypt(cipher, key, nonce, other_aad, copy, *tag));
    ASSERT_TRUE(aead_decrypt(cipher, key, nonce, aad, data, *tag));
    EXPECT_EQ(data, Bytes(1000, 0x5A));
  }
}

TEST(SmbCrypto, GmacDependsOnEveryByte) {
  Bytes key(16, 1);
  Bytes nonce(12, 2);
  Bytes message(200, 9);
  const ByteSpan parts[] = {message};
  auto a = aes_gmac(key, nonce, parts);
  message[199] ^= 0x80;
  const ByteSpan changed[] = {message};
  auto b = aes_gmac(key, nonce, changed);
  ASSERT_TRUE(a && b);
  EXPECT_NE(*a, *b);
}

TEST(SmbCrypto, KeyDerivationTakesItsLengthFromTheBits) {
  Bytes key(16, 0x11);
  auto k16 = derive_key(key, text("SMBSigningKey"), text("context"), 16);
  auto k32 = derive_key(key, text("SMBSigningKey"), text("context"), 32);
  ASSERT_TRUE(k16 && k32);
  EXPECT_EQ(k16->size(), 16u);
  EXPECT_EQ(k32->size(), 32u);
  // L is part of the input, so the short key is not the long key's start.
  EXPECT_NE(Bytes(k16->view().begin(), k16->view().end()), Bytes(k32->view().begin(), k32->view().begin() + 16));
}

TEST(Ntlm, OneWayFunctionOfTheUserAndDomain) {
  auto key = ntowf_v2("User", "Password", "Domain");
  ASSERT_TRUE(key);
  EXPECT_EQ(Bytes(key->view().begin(), key->view().end()), hex("0c868a403bfd7a93a3001ef22ef02e3f"));
  // The user name is upper-cased, the domain is not.
  auto lower = ntowf_v2("user", "Password", "Domain");
  EXPECT_EQ(Bytes(lower->view().begin(), lower->view().end()), hex("0c868a403bfd7a93a3001ef22ef02e3f"));
  auto domain = ntowf_v2("User", "Password", "DOMAIN");
  EXPECT_NE(Bytes(domain->view().begin(), domain->view().end()), hex("0c868a403bfd7a93a3001ef22ef02e3f"));
}

}  // namespace crypto_test
}  // namespace
}  // namespace notebook::smb
