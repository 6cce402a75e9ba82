#include "onestore/op/lower/ink_shape.hpp"

#include <cmath>
#include <utility>
#include <vector>

#include "onestore/op/lower/lower.hpp"
#include "onestore/page/op/format.hpp"
#include "onestore/page/op/resolve.hpp"
#include "onestore/support/overloaded.hpp"

namespace onestore {

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr int kEllipseSegments = 50;
constexpr float kArrowSpread = 0.4636476f;  // atan(1/2): each arm about 26.6 degrees off the shaft

struct Box {
  float left = 0, top = 0, width = 0, height = 0;
};

// fmin and fmax take the other coordinate when one is not a number.
Box bounding_box(Point start, Point end) {
  const float left = std::fmin(start.first, end.first);
  const float right = std::fmax(start.first, end.first);
  const float top = std::fmin(start.second, end.second);
  const float bottom = std::fmax(start.second, end.second);
  return {left, top, right - left, bottom - top};
}

std::vector<std::vector<Point>> shape_paths(ShapeKind kind, Point start, Point end, float pen_width) {
  switch (kind) {
    case ShapeKind::Line:
      return {{start, end}};
    case ShapeKind::Arrow: {
      std::vector<std::vector<Point>> paths{{start, end}};
      const float dx = start.first - end.first;
      const float dy = start.second - end.second;
      if (std::hypot(dx, dy) > 0.0f) {
        const float theta = std::atan2(dy, dx);  // from the tip back along the shaft
        const float length = 2.0f * pen_width + 8.0f;
        const auto arm = [&](float angle) {
          return Point{end.first + length * std::cos(angle), end.second + length * std::sin(angle)};
        };
        paths.push_back({arm(theta + kArrowSpread), end, arm(theta - kArrowSpread)});
      }
      return paths;
    }
    case ShapeKind::Rectangle: {
      const Box box = bounding_box(start, end);
      const float right = box.left + box.width;
      const float bottom = box.top + box.height;
      return {{{box.left, box.top}, {right, box.top}, {right, bottom}, {box.left, bottom}, {box.left, box.top}}};
    }
    case ShapeKind::Ellipse: {
      const Box box = bounding_box(start, end);
      const float rx = box.width / 2.0f;
      const float ry = box.height / 2.0f;
      std::vector<Point> path;
      for (int i = 0; i < kEllipseSegments; ++i) {
        const float phi = static_cast<float>(i) * kTwoPi / static_cast<float>(kEllipseSegments);
        path.push_back({box.left + rx + rx * std::cos(phi), box.top + ry + ry * std::sin(phi)});
      }
      path.push_back(path.front());  // closed exactly, whatever the last angle's rounding
      return {path};
    }
  }
  end_on_broken("ink shapes", "the shape kind is one of the four");
}

InkShape make_shape(ShapeKind kind, Point start, Point end) {
  if (kind == ShapeKind::Line || kind == ShapeKind::Arrow) return ink_shape::Line{start, end};
  const Box box = bounding_box(start, end);
  ink_shape::Closed closed;
  closed.transform = {box.width, 0.0f, 0.0f, box.height, box.left, box.top};
  if (kind == ShapeKind::Rectangle) {
    closed.anchors = {{0.0f, 0.0f}, {0.5f, 0.0f}, {1.0f, 0.0f}, {1.0f, 0.5f},
                      {1.0f, 1.0f}, {0.5f, 1.0f}, {0.0f, 1.0f}, {0.0f, 0.5f}};
  } else {
    closed.anchors = {{0.5f, 0.0f}, {1.0f, 0.5f}, {0.5f, 1.0f}, {0.0f, 0.5f}};
  }
  return closed;
}

}  // namespace

ShapeKind shape_kind_from_number(std::uint32_t number) {
  return number > 3 ? ShapeKind::Ellipse : static_cast<ShapeKind>(number);
}

InkShape quantize_ink_shape(const InkShape& shape) {
  return std::visit(overloaded{
                        [](const ink_shape::Line& line) -> InkShape {
                          return ink_shape::Line{
                              {half_inch_round_trip(line.from.first), half_inch_round_trip(line.from.second)},
                              {half_inch_round_trip(line.to.first), half_inch_round_trip(line.to.second)}};
                        },
                        [](const ink_shape::Closed& closed) -> InkShape {
                          ink_shape::Closed out = closed;
                          for (float& v : out.transform) v = half_inch_round_trip(v);
                          return out;
                        },
                    },
                    shape);
}

Result<Ink> shape_ink(ShapeKind kind, Point start, Point end, const InkStroke& pen) {
  Ink ink;
  for (auto& path : shape_paths(kind, start, end, pen.width)) {
    auto id = lowering_identity();
    if (!id) return std::unexpected(id.error());
    InkStroke stroke;
    stroke.id = *id;
    stroke.points = std::move(path);
    stroke.width = pen.width;
    stroke.height = pen.height;
    stroke.color = pen.color;
    stroke.transparency = pen.transparency;
    stroke.pen_tip = pen.pen_tip;
    stroke.raster_operation = pen.raster_operation;
    // The points as the store keeps them; pressure is empty, so only the points change.
    ink.strokes.push_back(normalized_stroke(stroke));
  }
  ink.shape = quantize_ink_shape(make_shape(kind, start, end));
  auto id = lowering_identity();
  if (!id) return std::unexpected(id.error());
  ink.id = *id;
  return ink;
}

float spacing_points(const InkStroke& stroke, std::size_t point) {
  if (point >= stroke.pressure.size()) return 1.0f;
  return stroke.pressure[point] * 1.5f + 0.25f;
}

}  // namespace onestore
