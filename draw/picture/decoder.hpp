// Measuring and decoding encoded pictures (PNG, JPEG, GIF, TIFF) within fixed budgets.
//
// Every path checks its budget before it allocates for the picture, in this order: the encoded length
// (at most 256 MiB, else ImageBudget); the format, guessed from the leading bytes (unknown data and
// formats without a decoder here are ImageDecode); the decoder's own limits, at most 16,384 pixels wide
// and high and at most 256 MiB of decoder memory (ImageDecode, with the decoder's text); 4 × width ×
// height (at most 256 MiB, else ImageBudget); the decoder's total output in its own channels and depth
// (at most 256 MiB, else ImageBudget). The decoder then gets what is left of the memory budget after
// its output. Hostile data is an error, never the end of the program. Pure over the arguments: safe on
// any thread.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <vector>

#include "draw/model/render_error.hpp"
#include "draw/model/rgba_image.hpp"

namespace draw {

inline constexpr std::uint64_t kMaxEncodedImageBytes = 268'435'456;
inline constexpr std::uint32_t kMaxDecodedDimension = 16'384;
inline constexpr std::uint64_t kMaxDecoderBytes = 268'435'456;

enum class ImageFormat : std::uint8_t { Png, Jpeg, Gif, Tiff };

struct DecoderLimits {
  std::uint32_t max_width = kMaxDecodedDimension;
  std::uint32_t max_height = kMaxDecodedDimension;
  std::uint64_t max_alloc = kMaxDecoderBytes;  // the decoder's own memory, beyond its output
};

struct PictureSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const PictureSize&, const PictureSize&) = default;
};

namespace picture_codec {
class Codec;
}

// A decoder positioned at the start of one picture. It reads from the caller's encoded bytes, which
// must outlive it. GIFs give their first frame on the logical screen, TIFFs their first directory.
class ImageDecoder {
 public:
  ImageDecoder(ImageDecoder&&) noexcept;
  ImageDecoder& operator=(ImageDecoder&&) noexcept;
  ~ImageDecoder();

  ImageFormat format() const { return format_; }
  PictureSize size() const;
  // The decoder's own output for the whole picture, in its channels and depth (16-bit RGBA PNGs: 8
  // bytes a pixel, grey JPEGs: 1).
  std::uint64_t total_bytes() const;
  // A size over the width or height limit is ImageDecode; the memory limit applies to decode_rgba8.
  [[nodiscard]] std::expected<void, RenderError> set_limits(const DecoderLimits& limits);
  // The whole picture as straight-alpha RGBA8, rows top to bottom, 4 × width bytes a row: pictures
  // without alpha get 255, grey is widened, 16-bit channels are narrowed with rounding.
  [[nodiscard]] std::expected<std::vector<std::uint8_t>, RenderError> decode_rgba8() &&;

 private:
  friend std::expected<ImageDecoder, RenderError> open_image_decoder(std::span<const std::uint8_t>);
  ImageDecoder(ImageFormat format, std::unique_ptr<picture_codec::Codec> codec);

  ImageFormat format_;
  std::unique_ptr<picture_codec::Codec> codec_;
  DecoderLimits limits_;
};

// The format whose signature the data begins with; unknown data and formats without a decoder here
// are ImageDecode.
[[nodiscard]] std::expected<ImageFormat, RenderError> guess_image_format(std::span<const std::uint8_t> encoded);
[[nodiscard]] std::expected<ImageDecoder, RenderError> open_image_decoder(std::span<const std::uint8_t> encoded);
// The picture's size without decoding its pixels.
[[nodiscard]] std::expected<PictureSize, RenderError> image_dimensions(std::span<const std::uint8_t> encoded);
// Decodes, premultiplies in linear light, and scales down on the premultiplied pixels with the
// triangle filter to at most `max_size` on each axis on its own (never enlarged, at least 1 × 1).
[[nodiscard]] std::expected<RgbaImage, RenderError> decode_scaled_image(std::span<const std::uint8_t> encoded,
                                                                        PictureSize max_size);

}  // namespace draw
