// The cryptographic primitives of password protection, over OpenSSL's EVP interface: SHA-1, AES-128 in
// CBC chaining without a padding scheme (EVP picks the processor's AES instructions at run time where
// there are any), the system random source and a constant-time comparison.
//
// CBC here is the textbook chain: P(i) = D(C(i)) xor C(i-1), C(i) = E(P(i) xor C(i-1)), C(-1) = IV.
// Every context is freed with EVP's free calls, which overwrite the expanded key, the chaining block and
// the digest state with zeros before releasing them, on success and on failure alike.
#pragma once

#include <array>
#include <cstdint>
#include <span>

struct evp_md_ctx_st;
struct evp_cipher_ctx_st;

#include "onestore/protected/crypto/key.hpp"
#include "onestore/support/error.hpp"

namespace onestore {

using Sha1Digest = std::array<std::uint8_t, 20>;
using AesKey = std::array<std::uint8_t, 16>;
using AesIv = std::array<std::uint8_t, 16>;

// An incremental SHA-1. The digest state is wiped when the object is destroyed. A digest that cannot be
// computed (OpenSSL without SHA-1) ends the program.
class Sha1 {
 public:
  Sha1();
  Sha1(const Sha1&) = delete;
  Sha1& operator=(const Sha1&) = delete;
  ~Sha1();

  void update(ByteView bytes);
  // The digest of everything given since construction or the last call; the hash starts over.
  Sha1Digest finish();
  // The same, written to `out` (which may be part of the next input) with no copy in between.
  void finish_into(std::span<std::uint8_t, 20> out);

 private:
  struct evp_md_ctx_st* context_;  // OpenSSL's EVP_MD_CTX
};

Sha1Digest sha1(ByteView bytes);

// Decrypts `buffer` in place. "Encrypted payload is not block aligned" (Store, offset 0) when its
// length is not a multiple of 16; an empty buffer is valid.
ProtectionResult<void> aes_cbc_decrypt(const AesKey& key, const AesIv& iv, std::span<std::uint8_t> buffer);
// AES-128-CBC decryption of many buffers under one key: the key is expanded once, and each buffer only
// sets its IV, so that a section's many small payloads do not each pay for a context and a key schedule.
// The expanded key is wiped when the decryptor is destroyed. Used by one thread at a time.
class AesCbcDecryptor {
 public:
  explicit AesCbcDecryptor(const AesKey& key);
  AesCbcDecryptor(const AesCbcDecryptor&) = delete;
  AesCbcDecryptor& operator=(const AesCbcDecryptor&) = delete;
  ~AesCbcDecryptor();

  // Decrypts `in` into `out` (of the same length; they may be the same bytes). "Encrypted payload is not
  // block aligned" (Store, offset 0) when the length is not a multiple of 16; an empty one is valid.
  ProtectionResult<void> decrypt(const AesIv& iv, ByteView in, std::span<std::uint8_t> out) const;

 private:
  struct evp_cipher_ctx_st* context_;  // OpenSSL's EVP_CIPHER_CTX, holding the expanded key
};

// Encrypts `buffer` in place. Callers pass whole blocks; any other length ends the program.
void aes_cbc_encrypt(const AesKey& key, const AesIv& iv, std::span<std::uint8_t> buffer);

// Fills `out` from the system random source. "System random source failed" (Store, offset 0).
ProtectionResult<void> random_bytes(std::span<std::uint8_t> out);

// Whether the two equally long ranges hold the same bytes; takes the same time whichever bytes differ.
bool constant_time_equal(ByteView a, ByteView b);

}  // namespace onestore
