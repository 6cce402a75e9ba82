// The cryptography of the SMB client, through OpenSSL 3.
//
// MD4 and RC4, which only the NTLM sign-in needs, come from OpenSSL's legacy provider loaded into a
// private library context of this module: the process's default context never gets the legacy
// algorithms. Everything else uses the default context.
//
// Key material lives in `SecretBytes`, which wipes itself when it is destroyed or cleared.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "onestore/support/secret.hpp"

#include "notebook/errors/error.hpp"

namespace notebook::smb {

using Bytes = std::vector<std::uint8_t>;
using ByteSpan = std::span<const std::uint8_t>;

// Key material lives in the store library's SecretBytes: fixed capacity, wiped before it is freed.
using onestore::SecretBytes;

// Overwrites memory so that the compiler cannot drop the store.
inline void wipe(void* data, std::size_t size) { onestore::wipe({static_cast<std::uint8_t*>(data), size}); }

// Every function fails only when OpenSSL does (a missing algorithm, an allocation); the failure is an
// IoError of kind Other naming the algorithm.
IoResult<std::array<std::uint8_t, 16>> md4(ByteSpan data);
IoResult<std::array<std::uint8_t, 16>> hmac_md5(ByteSpan key, std::span<const ByteSpan> parts);
IoResult<std::array<std::uint8_t, 32>> hmac_sha256(ByteSpan key, std::span<const ByteSpan> parts);
IoResult<std::array<std::uint8_t, 64>> sha512(std::span<const ByteSpan> parts);
IoResult<std::array<std::uint8_t, 16>> aes_cmac(ByteSpan key, std::span<const ByteSpan> parts);
// RC4 of `data` under `key` in one go (the stream starts afresh).
IoResult<Bytes> rc4(ByteSpan key, ByteSpan data);

// The counter-mode key derivation with HMAC-SHA256 as its function: K(1) = HMAC(key, 00000001 ||
// label || 00 || context || L), L the output length in bits (big-endian 32 bits); 16 or 32 bytes.
IoResult<SecretBytes> derive_key(ByteSpan key, ByteSpan label, ByteSpan context, std::size_t length);

enum class AeadCipher : std::uint8_t { Aes128Ccm = 1, Aes128Gcm = 2, Aes256Ccm = 3, Aes256Gcm = 4 };
inline std::size_t aead_key_length(AeadCipher c) {
  return c == AeadCipher::Aes256Ccm || c == AeadCipher::Aes256Gcm ? 32 : 16;
}
inline std::size_t aead_nonce_length(AeadCipher c) {
  return c == AeadCipher::Aes128Ccm || c == AeadCipher::Aes256Ccm ? 11 : 12;
}

// Authenticated encryption with a 16-byte tag; `data` is changed in place. Decryption with a tag that
// does not match fails with InvalidData.
IoResult<std::array<std::uint8_t, 16>> aead_encrypt(AeadCipher cipher, ByteSpan key, ByteSpan nonce, ByteSpan aad,
                                                    std::span<std::uint8_t> data);
IoResult<void> aead_decrypt(AeadCipher cipher, ByteSpan key, ByteSpan nonce, ByteSpan aad,
                            std::span<std::uint8_t> data, ByteSpan tag);
// AES-128-GCM with no plaintext: the tag over `parts` as additional data.
IoResult<std::array<std::uint8_t, 16>> aes_gmac(ByteSpan key, ByteSpan nonce, std::span<const ByteSpan> parts);

// Bytes from the system's random source.
IoResult<void> random_bytes(std::span<std::uint8_t> out);

}  // namespace notebook::smb
