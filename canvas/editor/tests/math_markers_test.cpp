// The structure marks of equation text matched at nesting depth 0, from either end.
#include "canvas/editor/format/math_markers.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {
namespace math_markers_test {

using namespace canvas;

// a, U+FDD0, b, U+FDEE, c, U+FDEF, U+FDEE, d
const std::vector<char32_t> kNested{U'a', kMathObjectStart, U'b', kMathArgumentEnd, U'c', kMathObjectEnd,
                                    kMathArgumentEnd, U'd'};

using Scan = std::optional<std::size_t> (*)(MathCodePoints&, std::int32_t&);

TEST(MathMarkers, ScansFindTheMarkAtDepthZero) {
  struct Case {
    const char* name;
    Scan scan;
    std::vector<char32_t> points;
    std::int32_t depth;
    std::optional<std::size_t> found;
    std::int32_t depth_after;
  };
  const std::vector<char32_t> unopened{U'x', kMathArgumentEnd, kMathObjectEnd, U'y'};
  const std::vector<char32_t> opened{U'x', kMathArgumentEnd, kMathObjectStart, U'y', kMathArgumentEnd};
  const Case cases[] = {
      {"forward over nothing", next_math_boundary, {}, 0, std::nullopt, 0},
      {"backward over nothing", previous_math_boundary, {}, 3, std::nullopt, 3},
      {"start over nothing", previous_math_start, {}, 0, std::nullopt, 0},
      {"forward past a nested structure", next_math_boundary, kNested, 0, 6, 0},
      {"backward to the last separator", previous_math_boundary, kNested, 0, 6, 0},
      {"a start behind the nested structure", previous_math_start, kNested, 0, std::nullopt, 0},
      {"depth -1 passes marks with nothing opened", next_math_boundary, unopened, -1, std::nullopt, -1},
      {"an opening mark brings depth -1 to 0", next_math_boundary, opened, -1, 4, 0},
      {"backward: an opening mark at depth 0", previous_math_boundary, {U'a', kMathObjectStart, U'b'}, 0, 1, 0},
      {"start: separators do not stop it", previous_math_start,
       {kMathObjectStart, U'a', kMathArgumentEnd, U'b'}, 0, 0, 0},
      {"start at a negative depth", previous_math_start, {kMathObjectStart, U'a'}, -2, 0, -2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MathCodePoints points(c.points);
    std::int32_t depth = c.depth;
    EXPECT_EQ(c.scan(points, depth), c.found);
    EXPECT_EQ(depth, c.depth_after);
    if (!c.found) {
      EXPECT_EQ(points.front, points.back) << "not found leaves the iterator exhausted";
    }
  }
}

TEST(MathMarkers, AScanResumesWhereTheLastStopped) {
  MathCodePoints forward(kNested);
  std::int32_t depth = 0;
  EXPECT_EQ(next_math_boundary(forward, depth), 6u);
  EXPECT_EQ(forward.front, 7u) << "the front moves past the match";
  EXPECT_EQ(next_math_boundary(forward, depth), std::nullopt);

  // Indices count from the front as it was when each scan began.
  MathCodePoints both(kNested);
  both.front = 2;
  depth = 0;
  EXPECT_EQ(previous_math_boundary(both, depth), 4u) << "the separator at 6";
  EXPECT_EQ(both.back, 6u) << "the back moves onto the match";
  // The close at 5 opens a nesting whose opening mark lies before the front: the caller's depth shows it.
  EXPECT_EQ(previous_math_boundary(both, depth), std::nullopt);
  EXPECT_EQ(depth, 1);
}

}  // namespace math_markers_test
}  // namespace
