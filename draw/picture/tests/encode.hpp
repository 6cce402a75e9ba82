// Small pictures for tests, written with the same libraries' encoders (PNG headers of huge sizes are
// put together by hand, since no encoder writes the pixels of such a picture quickly).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace draw::testing {

// `samples` in libpng's row layout for the colour type and depth (16-bit samples big-endian);
// `palette` (RGB triples) for PNG_COLOR_TYPE_PALETTE.
std::vector<std::uint8_t> encode_png(std::uint32_t width, std::uint32_t height, int colour_type, int bit_depth,
                                     std::span<const std::uint8_t> samples,
                                     std::span<const std::uint8_t> palette = {});
// 8-bit RGBA.
std::vector<std::uint8_t> encode_png_rgba(std::uint32_t width, std::uint32_t height,
                                          std::span<const std::uint8_t> rgba);
// A PNG of signature, header and a token IDAT: enough for anything that only reads the header.
std::vector<std::uint8_t> png_header_only(std::uint32_t width, std::uint32_t height, int colour_type, int bit_depth);

// 1 (grey) or 3 (RGB) components a pixel.
std::vector<std::uint8_t> encode_jpeg(std::uint32_t width, std::uint32_t height, int components,
                                      std::span<const std::uint8_t> samples, int quality = 95);

// One frame of `width` × `height` colour indices at (left, top) of a screen of the given size;
// `palette` holds RGB triples (a power of two of them); `transparent` is an index or -1.
struct GifFrame {
  std::uint16_t screen_width = 0, screen_height = 0;
  std::uint16_t left = 0, top = 0, width = 0, height = 0;
  std::vector<std::uint8_t> indices;
  std::vector<std::uint8_t> palette;
  int transparent = -1;
  bool interlace = false;
};
std::vector<std::uint8_t> encode_gif(const GifFrame& frame);

// 8-bit RGB (3 samples) or RGBA with unassociated alpha (4 samples), LZW-compressed.
std::vector<std::uint8_t> encode_tiff(std::uint32_t width, std::uint32_t height, int samples,
                                      std::span<const std::uint8_t> pixels);

}  // namespace draw::testing
