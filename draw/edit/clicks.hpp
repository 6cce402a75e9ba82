// Double and triple clicks: `count_clicks` says whether a press continues the previous one's
// multi-click. A press continues it when it comes at most `window` after the previous press (exactly
// at the window still counts) and lies within the tolerance of it on each axis separately; the index
// then goes 0, 1, 2 and back to 0, so a fourth quick click starts a new single click.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "draw/model/geometry.hpp"

namespace draw {

// The last press: its time (none before the first), its position and its click index.
struct ClickRecord {
  std::optional<std::chrono::steady_clock::time_point> time;
  Point position;
  std::uint8_t count = 0;
};

// One per widget that counts clicks (the toolkit keeps one for its whole window context).
class ClickCounter {
 public:
  explicit ClickCounter(std::chrono::steady_clock::duration window) : window_(window) {}

  std::chrono::steady_clock::duration window() const { return window_; }

 private:
  friend std::uint8_t count_clicks(ClickCounter&, std::chrono::steady_clock::time_point, Point, float);

  ClickRecord last_;
  std::chrono::steady_clock::duration window_;
};

// The press's click index, 0 single, 1 double, 2 triple; the counter remembers the press. Tolerance is
// a distance in the units of the positions.
std::uint8_t count_clicks(ClickCounter& counter, std::chrono::steady_clock::time_point now, Point position,
                          float tolerance);
// The same over a record its owner keeps, with the window given.
std::uint8_t count_clicks(ClickRecord& last, std::chrono::steady_clock::time_point now, Point position,
                          std::chrono::steady_clock::duration window, float tolerance);

}  // namespace draw
