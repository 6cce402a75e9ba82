// Recognising template art in a picture's stored bytes: by the SHA-256 digest of a stock picture that
// stands for the art, else by the marker our own writer leaves in it.
//
// The marker is the word kTemplateArtMarker and the art's name (exact, case-sensitive, UTF-8):
// - PNG (signature 89 50 4E 47 0D 0A 1A 0A): chunks from offset 8, each a big-endian u32 data length
//   L, a four-byte type, L data bytes and a four-byte CRC. A "tEXt" chunk whose data is the marker word,
//   a zero byte and the name (L ≥ 19, name L − 19 bytes) carries it. The walk goes while at least 8
//   bytes remain and stops at the first "IDAT" chunk or at a chunk that runs past the end.
// - JPEG (begins FF D8): segments from offset 2, each FF, a marker byte M and a big-endian u16 length L
//   that counts itself, then L − 2 data bytes. A comment (M = FE) whose data is the marker word, a
//   space and the name (L ≥ 21, name the last L − 21 bytes) carries it; a comment with L < 2 or that
//   runs past the end stops the walk, as does the start of scan (M = DA). The walk goes while at least
//   4 bytes remain and the next byte is FF; other segments are stepped over whole.
// A marker whose name is not UTF-8 is passed over; one whose name is not in the table ends the walk
// with nothing. Nothing is read past the end of the bytes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "canvas/gpu/page/background/art_table.hpp"

namespace canvas {

// SHA-256 of the bytes as 64 lowercase hexadecimal digits.
std::string sha256_hex(std::span<const std::uint8_t> bytes);

// The first table entry, in table order and each entry's digests in order, with that digest; or none.
const TemplateArtSource* art_by_digest(std::string_view digest);

// The entry the marker of PNG or JPEG bytes names, or none (also for bytes of neither kind).
const TemplateArtSource* art_by_marker(std::span<const std::uint8_t> bytes);

}  // namespace canvas
