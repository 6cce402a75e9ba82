// OpenSSL behind the SMB client's cryptography. Algorithms are fetched once per process; contexts are
// made per call, which costs little beside the messages they work on.
#include "notebook/smb/crypto.hpp"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/provider.h>
#include <openssl/rand.h>

#include <cstring>
#include <limits>
#include <memory>
#include <mutex>

namespace notebook::smb {
namespace {

std::unexpected<IoError> crypto_failure(std::string_view what) {
  return io_fail(IoErrorKind::Other, std::string(what) + " is not available from the cryptography library");
}

// The private library context holding the legacy algorithms (and the default provider beside them,
// which the legacy provider needs for its own work).
struct LegacyContext {
  OSSL_LIB_CTX* context = nullptr;
  EVP_MD* md4 = nullptr;
  EVP_CIPHER* rc4 = nullptr;
  LegacyContext() {
    context = OSSL_LIB_CTX_new();
    if (!context) return;
    if (!OSSL_PROVIDER_load(context, "legacy") || !OSSL_PROVIDER_load(context, "default")) return;
    md4 = EVP_MD_fetch(context, "MD4", nullptr);
    rc4 = EVP_CIPHER_fetch(context, "RC4", nullptr);
  }
};
const LegacyContext& legacy() {
  static const LegacyContext* instance = new LegacyContext();  // lives for the process
  return *instance;
}

struct Algorithms {
  EVP_MAC* hmac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
  EVP_MAC* cmac = EVP_MAC_fetch(nullptr, "CMAC", nullptr);
  EVP_MD* sha512 = EVP_MD_fetch(nullptr, "SHA512", nullptr);
  EVP_CIPHER* aes128gcm = EVP_CIPHER_fetch(nullptr, "AES-128-GCM", nullptr);
  EVP_CIPHER* aes256gcm = EVP_CIPHER_fetch(nullptr, "AES-256-GCM", nullptr);
  EVP_CIPHER* aes128ccm = EVP_CIPHER_fetch(nullptr, "AES-128-CCM", nullptr);
  EVP_CIPHER* aes256ccm = EVP_CIPHER_fetch(nullptr, "AES-256-CCM", nullptr);
};
const Algorithms& algorithms() {
  static const Algorithms* instance = new Algorithms();
  return *instance;
}

struct MacCtxFree {
  void operator()(EVP_MAC_CTX* c) const { EVP_MAC_CTX_free(c); }
};
struct MdCtxFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
struct CipherCtxFree {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};

template <std::size_t N>
IoResult<std::array<std::uint8_t, N>> run_mac(EVP_MAC* mac, const char* name, const OSSL_PARAM* params, ByteSpan key,
                                              std::span<const ByteSpan> parts) {
  if (!mac) return crypto_failure(name);
  std::unique_ptr<EVP_MAC_CTX, MacCtxFree> ctx(EVP_MAC_CTX_new(mac));
  if (!ctx || !EVP_MAC_init(ctx.get(), key.data(), key.size(), params)) return crypto_failure(name);
  for (auto part : parts) {
    if (!part.empty() && !EVP_MAC_update(ctx.get(), part.data(), part.size())) return crypto_failure(name);
  }
  std::array<std::uint8_t, N> out{};
  std::size_t written = 0;
  if (!EVP_MAC_final(ctx.get(), out.data(), &written, out.size()) || written != N) return crypto_failure(name);
  return out;
}

const EVP_CIPHER* aead(AeadCipher c) {
  switch (c) {
    case AeadCipher::Aes128Ccm: return algorithms().aes128ccm;
    case AeadCipher::Aes128Gcm: return algorithms().aes128gcm;
    case AeadCipher::Aes256Ccm: return algorithms().aes256ccm;
    case AeadCipher::Aes256Gcm: return algorithms().aes256gcm;
  }
  return nullptr;
}
bool is_ccm(AeadCipher c) { return c == AeadCipher::Aes128Ccm || c == AeadCipher::Aes256Ccm; }

// Sets up an AEAD context for one message: nonce length, tag length (CCM needs it before the key),
// key and nonce, and for CCM the total length before the additional data.
bool start_aead(EVP_CIPHER_CTX* ctx, AeadCipher cipher, ByteSpan key, ByteSpan nonce, std::size_t length, bool encrypt,
                ByteSpan tag) {
  const EVP_CIPHER* algorithm = aead(cipher);
  if (!algorithm || key.size() != aead_key_length(cipher)) return false;
  if (!EVP_CipherInit_ex2(ctx, algorithm, nullptr, nullptr, encrypt ? 1 : 0, nullptr)) return false;
  if (!EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_SET_IVLEN, static_cast<int>(nonce.size()), nullptr)) return false;
  if (is_ccm(cipher)) {
    void* tag_in = encrypt ? nullptr : const_cast<std::uint8_t*>(tag.data());
    if (!EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_SET_TAG, 16, tag_in)) return false;
  }
  if (!EVP_CipherInit_ex2(ctx, nullptr, key.data(), nonce.data(), encrypt ? 1 : 0, nullptr)) return false;
  if (is_ccm(cipher)) {
    int out_length = 0;
    if (length > static_cast<std::size_t>(std::numeric_limits<int>::max())) return false;
    if (!EVP_CipherUpdate(ctx, nullptr, &out_length, nullptr, static_cast<int>(length))) return false;
  }
  return true;
}

bool feed(EVP_CIPHER_CTX* ctx, std::uint8_t* out, const std::uint8_t* in, std::size_t size) {
  while (size > 0) {
    int chunk = static_cast<int>(std::min<std::size_t>(size, 1 << 30));
    int out_length = 0;
    if (!EVP_CipherUpdate(ctx, out, &out_length, in, chunk)) return false;
    if (out) out += out_length;
    in += chunk;
    size -= static_cast<std::size_t>(chunk);
  }
  return true;
}

}  // namespace


IoResult<std::array<std::uint8_t, 16>> md4(ByteSpan data) {
  const auto& l = legacy();
  if (!l.md4) return crypto_failure("MD4");
  std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
  std::array<std::uint8_t, 16> out{};
  unsigned int written = 0;
  if (!ctx || !EVP_DigestInit_ex2(ctx.get(), l.md4, nullptr) || !EVP_DigestUpdate(ctx.get(), data.data(), data.size()) ||
      !EVP_DigestFinal_ex(ctx.get(), out.data(), &written) || written != 16) {
    return crypto_failure("MD4");
  }
  return out;
}

IoResult<std::array<std::uint8_t, 16>> hmac_md5(ByteSpan key, std::span<const ByteSpan> parts) {
  char digest[] = "MD5";
  OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0), OSSL_PARAM_construct_end()};
  return run_mac<16>(algorithms().hmac, "HMAC-MD5", params, key, parts);
}

IoResult<std::array<std::uint8_t, 32>> hmac_sha256(ByteSpan key, std::span<const ByteSpan> parts) {
  char digest[] = "SHA256";
  OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0), OSSL_PARAM_construct_end()};
  return run_mac<32>(algorithms().hmac, "HMAC-SHA256", params, key, parts);
}

IoResult<std::array<std::uint8_t, 16>> aes_cmac(ByteSpan key, std::span<const ByteSpan> parts) {
  char cipher[] = "AES-128-CBC";
  OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_CIPHER, cipher, 0), OSSL_PARAM_construct_end()};
  return run_mac<16>(algorithms().cmac, "AES-CMAC", params, key, parts);
}

IoResult<std::array<std::uint8_t, 64>> sha512(std::span<const ByteSpan> parts) {
  if (!algorithms().sha512) return crypto_failure("SHA-512");
  std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
  if (!ctx || !EVP_DigestInit_ex2(ctx.get(), algorithms().sha512, nullptr)) return crypto_failure("SHA-512");
  for (auto part : parts) {
    if (!EVP_DigestUpdate(ctx.get(), part.data(), part.size())) return crypto_failure("SHA-512");
  }
  std::array<std::uint8_t, 64> out{};
  unsigned int written = 0;
  if (!EVP_DigestFinal_ex(ctx.get(), out.data(), &written) || written != 64) return crypto_failure("SHA-512");
  return out;
}

IoResult<Bytes> rc4(ByteSpan key, ByteSpan data) {
  const auto& l = legacy();
  if (!l.rc4) return crypto_failure("RC4");
  std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> ctx(EVP_CIPHER_CTX_new());
  if (!ctx || !EVP_CipherInit_ex2(ctx.get(), l.rc4, nullptr, nullptr, 1, nullptr) ||
      !EVP_CIPHER_CTX_set_key_length(ctx.get(), static_cast<int>(key.size())) ||
      !EVP_CipherInit_ex2(ctx.get(), nullptr, key.data(), nullptr, 1, nullptr)) {
    return crypto_failure("RC4");
  }
  Bytes out(data.size());
  if (!feed(ctx.get(), out.data(), data.data(), data.size())) return crypto_failure("RC4");
  return out;
}

IoResult<SecretBytes> derive_key(ByteSpan key, ByteSpan label, ByteSpan context, std::size_t length) {
  const std::uint8_t counter[4] = {0, 0, 0, 1};
  const std::uint8_t zero[1] = {0};
  std::uint32_t bits = static_cast<std::uint32_t>(length * 8);
  const std::uint8_t l[4] = {static_cast<std::uint8_t>(bits >> 24), static_cast<std::uint8_t>(bits >> 16),
                             static_cast<std::uint8_t>(bits >> 8), static_cast<std::uint8_t>(bits)};
  const ByteSpan parts[] = {counter, label, zero, context, l};
  auto block = hmac_sha256(key, parts);
  if (!block) return std::unexpected(block.error());
  SecretBytes out(ByteSpan(block->data(), length));
  wipe(block->data(), block->size());
  return out;
}

IoResult<std::array<std::uint8_t, 16>> aead_encrypt(AeadCipher cipher, ByteSpan key, ByteSpan nonce, ByteSpan aad,
                                                    std::span<std::uint8_t> data) {
  std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> ctx(EVP_CIPHER_CTX_new());
  if (!ctx || !start_aead(ctx.get(), cipher, key, nonce, data.size(), true, {})) return crypto_failure("AES encryption");
  if (!feed(ctx.get(), nullptr, aad.data(), aad.size()) || !feed(ctx.get(), data.data(), data.data(), data.size())) {
    return crypto_failure("AES encryption");
  }
  int out_length = 0;
  std::array<std::uint8_t, 16> tag{};
  if (!EVP_CipherFinal_ex(ctx.get(), nullptr, &out_length) ||
      !EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_AEAD_GET_TAG, 16, tag.data())) {
    return crypto_failure("AES encryption");
  }
  return tag;
}

IoResult<void> aead_decrypt(AeadCipher cipher, ByteSpan key, ByteSpan nonce, ByteSpan aad, std::span<std::uint8_t> data,
                            ByteSpan tag) {
  if (tag.size() != 16) return io_fail(IoErrorKind::InvalidData, "The encrypted message's tag is malformed");
  std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> ctx(EVP_CIPHER_CTX_new());
  if (!ctx || !start_aead(ctx.get(), cipher, key, nonce, data.size(), false, tag)) {
    return crypto_failure("AES decryption");
  }
  if (!is_ccm(cipher) &&
      !EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_AEAD_SET_TAG, 16, const_cast<std::uint8_t*>(tag.data()))) {
    return crypto_failure("AES decryption");
  }
  if (!feed(ctx.get(), nullptr, aad.data(), aad.size())) return crypto_failure("AES decryption");
  // CCM checks the tag in its one update; GCM in its final step.
  if (!feed(ctx.get(), data.data(), data.data(), data.size())) {
    return io_fail(IoErrorKind::InvalidData, "An encrypted message failed its check");
  }
  int out_length = 0;
  if (!is_ccm(cipher) && EVP_CipherFinal_ex(ctx.get(), nullptr, &out_length) <= 0) {
    return io_fail(IoErrorKind::InvalidData, "An encrypted message failed its check");
  }
  return {};
}

IoResult<std::array<std::uint8_t, 16>> aes_gmac(ByteSpan key, ByteSpan nonce, std::span<const ByteSpan> parts) {
  std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> ctx(EVP_CIPHER_CTX_new());
  if (!ctx || !start_aead(ctx.get(), AeadCipher::Aes128Gcm, key, nonce, 0, true, {})) return crypto_failure("AES-GMAC");
  for (auto part : parts) {
    if (!feed(ctx.get(), nullptr, part.data(), part.size())) return crypto_failure("AES-GMAC");
  }
  int out_length = 0;
  std::array<std::uint8_t, 16> tag{};
  if (!EVP_CipherFinal_ex(ctx.get(), nullptr, &out_length) ||
      !EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_AEAD_GET_TAG, 16, tag.data())) {
    return crypto_failure("AES-GMAC");
  }
  return tag;
}

IoResult<void> random_bytes(std::span<std::uint8_t> out) {
  if (out.empty()) return {};
  if (RAND_bytes(out.data(), static_cast<int>(out.size())) != 1) return crypto_failure("The random source");
  return {};
}

}  // namespace notebook::smb
