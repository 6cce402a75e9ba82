// The structure marks of equation text matched at nesting depth 0: U+FDD0 opens a structure, U+FDEE
// separates two of its arguments and U+FDEF closes it. Equation editing moves and selects by whole
// structures and arguments with these scans.
//
// A scan takes code points from one end of a slice, like a double-ended iterator, and moves that end:
// forward past the match, backward to the match (the match is no longer part of what remains). `depth`
// is the caller's and is left updated, so a scan can resume where the previous one stopped. A match's
// index counts from the slice's front as it was when the scan began.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace canvas {

inline constexpr char32_t kMathObjectStart = 0xFDD0;
inline constexpr char32_t kMathArgumentEnd = 0xFDEE;
inline constexpr char32_t kMathObjectEnd = 0xFDEF;

// The code points left to scan: [front, back) of `points`.
struct MathCodePoints {
  std::span<const char32_t> points;
  std::size_t front = 0;
  std::size_t back = 0;
  explicit MathCodePoints(std::span<const char32_t> all) : points(all), back(all.size()) {}
};

// The next separator or closing mark at depth 0 from the front.
std::optional<std::size_t> next_math_boundary(MathCodePoints& points, std::int32_t& depth);
// The previous separator or opening mark at depth 0 from the back.
std::optional<std::size_t> previous_math_boundary(MathCodePoints& points, std::int32_t& depth);
// The previous opening mark at depth 0 or below from the back, separators passed over.
std::optional<std::size_t> previous_math_start(MathCodePoints& points, std::int32_t& depth);

}  // namespace canvas
