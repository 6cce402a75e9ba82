#include "ui/paint/path_text.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace ui {

namespace path_text_detail {

// The smallest edge length a unit vector is divided by: a zero-length edge gives a zero vector.
constexpr float kMinimumLength = 1.1920929e-7f;
// Control-point distance of a quarter circle drawn as one cubic, per unit of radius.
constexpr float kCircleControl = 0.5522848f;

draw::Point unit(draw::Point from, draw::Point to) {
  const float dx = to.x - from.x, dy = to.y - from.y;
  const float length = std::max(std::sqrt(dx * dx + dy * dy), kMinimumLength);
  return {dx / length, dy / length};
}

void append_point(std::string& out, draw::Point p, draw::Point origin) {
  append_path_number(out, p.x - origin.x);
  out += ' ';
  append_path_number(out, p.y - origin.y);
}

}  // namespace path_text_detail

void append_path_number(std::string& out, float value) {
  std::array<char, 32> buffer{};
  // Adding zero turns a negative zero into zero.
  const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value + 0.0f);
  (void)error;  // 32 characters hold every float in its shortest form
  out.append(buffer.data(), end);
}

PathCorner ui_round_corner(std::span<const PathPoint> points, std::size_t index) {
  using namespace path_text_detail;
  const std::size_t n = points.size();
  const PathPoint& here = points[index];
  const PathPoint& before = points[(index + n - 1) % n];
  const PathPoint& after = points[(index + 1) % n];
  const draw::Point p{here.x, here.y};
  const draw::Point u = unit({before.x, before.y}, p);
  const draw::Point v = unit(p, {after.x, after.y});
  const float r = here.radius;
  const float k = kCircleControl * r;
  PathCorner corner;
  corner.point = p;
  corner.start = {p.x - r * u.x, p.y - r * u.y};
  corner.end = {p.x + r * v.x, p.y + r * v.y};
  corner.control1 = {corner.start.x + k * u.x, corner.start.y + k * u.y};
  corner.control2 = {corner.end.x - k * v.x, corner.end.y - k * v.y};
  corner.turn = u.x * v.y > u.y * v.x;
  return corner;
}

std::string ui_cubic_path_text(const PathCorner& corner, draw::Point origin) {
  using namespace path_text_detail;
  std::string out = "C";
  append_point(out, corner.control1, origin);
  out += ' ';
  append_point(out, corner.control2, origin);
  out += ' ';
  append_point(out, corner.end, origin);
  return out;
}

std::string shape_path_text(bool closed, float width, float height, float slant, float radius) {
  using namespace path_text_detail;
  const std::array<PathPoint, 4> points =
      closed ? std::array<PathPoint, 4>{{{0, height, radius}, {0, 0, radius}, {width, 0, radius}, {width, height, radius}}}
             : std::array<PathPoint, 4>{{{0, height, 0},
                                         {0, 0, radius},
                                         {width - slant, 0, radius / 2},
                                         {width - slant + height, height, 0}}};
  std::string out;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const PathCorner corner = ui_round_corner(points, i);
    out += i == 0 ? 'M' : 'L';
    append_point(out, corner.start, {0, 0});
    out += ui_cubic_path_text(corner, {0, 0});
  }
  if (closed) out += 'Z';
  return out;
}

}  // namespace ui
