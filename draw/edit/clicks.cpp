#include "draw/edit/clicks.hpp"

#include <algorithm>
#include <cmath>

namespace draw {

std::uint8_t count_clicks(ClickRecord& last, std::chrono::steady_clock::time_point now, Point position,
                          std::chrono::steady_clock::duration window, float tolerance) {
  bool continues = false;
  if (last.time) {
    // A clock that went backwards counts as no time at all.
    const auto elapsed = std::max(now - *last.time, std::chrono::steady_clock::duration::zero());
    continues = elapsed <= window && std::fabs(position.x - last.position.x) <= tolerance &&
                std::fabs(position.y - last.position.y) <= tolerance;
  }
  const std::uint8_t index = continues ? static_cast<std::uint8_t>((last.count + 1) % 3) : 0;
  last = {now, position, index};
  return index;
}

std::uint8_t count_clicks(ClickCounter& counter, std::chrono::steady_clock::time_point now, Point position,
                          float tolerance) {
  return count_clicks(counter.last_, now, position, counter.window_, tolerance);
}

}  // namespace draw
