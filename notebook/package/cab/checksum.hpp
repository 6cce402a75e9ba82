// The checksum of a cabinet's data blocks. The data is taken as little-endian 32-bit words XORed into
// the seed; one to three bytes left over form one more word with the first of them highest. A block's
// stored checksum is this over its data, seeded with 0, and then over its cbData and cbUncomp fields
// (the four bytes after the checksum), seeded with the first result. A stored checksum of 0 means none.
#pragma once

#include <cstdint>
#include <span>

namespace notebook::cab {

std::uint32_t checksum(std::span<const std::uint8_t> bytes, std::uint32_t seed);

// The stored checksum of a data block: its data, then its four size bytes.
std::uint32_t block_checksum(std::span<const std::uint8_t> data, std::span<const std::uint8_t, 4> sizes);

}  // namespace notebook::cab
