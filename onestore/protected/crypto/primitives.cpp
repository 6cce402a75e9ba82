#include "onestore/protected/crypto/primitives.hpp"

#include <climits>
#include <memory>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace onestore {
namespace {

struct DigestFree {
  void operator()(EVP_MD* md) const { EVP_MD_free(md); }
};
struct CipherFree {
  void operator()(EVP_CIPHER* cipher) const { EVP_CIPHER_free(cipher); }
};
struct CipherContextFree {
  void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};

// Fetched once per process: a fetch is a lookup in the provider's tables.
const EVP_MD* sha1_algorithm() {
  static const std::unique_ptr<EVP_MD, DigestFree> sha1(EVP_MD_fetch(nullptr, "SHA1", nullptr));
  return sha1.get();
}

const EVP_CIPHER* aes_cbc_algorithm() {
  static const std::unique_ptr<EVP_CIPHER, CipherFree> aes(EVP_CIPHER_fetch(nullptr, "AES-128-CBC", nullptr));
  return aes.get();
}

const EVP_CIPHER* aes_ecb_algorithm() {
  static const std::unique_ptr<EVP_CIPHER, CipherFree> aes(EVP_CIPHER_fetch(nullptr, "AES-128-ECB", nullptr));
  return aes.get();
}

[[noreturn]] void unavailable(const char* what) { end_on_broken("cryptographic primitive", what); }

// A context of AES-128-CBC without padding, keyed, its IV set.
void start_cbc(EVP_CIPHER_CTX* context, const AesKey& key, const AesIv& iv, bool encrypt) {
  const EVP_CIPHER* aes = aes_cbc_algorithm();
  if (!context || !aes) unavailable("AES-128-CBC is available");
  if (EVP_CipherInit_ex2(context, aes, key.data(), iv.data(), encrypt ? 1 : 0, nullptr) != 1 ||
      EVP_CIPHER_CTX_set_padding(context, 0) != 1) {
    unavailable("AES-128-CBC starts");
  }
}

// One pass over whole blocks of a started context, from `in` to `out` (equally long, maybe the same).
void run_cbc(EVP_CIPHER_CTX* context, const std::uint8_t* in, std::uint8_t* out, std::size_t size) {
  // EVP takes int lengths: long buffers go in runs of whole blocks, the chain running on.
  constexpr std::size_t kRun = (INT_MAX / 16) * 16;
  std::size_t done = 0;
  while (done < size) {
    const std::size_t run = std::min(kRun, size - done);
    int written = 0;
    if (EVP_CipherUpdate(context, out + done, &written, in + done, static_cast<int>(run)) != 1 ||
        static_cast<std::size_t>(written) != run) {
      unavailable("AES-128-CBC transforms whole blocks");
    }
    done += run;
  }
  int tail = 0;
  if (EVP_CipherFinal_ex(context, out + size, &tail) != 1 || tail != 0) {
    unavailable("AES-128-CBC ends on a whole block");
  }
}

// One pass of AES-128-CBC over whole blocks, in place.
void cbc(const AesKey& key, const AesIv& iv, std::span<std::uint8_t> buffer, bool encrypt) {
  if (buffer.empty()) return;
  const std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree> context(EVP_CIPHER_CTX_new());
  start_cbc(context.get(), key, iv, encrypt);
  run_cbc(context.get(), buffer.data(), buffer.data(), buffer.size());
}

}  // namespace

Sha1::Sha1() : context_(EVP_MD_CTX_new()) {
  if (!context_ || !sha1_algorithm() || EVP_DigestInit_ex2(context_, sha1_algorithm(), nullptr) != 1) {
    unavailable("SHA-1 is available");
  }
}

Sha1::~Sha1() { EVP_MD_CTX_free(context_); }

void Sha1::update(ByteView bytes) {
  if (!bytes.empty() && EVP_DigestUpdate(context_, bytes.data(), bytes.size()) != 1) {
    unavailable("SHA-1 takes input");
  }
}

Sha1Digest Sha1::finish() {
  Sha1Digest digest{};
  finish_into(digest);
  return digest;
}

void Sha1::finish_into(std::span<std::uint8_t, 20> out) {
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(context_, out.data(), &length) != 1 || length != out.size() ||
      EVP_DigestInit_ex2(context_, sha1_algorithm(), nullptr) != 1) {
    unavailable("SHA-1 gives a digest");
  }
}

Sha1Digest sha1(ByteView bytes) {
  Sha1 hash;
  hash.update(bytes);
  return hash.finish();
}

ProtectionResult<void> aes_cbc_decrypt(const AesKey& key, const AesIv& iv, std::span<std::uint8_t> buffer) {
  if (buffer.size() % 16 != 0) return store_failure("Encrypted payload is not block aligned", 0);
  cbc(key, iv, buffer, false);
  return {};
}

// The block decryption D of the chain runs as AES-128-ECB, which keeps no state between calls, so the
// context is started once; each payload is one pass of D over its blocks, then the xor with the block
// before (the IV for the first).
AesCbcDecryptor::AesCbcDecryptor(const AesKey& key) : context_(EVP_CIPHER_CTX_new()) {
  const EVP_CIPHER* aes = aes_ecb_algorithm();
  if (!context_ || !aes) unavailable("AES-128-ECB is available");
  if (EVP_CipherInit_ex2(context_, aes, key.data(), nullptr, 0, nullptr) != 1 ||
      EVP_CIPHER_CTX_set_padding(context_, 0) != 1) {
    unavailable("AES-128-ECB starts");
  }
}

AesCbcDecryptor::~AesCbcDecryptor() { EVP_CIPHER_CTX_free(context_); }

ProtectionResult<void> AesCbcDecryptor::decrypt(const AesIv& iv, ByteView in, std::span<std::uint8_t> out) const {
  if (in.size() % 16 != 0) return store_failure("Encrypted payload is not block aligned", 0);
  if (out.size() != in.size()) end_on_broken("AES-128-CBC buffers", "a decryption writes as many bytes as it reads");
  if (in.empty()) return {};
  if (out.data() < in.data() + in.size() && in.data() < out.data() + out.size()) {
    end_on_broken("AES-128-CBC buffers", "a decryption reads the blocks it chains with after writing");
  }
  constexpr std::size_t kRun = (INT_MAX / 16) * 16;
  for (std::size_t done = 0; done < in.size();) {
    const std::size_t run = std::min(kRun, in.size() - done);
    int written = 0;
    if (EVP_CipherUpdate(context_, out.data() + done, &written, in.data() + done, static_cast<int>(run)) != 1 ||
        static_cast<std::size_t>(written) != run) {
      unavailable("AES-128-ECB transforms whole blocks");
    }
    done += run;
  }
  for (std::size_t i = 0; i < 16; ++i) out[i] ^= iv[i];
  for (std::size_t i = 16; i < in.size(); ++i) out[i] ^= in[i - 16];
  return {};
}

void aes_cbc_encrypt(const AesKey& key, const AesIv& iv, std::span<std::uint8_t> buffer) {
  if (buffer.size() % 16 != 0) {
    end_on_broken("block aligned AES-CBC input", "encryption is given a whole number of 16-byte blocks");
  }
  cbc(key, iv, buffer, true);
}

ProtectionResult<void> random_bytes(std::span<std::uint8_t> out) {
  std::size_t done = 0;
  while (done < out.size()) {
    const std::size_t run = std::min<std::size_t>(out.size() - done, INT_MAX);
    if (RAND_bytes(out.data() + done, static_cast<int>(run)) != 1) {
      return store_failure("System random source failed", 0);
    }
    done += run;
  }
  return {};
}

bool constant_time_equal(ByteView a, ByteView b) {
  if (a.size() != b.size()) return false;
  return a.empty() || CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace onestore
