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

[[noreturn]] void unavailable(const char* what) { end_on_broken("cryptographic primitive", what); }

// One pass of AES-128-CBC over whole blocks, in place.
void cbc(const AesKey& key, const AesIv& iv, std::span<std::uint8_t> buffer, bool encrypt) {
  if (buffer.empty()) return;
  const std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree> context(EVP_CIPHER_CTX_new());
  const EVP_CIPHER* aes = aes_cbc_algorithm();
  if (!context || !aes) unavailable("AES-128-CBC is available");
  if (EVP_CipherInit_ex2(context.get(), aes, key.data(), iv.data(), encrypt ? 1 : 0, nullptr) != 1 ||
      EVP_CIPHER_CTX_set_padding(context.get(), 0) != 1) {
    unavailable("AES-128-CBC starts");
  }
  // EVP takes int lengths: long buffers go in runs of whole blocks, the chain running on.
  constexpr std::size_t kRun = (INT_MAX / 16) * 16;
  std::size_t done = 0;
  while (done < buffer.size()) {
    const std::size_t run = std::min(kRun, buffer.size() - done);
    int written = 0;
    std::uint8_t* at = buffer.data() + done;
    if (EVP_CipherUpdate(context.get(), at, &written, at, static_cast<int>(run)) != 1 ||
        static_cast<std::size_t>(written) != run) {
      unavailable("AES-128-CBC transforms whole blocks");
    }
    done += run;
  }
  int tail = 0;
  if (EVP_CipherFinal_ex(context.get(), buffer.data() + buffer.size(), &tail) != 1 || tail != 0) {
    unavailable("AES-128-CBC ends on a whole block");
  }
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
