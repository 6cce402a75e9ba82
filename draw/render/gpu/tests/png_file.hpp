// 8-bit RGBA images as PNG files, for the reference images of the GPU tests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace draw::testing {

struct Image {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;  // rows top to bottom, 4 bytes a pixel
};

// Empty when the file is missing or not a PNG; any PNG colour type is turned into 8-bit RGBA.
std::optional<Image> read_png(const std::string& path);
[[nodiscard]] bool write_png(const std::string& path, const Image& image);

// Pixels that differ in any channel by more than `tolerance`; every pixel when the sizes differ.
std::size_t count_differing_pixels(const Image& a, const Image& b, int tolerance = 0);

}  // namespace draw::testing
