#include "quillmere/app/views/page/placeholder.hpp"

#include <array>
#include <cmath>
#include <numbers>

namespace quillmere {

std::vector<draw::primitive::Box> page_placeholder(draw::LinearRgba colour, double since) {
  // Left, top, right, bottom: a title, its date line, then two paragraphs of four and three lines.
  static constexpr std::array<std::array<float, 4>, 9> kBars{{{48, 40, 328, 64},
                                                              {48, 74, 198, 84},
                                                              {64, 120, 484, 131},
                                                              {64, 144, 444, 155},
                                                              {64, 168, 504, 179},
                                                              {64, 192, 364, 203},
                                                              {64, 240, 464, 251},
                                                              {64, 264, 424, 275},
                                                              {64, 288, 284, 299}}};
  constexpr double kPeriod = 1.6;  // seconds from faint to strong and back
  colour.a = static_cast<float>(0.06 + 0.06 * (0.5 - 0.5 * std::cos(2 * std::numbers::pi * since / kPeriod)));
  std::vector<draw::primitive::Box> bars;
  bars.reserve(kBars.size());
  for (const auto& [x0, y0, x1, y1] : kBars) {
    const float radius = (y1 - y0) / 3;
    bars.push_back(draw::primitive::Box{draw::primitive::BoxStyle::Fill, 0, {x0, y0, x1, y1}, radius, radius, colour});
  }
  return bars;
}

}  // namespace quillmere
