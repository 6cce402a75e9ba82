// NeuQuant colour quantization (Anthony Dekker's self-organising network of 256 neurons): a palette of
// at most 256 colours learnt from a sample of the pixels, then every pixel mapped to its nearest
// palette colour. Our own small implementation in integer arithmetic, so results are the same on
// every machine. Pure; any thread.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace canvas {

struct QuantizedPicture {
  std::vector<std::array<std::uint8_t, 3>> palette;  // red, green, blue; 1 to 256 colours, each used
  std::vector<std::uint8_t> indices;                 // one per pixel, into the palette
};

// The RGB pixels (3 bytes each, at least one pixel) reduced to at most 256 colours. The network learns
// from every `sampling`-th pixel (1 to 30; pictures too small to sample learn from every pixel);
// palette colours no pixel maps to are left out.
QuantizedPicture neuquant(std::span<const std::uint8_t> rgb, int sampling);

}  // namespace canvas
