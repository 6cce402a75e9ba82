// The identity fields of an existing header, edited in place (the header's layout is in read/header.hpp):
// guidFile, guidFileVersion, nFileVersionGeneration and guidDenyReadFileVersion when an image is copied,
// guidAncestor and crcName when it names the file it came from. crcName is the zlib CRC-32 of the file
// name as UTF-16LE with its terminating zero unit.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "onestore/support/error.hpp"
#include "onestore/support/identity.hpp"

namespace onestore {

// Bytes 128..148 of a store header: guidAncestor, then crcName.
struct HeaderAncestor {
  Guid guidAncestor;
  std::uint32_t crcName = 0;
  std::array<std::uint8_t, 20> stored() const;
  friend bool operator==(const HeaderAncestor&, const HeaderAncestor&) = default;
};

// The ancestor unchanged and the CRC-32 of the name's UTF-16LE bytes with the terminating zero unit
// ("abc" gives 0x15CC89F0). Letter case counts.
HeaderAncestor name_crc32(const Guid& ancestor, std::string_view name);

// Gives a copied image a new identity: fresh guidFile, guidFileVersion and guidDenyReadFileVersion, and
// nFileVersionGeneration + 1; returns the new guidFile. Nothing else changes. Failures: the header
// parser's; "System random source failed" at 0; "File generation counter is exhausted" at 228. All three
// GUIDs are drawn before anything is written, so on any failure the image is as it was.
Result<Guid> renew_file_identity(std::span<std::uint8_t> image);
Result<Guid> renew_file_identity(std::span<std::uint8_t> image, const RandomSource& random);

// The file an image was copied from: its guidFile and its file name.
struct Ancestor {
  Guid guid;
  std::string_view name;
};

// Writes guidAncestor and crcName from `ancestor` (`name_crc32`), or zeroes both without one. An image
// whose header does not parse fails with the parser's error and is left alone.
Result<void> set_header_ancestor(std::span<std::uint8_t> image, const std::optional<Ancestor>& ancestor);

}  // namespace onestore
