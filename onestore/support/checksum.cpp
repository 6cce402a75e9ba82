#include "onestore/support/checksum.hpp"

#include <array>
#include <bit>
#include <cmath>
#include <cstring>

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
struct Md5Constants {
  std::array<std::uint32_t, 64> k{};
  std::array<std::uint8_t, 64> shift{};
  std::array<std::uint8_t, 64> word{};
  Md5Constants() {
    static constexpr std::uint8_t kShifts[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};
    for (std::uint32_t i = 0; i < 64; ++i) {
      k[i] = static_cast<std::uint32_t>(std::floor(std::fabs(std::sin(static_cast<double>(i + 1))) * 4294967296.0));
      shift[i] = kShifts[i / 16][i % 4];
      const std::uint32_t round = i / 16;
      word[i] = static_cast<std::uint8_t>(round == 0 ? i : round == 1 ? (5 * i + 1) % 16 : round == 2 ? (3 * i + 5) % 16 : (7 * i) % 16);
    }
  }
};

const Md5Constants& md5_constants() {
  static const Md5Constants constants;
  return constants;
}

void md5_block(std::array<std::uint32_t, 4>& state, const std::uint8_t* block, const Md5Constants& c) {
  std::uint32_t m[16];
  for (int i = 0; i < 16; ++i) m[i] = load_u32(block + 4 * i);
  std::uint32_t a = state[0], b = state[1], cc = state[2], d = state[3];
  auto step = [&](std::uint32_t i, std::uint32_t f) {
    f += a + c.k[i] + m[c.word[i]];
    a = d;
    d = cc;
    cc = b;
    b += std::rotl(f, c.shift[i]);
  };
  for (std::uint32_t i = 0; i < 16; ++i) step(i, (b & cc) | (~b & d));
  for (std::uint32_t i = 16; i < 32; ++i) step(i, (d & b) | (~d & cc));
  for (std::uint32_t i = 32; i < 48; ++i) step(i, b ^ cc ^ d);
  for (std::uint32_t i = 48; i < 64; ++i) step(i, cc ^ (b | ~d));
  state[0] += a;
  state[1] += b;
  state[2] += cc;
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
  const Md5Constants& constants = md5_constants();
  std::array<std::uint32_t, 4> state{0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u};
  const std::size_t whole = data.size() & ~std::size_t{63};
  for (std::size_t at = 0; at < whole; at += 64) md5_block(state, data.data() + at, constants);

  // The rest, the zero padding, the 0x80 marker, zeros and the bit length fill one or two final blocks.
  std::array<std::uint8_t, 128> tail{};
  const std::size_t rest = data.size() - whole;
  if (rest > 0) std::memcpy(tail.data(), data.data() + whole, rest);
  const std::size_t used = rest + zero_padding;  // the padding bytes are zeros already
  tail[used] = 0x80;
  const std::size_t blocks = used + 1 + 8 <= 64 ? 1 : 2;
  const std::uint64_t bits = (static_cast<std::uint64_t>(data.size()) + zero_padding) * 8;
  for (int i = 0; i < 8; ++i) tail[64 * blocks - 8 + i] = static_cast<std::uint8_t>(bits >> (8 * i));
  for (std::size_t b = 0; b < blocks; ++b) md5_block(state, tail.data() + 64 * b, constants);

  std::array<std::uint8_t, 16> digest{};
  for (int i = 0; i < 16; ++i) digest[i] = static_cast<std::uint8_t>(state[i / 4] >> (8 * (i % 4)));
  return digest;
}

}  // namespace onestore
