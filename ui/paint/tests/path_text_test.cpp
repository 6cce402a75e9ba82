#include "ui/paint/path_text.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace ui {
namespace {
namespace path_text_test {

// Expected texts were worked out apart from this code, step by step in single precision, with each
// number in its shortest round-trip form.
TEST(ShapePathText, ClosedAndOpenOutlines) {
  struct Case {
    bool closed;
    float width, height, slant, radius;
    std::string text;
  };
  const Case cases[] = {
      // Square corners: every curve collapses onto its point.
      {true, 10, 4, 0, 0, "M0 4C0 4 0 4 0 4L0 0C0 0 0 0 0 0L10 0C10 0 10 0 10 0L10 4C10 4 10 4 10 4Z"},
      {true, 10, 4, 0, 2,
       "M2 4C0.89543045 4 0 3.1045694 0 2L0 2C0 0.89543045 0.89543045 0 2 0L8 0C9.104569 0 10 0.89543045 10 "
       "2L10 2C10 3.1045694 9.104569 4 8 4Z"},
      // A focus ring around an 80.5 × 22.25 button of radius 4: 4 points larger, radius 6.
      {true, 84.5f, 26.25f, 0, 6,
       "M6 26.25C2.6862912 26.25 0 23.56371 0 20.25L0 6C0 2.6862912 2.6862912 0 6 0L78.5 0C81.813705 0 84.5 "
       "2.6862912 84.5 6L84.5 20.25C84.5 23.56371 81.813705 26.25 78.5 26.25Z"},
      // A tab: square at the bottom, radius r at the top left, r / 2 where the slanted edge begins, open.
      {false, 30, 10, 4, 4,
       "M0 10C0 10 0 10 0 10L0 4C0 1.7908609 1.7908609 0 4 0L24 0C25.10457 0 26.633165 0.63316494 27.414213 "
       "1.4142135L36 10C36 10 36 10 36 10"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shape_path_text(c.closed, c.width, c.height, c.slant, c.radius), c.text)
        << c.closed << " " << c.width << " x " << c.height;
  }
}

TEST(RoundCorner, NeighboursWrapAndZeroEdgesStayFinite) {
  // A right turn (clockwise on screen) at (10, 0) of the path (0, 0) → (10, 0) → (10, 10).
  const std::array<PathPoint, 3> turn{{{0, 0, 0}, {10, 0, 5}, {10, 10, 0}}};
  const PathCorner corner = ui_round_corner(turn, 1);
  EXPECT_EQ(corner.start, (draw::Point{5, 0}));
  EXPECT_EQ(corner.end, (draw::Point{10, 5}));
  EXPECT_TRUE(corner.turn);
  // Point 0's previous neighbour is the last point.
  EXPECT_EQ(ui_round_corner(turn, 0).point, (draw::Point{0, 0}));
  EXPECT_FALSE(ui_round_corner(std::array<PathPoint, 3>{{{10, 10, 0}, {10, 0, 5}, {0, 0, 0}}}, 1).turn);
  // Two equal points: the edge has no direction, so the corner stays on the point.
  const std::array<PathPoint, 2> degenerate{{{3, 3, 2}, {3, 3, 2}}};
  const PathCorner flat = ui_round_corner(degenerate, 0);
  EXPECT_EQ(flat.start, (draw::Point{3, 3}));
  EXPECT_EQ(flat.control2, (draw::Point{3, 3}));
}

TEST(CubicPathText, RelativeToTheOrigin) {
  PathCorner corner;
  corner.control1 = {12.5f, 4};
  corner.control2 = {10, 1.75f};
  corner.end = {9.75f, -2};
  EXPECT_EQ(ui_cubic_path_text(corner, {10, 2}), "C2.5 2 0 -0.25 -0.25 -4");
}

TEST(PathNumber, ShortestRoundTripAndNoNegativeZero) {
  struct Case {
    float value;
    const char* text;
  };
  for (const Case c : {Case{12, "12"}, Case{12.5f, "12.5"}, Case{-0.25f, "-0.25"}, Case{-0.0f, "0"},
                       Case{0.1f, "0.1"}, Case{1e-8f, "1e-08"}}) {
    std::string out;
    append_path_number(out, c.value);
    EXPECT_EQ(out, c.text) << c.value;
  }
}

}  // namespace path_text_test
}  // namespace
}  // namespace ui
