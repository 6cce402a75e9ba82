#include "draw/edit/clicks.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace draw {
namespace {
namespace clicks_test {

using std::chrono::milliseconds;

struct Press {
  std::int64_t at_ms;
  float x, y;
  std::uint8_t index;
};

// The toolkit's settings: a 400 ms window and a tolerance of 4.
void expect_presses(const char* name, const std::vector<Press>& presses) {
  ClickCounter counter(milliseconds(400));
  const auto start = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
  for (std::size_t i = 0; i < presses.size(); ++i) {
    const Press& p = presses[i];
    EXPECT_EQ(count_clicks(counter, start + milliseconds(p.at_ms), {p.x, p.y}, 4.0f), p.index)
        << name << ": press " << i;
  }
}

TEST(CountClicks, DoubleAndTripleClicks) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    std::vector<Press> presses;
  };
  const Case cases[] = {
      {"first press", {{0, 10, 10, 0}}},
      {"exactly at the window", {{0, 10, 10, 0}, {400, 10, 10, 1}}},
      {"just past the window", {{0, 10, 10, 0}, {401, 10, 10, 0}}},
      {"window runs from the previous press", {{0, 0, 0, 0}, {300, 0, 0, 1}, {600, 0, 0, 2}}},
      {"fourth starts over, fifth doubles",
       {{0, 0, 0, 0}, {50, 0, 0, 1}, {100, 0, 0, 2}, {150, 0, 0, 0}, {200, 0, 0, 1}}},
      {"5 units away on one axis", {{0, 10, 10, 0}, {100, 15, 10, 0}}},
      {"4 units away on each axis", {{0, 10, 10, 0}, {100, 14, 6, 1}}},
      {"far press starts a new count", {{0, 10, 10, 0}, {100, 50, 10, 0}, {200, 50, 12, 1}}},
      {"slow press starts a new count", {{0, 0, 0, 0}, {100, 0, 0, 1}, {900, 0, 0, 0}, {1000, 0, 0, 1}}},
      {"clock going backwards", {{1000, 0, 0, 0}, {500, 0, 0, 1}}},
      {"NaN position", {{0, 0, 0, 0}, {10, kNaN, 0, 0}, {20, kNaN, 0, 0}}},
  };
  for (const Case& c : cases) expect_presses(c.name, c.presses);
}

}  // namespace clicks_test
}  // namespace
}  // namespace draw
