// SipHash-1-3 and the worker's back-off.
#include "notebook/worker/backoff.hpp"

#include <sys/random.h>

#include <algorithm>
#include <array>
#include <bit>

namespace notebook {
namespace {

struct SipState {
  std::uint64_t v0, v1, v2, v3;
  void round() {
    v0 += v1;
    v1 = std::rotl(v1, 13);
    v1 ^= v0;
    v0 = std::rotl(v0, 32);
    v2 += v3;
    v3 = std::rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = std::rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = std::rotl(v1, 17);
    v1 ^= v2;
    v2 = std::rotl(v2, 32);
  }
  void compress(std::uint64_t m, int rounds) {
    v3 ^= m;
    for (int i = 0; i < rounds; ++i) round();
    v0 ^= m;
  }
};

std::uint64_t load_le(std::span<const std::uint8_t> bytes) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) value |= std::uint64_t{bytes[i]} << (8 * i);
  return value;
}

}  // namespace

std::uint64_t siphash(std::uint64_t k0, std::uint64_t k1, std::span<const std::uint8_t> bytes, int compression,
                      int finalization) {
  SipState s{k0 ^ 0x736f6d6570736575ULL, k1 ^ 0x646f72616e646f6dULL, k0 ^ 0x6c7967656e657261ULL,
             k1 ^ 0x7465646279746573ULL};
  const std::size_t whole = bytes.size() / 8 * 8;
  for (std::size_t at = 0; at < whole; at += 8) s.compress(load_le(bytes.subspan(at, 8)), compression);
  // The last word: the bytes left over, and the length's low byte on top.
  s.compress(load_le(bytes.subspan(whole)) | (std::uint64_t{bytes.size() & 0xff} << 56), compression);
  s.v2 ^= 0xff;
  for (int i = 0; i < finalization; ++i) s.round();
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

std::uint64_t siphash13(std::uint64_t k0, std::uint64_t k1, std::span<const std::uint8_t> bytes) {
  return siphash(k0, k1, bytes, 1, 3);
}

BackoffKeys thread_backoff_keys() {
  thread_local BackoffKeys keys = [] {
    std::array<std::uint64_t, 2> drawn{};
    if (::getrandom(drawn.data(), sizeof drawn, 0) != static_cast<ssize_t>(sizeof drawn)) {
      // Only the spread of the waits depends on it; the address of this thread's keys still differs.
      drawn = {reinterpret_cast<std::uintptr_t>(&drawn), 0x9e3779b97f4a7c15ULL};
    }
    return BackoffKeys{drawn[0], drawn[1]};
  }();
  const BackoffKeys made = keys;
  ++keys.k0;
  return made;
}

std::chrono::milliseconds backoff_base(std::uint32_t refusals) {
  const std::uint32_t doublings = std::min<std::uint32_t>(refusals, 5);
  return std::chrono::milliseconds(std::min<std::uint64_t>(50ULL << doublings, 1000));
}

std::chrono::milliseconds backoff_wait(const BackoffKeys& keys, std::uint32_t refusals) {
  const std::array<std::uint8_t, 4> count{static_cast<std::uint8_t>(refusals), static_cast<std::uint8_t>(refusals >> 8),
                                          static_cast<std::uint8_t>(refusals >> 16),
                                          static_cast<std::uint8_t>(refusals >> 24)};
  const auto base = static_cast<std::uint64_t>(backoff_base(refusals).count());
  return std::chrono::milliseconds(siphash13(keys.k0, keys.k1, count) % base);
}

}  // namespace notebook
