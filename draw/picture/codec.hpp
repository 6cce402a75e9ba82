// The format decoders behind ImageDecoder: a small layer of our own over libpng, libjpeg-turbo,
// giflib and libtiff. Opening reads the header only; decoding writes straight-alpha RGBA8 into a
// buffer the caller sized from the header. Failures are the library's text, which ImageDecoder turns
// into ImageDecode. Internal to draw/picture.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <utility>

#include "draw/picture/decoder.hpp"

namespace draw::picture_codec {

struct CodecHeader {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint64_t total_bytes = 0;  // the decoder's own output, in its channels and depth
};

class Codec {
 public:
  virtual ~Codec() = default;
  const CodecHeader& header() const { return header_; }
  // `out` holds exactly 4 × width × height bytes. What the decoder allocates beside it stays within
  // `max_alloc` bytes or the decode fails.
  [[nodiscard]] virtual std::expected<void, std::string> decode_rgba8(std::span<std::uint8_t> out,
                                                                      std::uint64_t max_alloc) = 0;

 protected:
  CodecHeader header_;
};

using OpenedCodec = std::expected<std::unique_ptr<Codec>, std::string>;

// Each reads the header within `limits` (the size limits where the library has its own, and the
// memory limit); the data must outlive the codec.
OpenedCodec open_png(std::span<const std::uint8_t> data, const DecoderLimits& limits);
OpenedCodec open_jpeg(std::span<const std::uint8_t> data, const DecoderLimits& limits);
OpenedCodec open_gif(std::span<const std::uint8_t> data, const DecoderLimits& limits);
OpenedCodec open_tiff(std::span<const std::uint8_t> data, const DecoderLimits& limits);

// A codec of type C made over `data`, once its open(arguments...) has read the header.
template <class C, class... Arguments>
OpenedCodec open_codec(std::span<const std::uint8_t> data, Arguments&&... arguments) {
  auto codec = std::make_unique<C>(data);
  if (auto opened = codec->open(std::forward<Arguments>(arguments)...); !opened) {
    return std::unexpected(std::move(opened.error()));
  }
  return codec;
}

// 4 × width × height, the byte count of an RGBA8 picture; exact for sides below 2^31.
inline std::uint64_t rgba8_bytes(std::uint32_t width, std::uint32_t height) {
  return std::uint64_t{4} * width * height;
}

}  // namespace draw::picture_codec
