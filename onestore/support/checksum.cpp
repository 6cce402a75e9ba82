#include "onestore/support/checksum.hpp"

#include <openssl/evp.h>

#include <array>
#include <memory>

namespace onestore {

namespace {

// Slice-by-8 tables for the reflected CRC: the log and override checksums run over every entry.
struct ReflectedTables {
  std::array<std::array<std::uint32_t, 256>, 8> t{};
  constexpr ReflectedTables() {
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c >> 1) ^ ((c & 1) ? 0xEDB88320u : 0u);
      t[0][i] = c;
    }
    for (std::uint32_t i = 0; i < 256; ++i) {
      for (int s = 1; s < 8; ++s) t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
    }
  }
};

struct TocTable {
  std::array<std::uint32_t, 256> t{};
  constexpr TocTable() {
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i << 24;
      for (int k = 0; k < 8; ++k) c = (c << 1) ^ ((c & 0x80000000u) ? 0xAFu : 0u);
      t[i] = c;
    }
  }
};

constexpr ReflectedTables kReflected;
constexpr TocTable kToc;

struct DigestFree {
  void operator()(EVP_MD* digest) const { EVP_MD_free(digest); }
};
struct DigestContextFree {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using DigestContext = std::unique_ptr<EVP_MD_CTX, DigestContextFree>;

// Loading checks the MD5 of every read-only object, so the algorithm is looked up once per process and
// each thread keeps one context, reinitialised per digest, instead of a lookup and an allocation per call.
const EVP_MD* md5_algorithm() {
  static const std::unique_ptr<EVP_MD, DigestFree> md5(EVP_MD_fetch(nullptr, "MD5", nullptr));
  return md5.get();
}

EVP_MD_CTX* md5_context() {
  thread_local const DigestContext context(EVP_MD_CTX_new());
  return context.get();
}

}  // namespace

std::uint32_t store_crc_update(std::uint32_t state, ByteView bytes, bool toc) {
  const std::uint8_t* p = bytes.data();
  std::size_t n = bytes.size();
  if (toc) {
    for (std::size_t i = 0; i < n; ++i) state = (state << 8) ^ kToc.t[(state >> 24) ^ p[i]];
    return state;
  }
  const auto& t = kReflected.t;
  while (n >= 8) {
    std::uint32_t lo = load_u32(p) ^ state;
    std::uint32_t hi = load_u32(p + 4);
    state = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^
            t[3][hi & 0xFF] ^ t[2][(hi >> 8) & 0xFF] ^ t[1][(hi >> 16) & 0xFF] ^ t[0][hi >> 24];
    p += 8;
    n -= 8;
  }
  while (n--) state = (state >> 8) ^ t[0][(state ^ *p++) & 0xFF];
  return state;
}

std::array<std::uint8_t, 16> md5_digest(ByteView data, std::size_t zero_padding) {
  std::array<std::uint8_t, 16> digest{};
  static const std::array<std::uint8_t, 8> zeros{};
  if (zero_padding > zeros.size()) end_on_broken("md5_digest precondition", "at most 8 bytes of zero padding");
  const EVP_MD* md5 = md5_algorithm();
  EVP_MD_CTX* context = md5_context();
  unsigned int length = 0;
  const bool ok = md5 && context && EVP_DigestInit_ex2(context, md5, nullptr) == 1 &&
                  EVP_DigestUpdate(context, data.data(), data.size()) == 1 &&
                  (zero_padding == 0 || EVP_DigestUpdate(context, zeros.data(), zero_padding) == 1) &&
                  EVP_DigestFinal_ex(context, digest.data(), &length) == 1 && length == 16;
  if (!ok) end_on_broken("MD5 digest", "the digest is unavailable");
  return digest;
}

}  // namespace onestore
