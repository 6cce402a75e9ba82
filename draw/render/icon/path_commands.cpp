#include "draw/render/icon/path_commands.hpp"

#include <cctype>
#include <charconv>
#include <cmath>
#include <numbers>
#include <optional>

#include "draw/render/icon/coverage.hpp"

namespace draw::icon {

namespace path_commands_detail {

class PathDataReader {
 public:
  explicit PathDataReader(std::string_view text) : text_(text) {}

  void skip_separators() {
    while (at_ < text_.size() && (std::isspace(static_cast<unsigned char>(text_[at_])) || text_[at_] == ',')) ++at_;
  }
  bool done() {
    skip_separators();
    return at_ >= text_.size();
  }
  // The next command letter, if one comes next.
  std::optional<char> letter() {
    skip_separators();
    if (at_ < text_.size() && std::isalpha(static_cast<unsigned char>(text_[at_])) && text_[at_] != 'e' &&
        text_[at_] != 'E') {
      return text_[at_++];
    }
    return std::nullopt;
  }
  bool number_next() {
    skip_separators();
    if (at_ >= text_.size()) return false;
    const char c = text_[at_];
    return std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.';
  }
  std::optional<float> number() {
    skip_separators();
    if (at_ < text_.size() && text_[at_] == '+') ++at_;
    float value = 0;
    const auto [end, error] = std::from_chars(text_.data() + at_, text_.data() + text_.size(), value);
    if (error != std::errc() || !std::isfinite(value)) return std::nullopt;
    at_ = static_cast<std::size_t>(end - text_.data());
    return value;
  }
  // An arc's flag: one digit 0 or 1, which may run into the next number.
  std::optional<bool> flag() {
    skip_separators();
    if (at_ < text_.size() && (text_[at_] == '0' || text_[at_] == '1')) return text_[at_++] == '1';
    return std::nullopt;
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

Point add(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }

// The arc from `from` to `to` (SVG's endpoint form) as cubics, each at most a quarter turn.
void append_arc(std::vector<PathCommand>& out, Point from, float rx, float ry, float angle_degrees, bool large,
                bool sweep, Point to) {
  if (from == to) return;
  double a = std::fabs(rx), b = std::fabs(ry);
  if (a == 0 || b == 0) {
    out.push_back({PathVerb::Line, {to, {}, {}}});
    return;
  }
  const double phi = angle_degrees * std::numbers::pi / 180.0, cs = std::cos(phi), sn = std::sin(phi);
  const double dx = (from.x - to.x) / 2.0, dy = (from.y - to.y) / 2.0;
  const double x1 = cs * dx + sn * dy, y1 = -sn * dx + cs * dy;
  const double lambda = x1 * x1 / (a * a) + y1 * y1 / (b * b);
  if (lambda > 1) {
    a *= std::sqrt(lambda);
    b *= std::sqrt(lambda);
  }
  const double num = a * a * b * b - a * a * y1 * y1 - b * b * x1 * x1;
  const double den = a * a * y1 * y1 + b * b * x1 * x1;
  double k = den > 0 ? std::sqrt(std::max(0.0, num / den)) : 0;
  if (large == sweep) k = -k;
  const double cx1 = k * a * y1 / b, cy1 = -k * b * x1 / a;
  const double cx = cs * cx1 - sn * cy1 + (from.x + to.x) / 2.0, cy = sn * cx1 + cs * cy1 + (from.y + to.y) / 2.0;
  auto angle_of = [](double ux, double uy, double vx, double vy) {
    return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
  };
  const double start = angle_of(1, 0, (x1 - cx1) / a, (y1 - cy1) / b);
  double sweep_angle = angle_of((x1 - cx1) / a, (y1 - cy1) / b, (-x1 - cx1) / a, (-y1 - cy1) / b);
  if (!sweep && sweep_angle > 0) sweep_angle -= 2 * std::numbers::pi;
  if (sweep && sweep_angle < 0) sweep_angle += 2 * std::numbers::pi;
  const int pieces = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep_angle) / (std::numbers::pi / 2) - 1e-9)));
  const double step = sweep_angle / pieces, t = 4.0 / 3.0 * std::tan(step / 4);
  auto point = [&](double ex, double ey) {
    return Point{static_cast<float>(cx + cs * a * ex - sn * b * ey), static_cast<float>(cy + sn * a * ex + cs * b * ey)};
  };
  for (int i = 0; i < pieces; ++i) {
    const double t0 = start + step * i, t1 = t0 + step;
    const double c0 = std::cos(t0), s0 = std::sin(t0), c1 = std::cos(t1), s1 = std::sin(t1);
    const Point end = i + 1 == pieces ? to : point(c1, s1);
    out.push_back({PathVerb::Cubic, {point(c0 - t * s0, s0 + t * c0), point(c1 + t * s1, s1 - t * c1), end}});
  }
}

}  // namespace path_commands_detail

std::vector<PathCommand> path_commands(std::string_view path_data) {
  using namespace path_commands_detail;
  std::vector<PathCommand> out;
  PathDataReader reader(path_data_prefix(path_data));
  Point current, start, last_control;
  char previous = 0;
  std::optional<char> command;
  while (!reader.done()) {
    if (auto next = reader.letter()) {
      command = *next;
    } else if (!command || !reader.number_next()) {
      break;  // numbers before any command, or something else
    }
    const char c = *command;
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const bool relative = c != upper;
    const Point base = relative ? current : Point{};
    auto point = [&]() -> std::optional<Point> {
      const auto x = reader.number();
      if (!x) return std::nullopt;
      const auto y = reader.number();
      if (!y) return std::nullopt;
      return add(base, Point{*x, *y});
    };
    bool ok = true;
    switch (upper) {
      case 'Z':
        out.push_back({PathVerb::Close, {}});
        current = start;
        command.reset();  // a number after Z is malformed
        break;
      case 'M':
      case 'L':
      case 'T': {
        const auto p = point();
        if (!p) {
          ok = false;
          break;
        }
        if (upper == 'M') {
          out.push_back({PathVerb::Move, {*p, {}, {}}});
          start = *p;
          command = relative ? 'l' : 'L';  // further pairs are lines
        } else if (upper == 'L') {
          out.push_back({PathVerb::Line, {*p, {}, {}}});
        } else {
          const bool reflect = previous == 'Q' || previous == 'T';
          const Point control = reflect ? Point{2 * current.x - last_control.x, 2 * current.y - last_control.y} : current;
          out.push_back({PathVerb::Quadratic, {control, *p, {}}});
          last_control = control;
        }
        current = *p;
        break;
      }
      case 'H':
      case 'V': {
        const auto v = reader.number();
        if (!v) {
          ok = false;
          break;
        }
        current = upper == 'H' ? Point{*v + base.x, current.y} : Point{current.x, *v + base.y};
        out.push_back({PathVerb::Line, {current, {}, {}}});
        break;
      }
      case 'C':
      case 'S': {
        Point c1;
        if (upper == 'C') {
          const auto p = point();
          if (!p) {
            ok = false;
            break;
          }
          c1 = *p;
        } else {
          const bool reflect = previous == 'C' || previous == 'S';
          c1 = reflect ? Point{2 * current.x - last_control.x, 2 * current.y - last_control.y} : current;
        }
        const auto c2 = point();
        const auto end = c2 ? point() : std::nullopt;
        if (!end) {
          ok = false;
          break;
        }
        out.push_back({PathVerb::Cubic, {c1, *c2, *end}});
        last_control = *c2;
        current = *end;
        break;
      }
      case 'Q': {
        const auto control = point();
        const auto end = control ? point() : std::nullopt;
        if (!end) {
          ok = false;
          break;
        }
        out.push_back({PathVerb::Quadratic, {*control, *end, {}}});
        last_control = *control;
        current = *end;
        break;
      }
      case 'A': {
        const auto rx = reader.number();
        const auto ry = rx ? reader.number() : std::nullopt;
        const auto angle = ry ? reader.number() : std::nullopt;
        const auto large = angle ? reader.flag() : std::nullopt;
        const auto sweep = large ? reader.flag() : std::nullopt;
        const auto end = sweep ? point() : std::nullopt;
        if (!end) {
          ok = false;
          break;
        }
        append_arc(out, current, *rx, *ry, *angle, *large, *sweep, *end);
        current = *end;
        break;
      }
      default:
        ok = false;
    }
    if (!ok) break;
    // The first command must be a move; the rasterizer draws nothing otherwise.
    if (out.empty() || out.front().verb != PathVerb::Move) return {};
    previous = upper;
  }
  return out;
}

}  // namespace draw::icon
