// The blinking caret: how opaque it is now and when that next changes, and the fading colour that
// makes its fade look even (blend_keeping_luminance, draw/model/colour.hpp).
//
// A blink schedule starts with a solid time of full opacity, then repeats cycles of a fade-out, a hidden
// time, a fade-in and a visible time. A fade of l in d steps holds opacity 1 − k/d (fading out) or k/d
// (fading in) through step k = 0 … d − 1, so the first fade-out step still shows the caret fully. Past
// the optional limit the caret stays visible and needs no more repaints. All times are whole
// microseconds. The caller keeps the moment it last restarted the blinking and repaints after the
// returned delay; nothing here keeps state.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "draw/model/colour.hpp"

namespace draw {

struct BlinkSchedule {
  std::uint64_t solid_us = 0;
  std::uint64_t fade_us = 0;
  std::uint32_t fade_steps = 1;  // 0 is taken as 1
  std::uint64_t hidden_us = 0;
  std::uint64_t visible_us = 0;
  std::optional<std::uint64_t> limit_us;
};

// The text caret's: solid 900 ms, fades of 300 ms in 18 steps, hidden and visible 300 ms each (cycles
// of 1200 ms), visible for good after 10 s.
inline constexpr BlinkSchedule kTextCaretSchedule{900'000, 300'000, 18, 300'000, 300'000, 10'000'000};

struct CaretPhase {
  float opacity = 1;
  std::optional<std::chrono::microseconds> next_change;  // none: the opacity no longer changes
  friend bool operator==(const CaretPhase&, const CaretPhase&) = default;
};

// The opacity at `elapsed` since the blinking restarted (a negative elapsed counts as 0) and the time
// until it next differs, clipped to the limit.
CaretPhase caret_blink_phase(const BlinkSchedule& schedule, std::chrono::nanoseconds elapsed);
inline CaretPhase text_caret_phase(std::chrono::nanoseconds elapsed) {
  return caret_blink_phase(kTextCaretSchedule, elapsed);
}

}  // namespace draw
