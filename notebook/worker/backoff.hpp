// The worker's wait after a publication the file or another pass refused for now: a delay that doubles
// with each refusal in a row, capped, and spread by a keyed hash so that workers refused together do not
// come back together.
#pragma once

#include <chrono>
#include <cstdint>
#include <span>

namespace notebook {

// SipHash with the given numbers of compression and finalization rounds, of `bytes` under k0 and k1.
std::uint64_t siphash(std::uint64_t k0, std::uint64_t k1, std::span<const std::uint8_t> bytes, int compression,
                      int finalization);
// SipHash-1-3.
std::uint64_t siphash13(std::uint64_t k0, std::uint64_t k1, std::span<const std::uint8_t> bytes);

// The keys of one worker: drawn at random once per thread, the first key raised by one for every key
// pair made on the thread after that.
struct BackoffKeys {
  std::uint64_t k0 = 0;
  std::uint64_t k1 = 0;
};
BackoffKeys thread_backoff_keys();

// 50 ms x 2^min(refusals, 5), at most 1000 ms.
std::chrono::milliseconds backoff_base(std::uint32_t refusals);
// A whole number of milliseconds below the base: the hash of the refusal count (4 bytes, little-endian)
// modulo the base.
std::chrono::milliseconds backoff_wait(const BackoffKeys& keys, std::uint32_t refusals);

}  // namespace notebook
