#include "draw/edit/clicks.hpp"

#include <algorithm>
#include <cmath>

namespace draw {

std::uint8_t count_clicks(ClickCounter& counter, std::chrono::steady_clock::time_point now, Point position,
                          float tolerance) {
  bool continues = false;
  if (counter.previous_time_) {
    // A clock that went backwards counts as no time at all.
    const auto elapsed = std::max(now - *counter.previous_time_, std::chrono::steady_clock::duration::zero());
    continues = elapsed <= counter.window_ && std::fabs(position.x - counter.previous_position_.x) <= tolerance &&
                std::fabs(position.y - counter.previous_position_.y) <= tolerance;
  }
  const std::uint8_t index = continues ? static_cast<std::uint8_t>((counter.index_ + 1) % 3) : 0;
  counter.previous_time_ = now;
  counter.previous_position_ = position;
  counter.index_ = index;
  return index;
}

}  // namespace draw
