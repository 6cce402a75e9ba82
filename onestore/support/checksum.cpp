#include "onestore/support/checksum.hpp"

#include <array>
#include <bit>
#include <cstring>
#include <utility>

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

// MD5 (RFC 1321), computed here: loading checks the digest of every read-only object, most of them a
// few dozen bytes, where a library call's set-up and finish cost more than the rounds themselves.

// The round constants: the integer part of 2^32 |sin(i + 1)|.
constexpr std::uint32_t kMd5K[64] = {
    0xD76AA478u, 0xE8C7B756u, 0x242070DBu, 0xC1BDCEEEu, 0xF57C0FAFu, 0x4787C62Au,
    0xA8304613u, 0xFD469501u, 0x698098D8u, 0x8B44F7AFu, 0xFFFF5BB1u, 0x895CD7BEu,
    0x6B901122u, 0xFD987193u, 0xA679438Eu, 0x49B40821u, 0xF61E2562u, 0xC040B340u,
    0x265E5A51u, 0xE9B6C7AAu, 0xD62F105Du, 0x02441453u, 0xD8A1E681u, 0xE7D3FBC8u,
    0x21E1CDE6u, 0xC33707D6u, 0xF4D50D87u, 0x455A14EDu, 0xA9E3E905u, 0xFCEFA3F8u,
    0x676F02D9u, 0x8D2A4C8Au, 0xFFFA3942u, 0x8771F681u, 0x6D9D6122u, 0xFDE5380Cu,
    0xA4BEEA44u, 0x4BDECFA9u, 0xF6BB4B60u, 0xBEBFBC70u, 0x289B7EC6u, 0xEAA127FAu,
    0xD4EF3085u, 0x04881D05u, 0xD9D4D039u, 0xE6DB99E5u, 0x1FA27CF8u, 0xC4AC5665u,
    0xF4292244u, 0x432AFF97u, 0xAB9423A7u, 0xFC93A039u, 0x655B59C3u, 0x8F0CCC92u,
    0xFFEFF47Du, 0x85845DD1u, 0x6FA87E4Fu, 0xFE2CE6E0u, 0xA3014314u, 0x4E0811A1u,
    0xF7537E82u, 0xBD3AF235u, 0x2AD7D2BBu, 0xEB86D391u,
};
constexpr std::uint8_t kMd5Shifts[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// The message word step i reads.
constexpr std::uint32_t md5_word(std::uint32_t i) {
  const std::uint32_t round = i / 16;
  return round == 0 ? i : round == 1 ? (5 * i + 1) % 16 : round == 2 ? (3 * i + 5) % 16 : (7 * i) % 16;
}

// One step, with its constant, word and shift known at compile time: from tables at run time, the
// lookups cost as much as the step's own arithmetic.
template <std::uint32_t I>
[[gnu::always_inline]] inline void md5_step(std::uint32_t& a, std::uint32_t& b, std::uint32_t& c, std::uint32_t& d,
                                            const std::uint32_t* m) {
  std::uint32_t f;
  if constexpr (I < 16) {
    f = (b & c) | (~b & d);
  } else if constexpr (I < 32) {
    f = (d & b) | (~d & c);
  } else if constexpr (I < 48) {
    f = b ^ c ^ d;
  } else {
    f = c ^ (b | ~d);
  }
  f += a + kMd5K[I] + m[md5_word(I)];
  a = d;
  d = c;
  c = b;
  b += std::rotl(f, kMd5Shifts[I / 16][I % 4]);
}

template <std::uint32_t... I>
[[gnu::always_inline]] inline void md5_steps(std::uint32_t& a, std::uint32_t& b, std::uint32_t& c, std::uint32_t& d,
                                             const std::uint32_t* m, std::integer_sequence<std::uint32_t, I...>) {
  (md5_step<I>(a, b, c, d, m), ...);
}

void md5_block(std::array<std::uint32_t, 4>& state, const std::uint8_t* block) {
  std::uint32_t m[16];
  for (int i = 0; i < 16; ++i) m[i] = load_u32(block + 4 * i);
  std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  md5_steps(a, b, c, d, m, std::make_integer_sequence<std::uint32_t, 64>{});
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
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
  if (zero_padding > 8) end_on_broken("md5_digest precondition", "at most 8 bytes of zero padding");
  std::array<std::uint32_t, 4> state{0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u};
  const std::size_t whole = data.size() & ~std::size_t{63};
  for (std::size_t at = 0; at < whole; at += 64) md5_block(state, data.data() + at);

  // The rest, the zero padding, the 0x80 marker, zeros and the bit length fill one or two final blocks.
  std::array<std::uint8_t, 128> tail{};
  const std::size_t rest = data.size() - whole;
  if (rest > 0) std::memcpy(tail.data(), data.data() + whole, rest);
  const std::size_t used = rest + zero_padding;  // the padding bytes are zeros already
  tail[used] = 0x80;
  const std::size_t blocks = used + 1 + 8 <= 64 ? 1 : 2;
  const std::uint64_t bits = (static_cast<std::uint64_t>(data.size()) + zero_padding) * 8;
  for (int i = 0; i < 8; ++i) tail[64 * blocks - 8 + i] = static_cast<std::uint8_t>(bits >> (8 * i));
  for (std::size_t b = 0; b < blocks; ++b) md5_block(state, tail.data() + 64 * b);

  std::array<std::uint8_t, 16> digest{};
  for (int i = 0; i < 16; ++i) digest[i] = static_cast<std::uint8_t>(state[i / 4] >> (8 * (i % 4)));
  return digest;
}

}  // namespace onestore
