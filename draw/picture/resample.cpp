#include "draw/picture/resample.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace draw {
namespace resample_detail {

// The source range and normalised weights of every output position along one axis.
struct Taps {
  std::vector<std::size_t> first;   // the first source pixel of output i
  std::vector<std::size_t> count;   // how many source pixels it weighs
  std::vector<std::size_t> offset;  // where its weights begin in `weights`
  std::vector<float> weights;
};

// The filter at distance x in source pixels of the output's scale; zero at and beyond its support.
using Kernel = float (*)(float x);

float triangle(float x) { return std::max(0.0f, 1.0f - std::fabs(x)); }

constexpr float kLanczosLobes = 3;
constexpr float kPi = 3.14159265358979f;

float sinc(float x) {
  if (x == 0.0f) return 1.0f;
  const float a = kPi * x;
  return std::sin(a) / a;
}

float lanczos3(float x) {
  if (std::fabs(x) >= kLanczosLobes) return 0.0f;
  return sinc(x) * sinc(x / kLanczosLobes);
}

// Output i is centred on source (i + 0.5) × from / to; the kernel is stretched by the ratio when
// shrinking, so that every source pixel counts.
Taps filter_taps(std::uint32_t from, std::uint32_t to, float support, Kernel kernel) {
  Taps taps;
  const float ratio = static_cast<float>(from) / static_cast<float>(to);
  const float stretch = std::max(ratio, 1.0f);
  const float radius = support * stretch;
  for (std::uint32_t out = 0; out < to; ++out) {
    const float centre = (static_cast<float>(out) + 0.5f) * ratio;
    const auto low = static_cast<std::int64_t>(std::floor(centre - radius));
    const auto high = static_cast<std::int64_t>(std::ceil(centre + radius));
    const std::int64_t left = std::clamp<std::int64_t>(low, 0, from - 1);
    const std::int64_t right = std::clamp<std::int64_t>(high, left + 1, from);
    taps.first.push_back(static_cast<std::size_t>(left));
    taps.offset.push_back(taps.weights.size());
    float sum = 0;
    for (std::int64_t i = left; i < right; ++i) {
      const float w = kernel((static_cast<float>(i) + 0.5f - centre) / stretch);
      taps.weights.push_back(w);
      sum += w;
    }
    taps.count.push_back(static_cast<std::size_t>(right - left));
    if (sum != 0) {
      for (std::size_t k = taps.offset.back(); k < taps.weights.size(); ++k) taps.weights[k] /= sum;
    } else {
      // A source narrower than one tap's reach: the nearest pixel alone.
      taps.weights[taps.offset.back()] = 1;
      for (std::size_t k = taps.offset.back() + 1; k < taps.weights.size(); ++k) taps.weights[k] = 0;
    }
  }
  return taps;
}

std::uint8_t to_byte(float v) {
  if (!(v > 0.0f)) return 0;
  if (v >= 255.0f) return 255;
  return static_cast<std::uint8_t>(std::lround(v));
}

std::vector<std::uint8_t> resample(std::span<const std::uint8_t> pixels, PictureSize from, PictureSize to, float support,
                                   Kernel kernel) {
  if (from.width == 0 || from.height == 0 || to.width == 0 || to.height == 0) return {};
  const Taps across = filter_taps(from.width, to.width, support, kernel);
  const Taps down = filter_taps(from.height, to.height, support, kernel);

  // Row by row: the source rows under an output row are weighted down into one row of floats, which is
  // then weighted across, so no more than one source row of floats is held however large the picture.
  std::vector<float> row(std::size_t{4} * from.width);
  std::vector<std::uint8_t> out(std::size_t{4} * to.width * to.height);
  for (std::size_t y = 0; y < to.height; ++y) {
    std::fill(row.begin(), row.end(), 0.0f);
    for (std::size_t k = 0; k < down.count[y]; ++k) {
      const float w = down.weights[down.offset[y] + k];
      const std::uint8_t* source = pixels.data() + (down.first[y] + k) * from.width * 4;
      for (std::size_t i = 0; i < row.size(); ++i) row[i] += w * static_cast<float>(source[i]);
    }
    std::uint8_t* target = out.data() + y * to.width * 4;
    for (std::size_t x = 0; x < to.width; ++x) {
      float sum[4] = {0, 0, 0, 0};
      for (std::size_t k = 0; k < across.count[x]; ++k) {
        const float w = across.weights[across.offset[x] + k];
        const float* p = row.data() + (across.first[x] + k) * 4;
        for (int c = 0; c < 4; ++c) sum[c] += w * p[c];
      }
      for (int c = 0; c < 4; ++c) target[x * 4 + c] = to_byte(sum[c]);
    }
  }
  return out;
}

}  // namespace resample_detail

std::vector<std::uint8_t> resample_triangle(std::span<const std::uint8_t> pixels, PictureSize from, PictureSize to) {
  return resample_detail::resample(pixels, from, to, 1, resample_detail::triangle);
}

std::vector<std::uint8_t> resample_lanczos3(std::span<const std::uint8_t> pixels, PictureSize from, PictureSize to) {
  return resample_detail::resample(pixels, from, to, resample_detail::kLanczosLobes, resample_detail::lanczos3);
}

}  // namespace draw
