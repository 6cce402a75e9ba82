// The input trace's events: with QUILLMERE_TRACE_INPUT set, the event handler writes a line for each focus,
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

// The event's form in its trace line (the line itself, with its time, is the surface layer's
// input_trace_line); none for the kinds that are not traced.
std::optional<std::string> traced_event(const WindowEvent& event);

}  // namespace quillmere
