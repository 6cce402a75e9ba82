#include "draw/edit/caret.hpp"

#include <algorithm>
#include <cmath>

namespace draw {

namespace {

// The opacity of the piece of the schedule holding time `at` (µs) and the time that piece ends.
struct Piece {
  float opacity;
  std::uint64_t end;
};

std::uint64_t ceil_div(std::uint64_t a, std::uint64_t b) { return a / b + (a % b != 0 ? 1 : 0); }

Piece piece_at(const BlinkSchedule& s, std::uint32_t steps, std::uint64_t cycle, std::uint64_t at) {
  if (at < s.solid_us) return {1.0f, s.solid_us};
  const std::uint64_t in_cycle = (at - s.solid_us) % cycle;
  const std::uint64_t cycle_start = at - in_cycle;
  const auto fade_step = [&](std::uint64_t fade_start, bool fading_in) {
    const std::uint64_t k = (at - fade_start) * steps / s.fade_us;
    const float part = static_cast<float>(k) / static_cast<float>(steps);
    return Piece{fading_in ? part : 1.0f - part, fade_start + ceil_div(s.fade_us * (k + 1), steps)};
  };
  const std::uint64_t hidden_start = cycle_start + s.fade_us;
  const std::uint64_t fade_in_start = hidden_start + s.hidden_us;
  const std::uint64_t visible_start = fade_in_start + s.fade_us;
  if (at < hidden_start) return fade_step(cycle_start, false);
  if (at < fade_in_start) return {0.0f, fade_in_start};
  if (at < visible_start) return fade_step(fade_in_start, true);
  return {1.0f, cycle_start + cycle};
}

}  // namespace

CaretPhase caret_blink_phase(const BlinkSchedule& schedule, std::chrono::nanoseconds elapsed) {
  const std::uint64_t now = elapsed.count() > 0 ? static_cast<std::uint64_t>(elapsed.count()) / 1000 : 0;
  if (schedule.limit_us && now >= *schedule.limit_us) return {1.0f, std::nullopt};
  const std::uint32_t steps = std::max<std::uint32_t>(schedule.fade_steps, 1);
  const std::uint64_t cycle = schedule.hidden_us + 2 * schedule.fade_us + schedule.visible_us;
  // A schedule without cycles is solid for good once its solid time is over.
  if (cycle == 0 && now >= schedule.solid_us) return {1.0f, std::nullopt};

  const Piece current = piece_at(schedule, steps, cycle, now);
  // The end of the current piece need not change the opacity (the solid time runs into a first fade
  // step that still shows the caret fully): look ahead, piece by piece, for the first that does.
  std::uint64_t change = current.end;
  for (std::uint64_t i = 0; i < 2 * std::uint64_t{steps} + 4; ++i) {
    if (cycle == 0) break;  // nothing follows the solid time
    const Piece next = piece_at(schedule, steps, cycle, change);
    if (next.opacity != current.opacity) break;
    change = next.end;
  }

  std::uint64_t delay = change - now;
  if (schedule.limit_us) {
    const std::uint64_t limit = *schedule.limit_us;
    if (current.opacity == 1.0f && change >= limit) return {1.0f, std::nullopt};
    if (change >= limit) delay = limit - now;
  }
  return {current.opacity, std::chrono::microseconds(static_cast<std::int64_t>(delay))};
}

}  // namespace draw
