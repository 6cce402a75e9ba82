#include "draw/render/icon/path_commands.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace draw::icon {
namespace {
namespace path_commands_test {

PathCommand move(float x, float y) { return {PathVerb::Move, {{x, y}, {}, {}}}; }
PathCommand line(float x, float y) { return {PathVerb::Line, {{x, y}, {}, {}}}; }
PathCommand quad(float cx, float cy, float x, float y) { return {PathVerb::Quadratic, {{cx, cy}, {x, y}, {}}}; }
PathCommand cubic(float ax, float ay, float bx, float by, float x, float y) {
  return {PathVerb::Cubic, {{ax, ay}, {bx, by}, {x, y}}};
}
const PathCommand kClose{PathVerb::Close, {}};

TEST(PathCommands, ReadsSvgPathDataAsAbsoluteCommands) {
  struct Case {
    const char* data;
    std::vector<PathCommand> commands;
  };
  const Case cases[] = {
      {"M1 2 L3 4 Z", {move(1, 2), line(3, 4), kClose}},
      {"m1 1 l2 0 h3 v4 H0 V1 z", {move(1, 1), line(3, 1), line(6, 1), line(6, 5), line(0, 5), line(0, 1), kClose}},
      {"M0 0 10 0 10 10", {move(0, 0), line(10, 0), line(10, 10)}},  // pairs after a move are lines
      {"M0,0C1,2,3,4,5,6S9,10,11,12", {move(0, 0), cubic(1, 2, 3, 4, 5, 6), cubic(7, 8, 9, 10, 11, 12)}},
      {"M0 0Q2 2 4 0T8 0", {move(0, 0), quad(2, 2, 4, 0), quad(6, -2, 8, 0)}},
      {"M0 0t4 0", {move(0, 0), quad(0, 0, 4, 0)}},  // no quadratic before: the control is the point
      {"M0 0 L1-1.5.5.5", {move(0, 0), line(1, -1.5f), line(0.5f, 0.5f)}},
      {"M0 0 L1 1 L2 x L3 3", {move(0, 0), line(1, 1)}},  // stops at the fault, keeps what came before
      {"L1 1", {}},                                      // no move first draws nothing
      {"M0 0 A0 5 0 0 1 10 0", {move(0, 0), line(10, 0)}},  // a zero radius is a line
  };
  for (const Case& c : cases) EXPECT_EQ(path_commands(c.data), c.commands) << c.data;
}

TEST(PathCommands, ArcsBecomeQuarterTurnCubicsEndingOnTheArc) {
  // A half circle of radius 5 from (0, 0) to (10, 0): two quarter turns through (5, -5) or (5, 5).
  struct Case {
    const char* data;
    float middle_y;
  };
  const Case cases[] = {{"M0 0 A5 5 0 0 1 10 0", -5}, {"M0 0 A5 5 0 0 0 10 0", 5}, {"M0 0 a5 5 0 1 1 10 0", -5}};
  for (const Case& c : cases) {
    const auto commands = path_commands(c.data);
    ASSERT_EQ(commands.size(), 3u) << c.data;
    EXPECT_NEAR(commands[1].points[2].x, 5, 1e-4) << c.data;
    EXPECT_NEAR(commands[1].points[2].y, c.middle_y, 1e-4) << c.data;
    EXPECT_EQ(commands[2].points[2], (Point{10, 0})) << c.data;
    // The control points of a quarter circle lie 0.5523 radii along the tangents.
    EXPECT_NEAR(std::fabs(commands[1].points[0].y), 5 * 0.5522848f, 1e-3) << c.data;
  }
}

}  // namespace path_commands_test
}  // namespace
}  // namespace draw::icon
