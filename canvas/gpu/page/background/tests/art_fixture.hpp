// Small builders and readers of PNG and JPEG structure for the template-art tests: pictures built
// chunk by chunk and segment by segment, and the chunks and segments of what the writer gave.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "draw/picture/decoder.hpp"
#include "onestore/onestore.hpp"

namespace art_fixture {

using Bytes = std::vector<std::uint8_t>;

inline Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

inline void append(Bytes& out, std::span<const std::uint8_t> more) { out.insert(out.end(), more.begin(), more.end()); }

inline void append_be32(Bytes& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

inline std::uint32_t be32(std::span<const std::uint8_t> b, std::size_t at) {
  return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 | std::uint32_t{b[at + 2]} << 8 | b[at + 3];
}

inline constexpr std::uint8_t kPngSignature[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

// One PNG chunk with a zero CRC (the walk does not check it); `length` overrides the stated length.
inline Bytes png_chunk(std::string_view type, const Bytes& data, std::optional<std::uint32_t> length = {}) {
  Bytes out;
  append_be32(out, length ? *length : static_cast<std::uint32_t>(data.size()));
  append(out, bytes_of(type));
  append(out, data);
  append_be32(out, 0);
  return out;
}

// "tEXt" data: keyword, a zero byte, text.
inline Bytes text_data(std::string_view keyword, std::string_view text) {
  Bytes out = bytes_of(keyword);
  out.push_back(0);
  append(out, bytes_of(text));
  return out;
}

inline Bytes png_of(const std::vector<Bytes>& chunks) {
  Bytes out(std::begin(kPngSignature), std::end(kPngSignature));
  for (const Bytes& chunk : chunks) append(out, chunk);
  return out;
}

// One JPEG segment FF M, length (data + 2 unless overridden), data.
inline Bytes jpeg_segment(std::uint8_t marker, const Bytes& data, std::optional<std::uint16_t> length = {}) {
  const std::uint16_t stated = length ? *length : static_cast<std::uint16_t>(data.size() + 2);
  Bytes out{0xFF, marker, static_cast<std::uint8_t>(stated >> 8), static_cast<std::uint8_t>(stated & 0xFF)};
  append(out, data);
  return out;
}

inline Bytes jpeg_of(const std::vector<Bytes>& segments) {
  Bytes out{0xFF, 0xD8};
  for (const Bytes& segment : segments) append(out, segment);
  return out;
}

struct Chunk {
  std::string type;
  std::size_t offset = 0;  // of its data
  std::size_t length = 0;
};
// The chunks of a well-formed PNG, in order.
inline std::vector<Chunk> png_chunks(std::span<const std::uint8_t> png) {
  std::vector<Chunk> out;
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const std::uint32_t length = be32(png, at);
    out.push_back({std::string(reinterpret_cast<const char*>(png.data() + at + 4), 4), at + 8, length});
    at += std::size_t{length} + 12;
  }
  return out;
}

struct Segment {
  std::uint8_t marker = 0;
  std::size_t offset = 0;  // of the FF
  std::size_t length = 0;  // as stated
};
// The segments of a JPEG from after the start of image to the start of scan, in order.
inline std::vector<Segment> jpeg_segments(std::span<const std::uint8_t> jpeg) {
  std::vector<Segment> out;
  for (std::size_t at = 2; at + 4 <= jpeg.size() && jpeg[at] == 0xFF;) {
    const std::size_t length = std::size_t{jpeg[at + 2]} << 8 | jpeg[at + 3];
    out.push_back({jpeg[at + 1], at, length});
    if (jpeg[at + 1] == 0xDA) break;
    at += length + 2;
  }
  return out;
}

// A background picture of those bytes, placed at width × height points when given.
inline onestore::Image picture_of(Bytes bytes, std::optional<onestore::Point> size = {}) {
  onestore::Image image;
  image.bytes = onestore::SharedBytes(std::move(bytes));
  image.background = true;
  if (size) {
    image.layout.max_width = size->first;
    image.layout.max_height = size->second;
  }
  return image;
}

// The picture decoded to straight RGBA by the renderer's decoder; empty when it does not decode.
inline std::vector<std::uint8_t> decoded(std::span<const std::uint8_t> bytes) {
  auto decoder = draw::open_image_decoder(bytes);
  if (!decoder) return {};
  auto pixels = std::move(*decoder).decode_rgba8();
  return pixels ? std::move(*pixels) : std::vector<std::uint8_t>{};
}

}  // namespace art_fixture
