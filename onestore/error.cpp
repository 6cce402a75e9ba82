#include "onestore/error.hpp"

#include <array>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace onestore {

static_assert(std::endian::native == std::endian::little, "store integers are read as host integers");

void end_on_broken(const char* what_broke, const char* detail) {
  std::fprintf(stderr, "onestore: %s broken: %s\n", what_broke, detail);
  std::abort();
}

void fmt_store_error(const Error& error, std::ostream& out) {
  out << error.message << " at byte " << error.offset;
}

std::string to_string(const Error& error) {
  std::ostringstream out;
  fmt_store_error(error, out);
  return out.str();
}

std::string debug_string(const Error& error) {
  std::ostringstream out;
  out << "Error { offset: " << error.offset << ", message: \"" << error.message << "\" }";
  return out.str();
}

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

}  // namespace onestore
