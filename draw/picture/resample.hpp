// Resampling RGBA8 pixels with the triangle filter, one axis after the other. Each channel is filtered
// on its own, so the same code scales premultiplied pictures and straight-alpha icon pictures.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "draw/picture/decoder.hpp"

namespace draw {

// `pixels` holds 4 × from.width × from.height bytes; the result 4 × to.width × to.height. Output pixel
// x samples the source around (x + 0.5) × from / to with weights 1 − |d| / r, where r is 1 when
// enlarging and the ratio from / to when shrinking; weights are renormalised at the edges. Either size
// zero gives no pixels.
std::vector<std::uint8_t> resample_triangle(std::span<const std::uint8_t> pixels, PictureSize from, PictureSize to);

}  // namespace draw
