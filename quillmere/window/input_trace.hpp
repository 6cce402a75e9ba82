// The input trace's lines: with QUILLMERE_TRACE_INPUT set, the event handler writes one for each focus,
// key, modifiers, input-method, pointer-move, pointer-button and occlusion event:
//   Input SystemTime { tv_sec: 1700000000, tv_nsec: 5 }: KeyboardInput { key: Named(Enter), ... }
// The time is the wall clock's seconds and nanoseconds since the Unix epoch; the event's form names
// its kind and fields, texts quoted with their control characters escaped.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "quillmere/window/window_event.hpp"

namespace quillmere {

// The line without its line end; none for the kinds that are not traced.
std::optional<std::string> input_trace_line(const WindowEvent& event, std::chrono::system_clock::time_point now);

}  // namespace quillmere
