// The checksums of the store: its two CRC variants and MD5.
//
// The store checksum comes in two variants chosen by the file type: the reflected CRC-32 (polynomial
// 0xEDB88320, zlib's) for sections and the MSB-first CRC-32 with polynomial 0xAF for tables of contents.
// `store_crc_update` applies no initial value and no final inversion; callers supply both.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "onestore/support/error.hpp"

namespace onestore {

std::uint32_t store_crc_update(std::uint32_t state, ByteView bytes, bool toc);

// MD5 of the bytes followed by `zero_padding` (at most 8) zero bytes, as read-only objects carry it.
std::array<std::uint8_t, 16> md5_digest(ByteView data, std::size_t zero_padding = 0);

}  // namespace onestore
