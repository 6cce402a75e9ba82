// Resampling RGBA8 pixels with the triangle or the Lanczos-3 filter, one axis after the other. Each
// channel is filtered on its own, so the same code scales premultiplied pictures and straight-alpha
// icon pictures.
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

// As the triangle filter, with the weights sinc(d) × sinc(d / 3) for |d| < 3 (sinc(x) = sin(πx) / (πx)),
// d in source pixels divided by the ratio when shrinking. Its negative lobes sharpen; results are
// clamped to 0..255 after both passes. Same size is a copy.
std::vector<std::uint8_t> resample_lanczos3(std::span<const std::uint8_t> pixels, PictureSize from, PictureSize to);

}  // namespace draw
