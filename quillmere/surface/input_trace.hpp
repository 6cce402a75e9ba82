// The input trace: with QUILLMERE_TRACE_INPUT set (any value, looked up at each line), a line on
// standard error for each input, focus and occlusion event and each drawn frame. The window layer's
// events and the frame's "Draw" line share its form.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace quillmere {

// "Input ", the wall-clock time in the debug form of a system time (seconds and nanoseconds since the
// Unix epoch), ": ", the event and a line feed ("Input SystemTime { tv_sec: 1700000000, tv_nsec: 5 }:
// Draw\n").
std::string input_trace_line(std::chrono::system_clock::time_point now, std::string_view event);

// Writes the event's line now, when tracing is on.
void trace_input(std::string_view event);

}  // namespace quillmere
