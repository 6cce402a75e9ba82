#include "notebook/package/cab/checksum.hpp"

#include "onestore/support/error.hpp"

namespace notebook::cab {

std::uint32_t checksum(std::span<const std::uint8_t> bytes, std::uint32_t seed) {
  std::uint32_t sum = seed;
  const std::size_t whole = bytes.size() & ~std::size_t{3};
  // Two words at a time keeps the loop short; XOR is order-free, so the pairs fold into one word.
  std::size_t at = 0;
  std::uint64_t wide = 0;
  for (; at + 8 <= whole; at += 8) wide ^= onestore::load_u64(bytes.data() + at);
  sum ^= static_cast<std::uint32_t>(wide) ^ static_cast<std::uint32_t>(wide >> 32);
  for (; at < whole; at += 4) sum ^= onestore::load_u32(bytes.data() + at);
  std::uint32_t rest = 0;
  for (; at < bytes.size(); ++at) rest = (rest << 8) | bytes[at];
  return sum ^ rest;
}

std::uint32_t block_checksum(std::span<const std::uint8_t> data, std::span<const std::uint8_t, 4> sizes) {
  return checksum(sizes, checksum(data, 0));
}

}  // namespace notebook::cab
