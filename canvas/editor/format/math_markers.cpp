// Matching the structure marks of equation text.
#include "canvas/editor/format/math_markers.hpp"

namespace canvas {

std::optional<std::size_t> next_math_boundary(MathCodePoints& points, std::int32_t& depth) {
  const std::size_t began = points.front;
  while (points.front < points.back) {
    const std::size_t at = points.front++;
    const char32_t c = points.points[at];
    if (c == kMathObjectStart) {
      ++depth;
    } else if (c == kMathObjectEnd && depth > 0) {
      --depth;
    } else if ((c == kMathArgumentEnd || c == kMathObjectEnd) && depth == 0) {
      return at - began;
    }
  }
  return std::nullopt;
}

std::optional<std::size_t> previous_math_boundary(MathCodePoints& points, std::int32_t& depth) {
  const std::size_t began = points.front;
  while (points.back > points.front) {
    const std::size_t at = --points.back;
    const char32_t c = points.points[at];
    if (c == kMathObjectEnd) {
      ++depth;
    } else if (c == kMathObjectStart && depth > 0) {
      --depth;
    } else if ((c == kMathArgumentEnd || c == kMathObjectStart) && depth == 0) {
      return at - began;
    }
  }
  return std::nullopt;
}

std::optional<std::size_t> previous_math_start(MathCodePoints& points, std::int32_t& depth) {
  const std::size_t began = points.front;
  while (points.back > points.front) {
    const std::size_t at = --points.back;
    const char32_t c = points.points[at];
    if (c == kMathObjectEnd) {
      ++depth;
    } else if (c == kMathObjectStart) {
      if (depth <= 0) return at - began;
      --depth;
    }
  }
  return std::nullopt;
}

}  // namespace canvas
