// A decoded picture: RGBA8 pixels premultiplied in linear light (colour bytes are the sRGB encoding of
// linear colour already multiplied by alpha), rows top to bottom, exactly 4 × width bytes a row and
// 4 × width × height bytes in all, width and height at least 1 and the whole at most 64 MiB.
//
// The pixels are one shared, immutable block: copies of an image share it and its identity, a u64 from
// a process-wide counter (starting at 0, taken atomically) that no other image made in this run has.
// The renderer keys its picture textures by the identity and watches the block through a weak
// reference to learn when the last owner let go. The only way to make one is `rgba_image_buffer`, which
// checks every rule above, so an RgbaImage in hand is always well formed.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <vector>

#include "draw/model/render_error.hpp"

namespace draw {

using PixelBlock = std::vector<std::uint8_t>;

class RgbaImage {
 public:
  const std::shared_ptr<const PixelBlock>& pixels() const { return pixels_; }
  std::span<const std::uint8_t> bytes() const { return *pixels_; }
  std::uint64_t identity() const { return identity_; }
  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }

  // The same picture: copies of one image.
  friend bool operator==(const RgbaImage& a, const RgbaImage& b) { return a.identity_ == b.identity_; }

 private:
  friend std::expected<RgbaImage, RenderError> rgba_image_buffer(std::uint32_t, std::uint32_t,
                                                                 std::vector<std::uint8_t>&&);
  RgbaImage(std::shared_ptr<const PixelBlock> pixels, std::uint64_t identity, std::uint32_t width,
            std::uint32_t height)
      : pixels_(std::move(pixels)), identity_(identity), width_(width), height_(height) {}

  std::shared_ptr<const PixelBlock> pixels_;
  std::uint64_t identity_;
  std::uint32_t width_;
  std::uint32_t height_;
};

inline constexpr std::uint64_t kMaxImageBytes = 67'108'864;

// Takes premultiplied bytes as a new image with the next identity. Checks in order: a size whose byte
// count overflows 64 bits, a zero width or height, or a byte count other than 4 × width × height is
// InvalidImage; more than 64 MiB is ImageBudget. On failure the bytes are released.
[[nodiscard]] std::expected<RgbaImage, RenderError> rgba_image_buffer(std::uint32_t width, std::uint32_t height,
                                                                      std::vector<std::uint8_t>&& bytes);
// Straight-alpha bytes, premultiplied in place (premultiply_srgba8), then as rgba_image_buffer.
[[nodiscard]] std::expected<RgbaImage, RenderError> premultiplied_image(std::uint32_t width, std::uint32_t height,
                                                                        std::vector<std::uint8_t>&& bytes);

}  // namespace draw
