// A decoded picture: a shared block of 8-bit RGBA pixels, premultiplied in linear light, rows top to
// bottom with no padding, with a process-wide identity that keys every cache of it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace draw {

struct RgbaImage {
  std::shared_ptr<const std::vector<std::uint8_t>> pixels;  // width × height × 4 bytes
  std::uint64_t id = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

}  // namespace draw
