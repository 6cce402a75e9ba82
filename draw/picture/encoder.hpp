// Writing pictures into memory: PNG through libpng and baseline JPEG through libjpeg-turbo, with the
// parameters the caller names. A refusal of the library (a size it cannot write, its own failure) is
// nothing; the caller decides what that means. Pure over the arguments: safe on any thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace draw {

// One "tEXt" chunk: a keyword (1 to 79 Latin-1 bytes) and its text.
struct PngText {
  std::string_view keyword;
  std::string_view text;
};

// An 8-bit indexed-colour PNG (colour type 3) of the palette (1 to 256 colours) and one index a pixel
// (each within the palette), at deflate level 9 with no row filtering (filter type 0 on every row); the text chunk, when given,
// comes before the image data.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> encode_palette_png(
    std::uint32_t width, std::uint32_t height, std::span<const std::array<std::uint8_t, 3>> palette,
    std::span<const std::uint8_t> indices, const std::optional<PngText>& text);

// An 8-bit RGBA PNG (colour type 6) of straight RGBA pixels, at deflate level 6 with adaptive row
// filtering.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> encode_rgba_png(std::uint32_t width, std::uint32_t height,
                                                                       std::span<const std::uint8_t> rgba);

// A baseline JPEG of the RGB pixels (3 bytes each) at that quality (1 to 100); its first segment after
// the start of image is the JFIF application segment. Nothing for a side of 65,536 or more.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> encode_rgb_jpeg(std::uint32_t width, std::uint32_t height,
                                                                       std::span<const std::uint8_t> rgb, int quality);

}  // namespace draw
