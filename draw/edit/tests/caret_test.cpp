#include "draw/edit/caret.hpp"

#include <gtest/gtest.h>

namespace draw {
namespace {
namespace caret_test {

using std::chrono::microseconds;
using std::chrono::nanoseconds;

TEST(TextCaretPhase, BlinkSchedule) {
  struct Case {
    std::int64_t elapsed_ns;
    float opacity;
    std::optional<std::int64_t> next_us;
  };
  // Fading out, step k shows 1 − k/18; fading in, k/18.
  const auto out = [](int k) { return 1.0f - static_cast<float>(k) / 18.0f; };
  const auto in = [](int k) { return static_cast<float>(k) / 18.0f; };
  const Case cases[] = {
      // The solid time runs into a first fade step of full opacity: the first change is to 17/18.
      {0, 1, 916'667},
      {-5'000, 1, 916'667},             // a negative elapsed counts as 0
      {999, 1, 916'667},                // whole microseconds, rounded down
      {900'000'000, 1, 16'667},
      {916'666'000, 1, 1},
      {916'667'000, out(1), 16'667},  // next step at 900 ms + ceil(2 × 300 ms / 18)
      {1'199'999'000, out(17), 1},       // the last fade-out step, then hidden
      {1'200'000'000, 0, 316'667},      // hidden, then a fade-in step of opacity 0
      {1'516'667'000, in(1), 16'667},
      {1'800'000'000, 1, 316'667},      // visible, then a fade-out step of opacity 1
      {2'116'667'000, out(1), 16'667},
      {9'800'000'000, 0, 116'667},
      {9'990'000'000, in(5), 10'000},     // the next change lies at the limit: wait for the limit
      {10'000'000'000, 1, std::nullopt},
      {60'000'000'000, 1, std::nullopt},
  };
  for (const Case& c : cases) {
    const CaretPhase phase = text_caret_phase(nanoseconds(c.elapsed_ns));
    EXPECT_EQ(phase.opacity, c.opacity) << c.elapsed_ns << " ns";
    ASSERT_EQ(phase.next_change.has_value(), c.next_us.has_value()) << c.elapsed_ns << " ns";
    if (c.next_us) {
      EXPECT_EQ(*phase.next_change, microseconds(*c.next_us)) << c.elapsed_ns << " ns";
    }
  }
}

TEST(CaretBlinkPhase, LimitOfAScheduleWithoutFades) {
  // Hidden 0..100 µs and visible 100..200 µs, repeating.
  struct Case {
    std::optional<std::uint64_t> limit;
    std::int64_t elapsed_us;
    CaretPhase phase;
  };
  const Case cases[] = {
      {std::nullopt, 60, {0, microseconds(40)}},
      {std::nullopt, 120, {1, microseconds(80)}},
      {std::nullopt, 1'000'050, {0, microseconds(50)}},
      {150, 60, {0, microseconds(40)}},   // the change comes before the limit
      {90, 60, {0, microseconds(30)}},    // hidden past the limit: repaint at the limit
      {150, 120, {1, std::nullopt}},      // visible until the limit: no more repaints
      {150, 150, {1, std::nullopt}},
  };
  for (const Case& c : cases) {
    const BlinkSchedule schedule{0, 0, 1, 100, 100, c.limit};
    EXPECT_EQ(caret_blink_phase(schedule, microseconds(c.elapsed_us)), c.phase)
        << c.elapsed_us << " µs, limit " << c.limit.value_or(0);
  }
  // Only a solid time: visible for good once it is over.
  EXPECT_EQ(caret_blink_phase({500, 0, 1, 0, 0, std::nullopt}, microseconds(100)),
            (CaretPhase{1, microseconds(400)}));
  EXPECT_EQ(caret_blink_phase({500, 0, 1, 0, 0, std::nullopt}, microseconds(500)), (CaretPhase{1, std::nullopt}));
}

}  // namespace caret_test
}  // namespace
}  // namespace draw
