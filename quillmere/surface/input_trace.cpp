#include "quillmere/surface/input_trace.hpp"

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace quillmere {

std::string input_trace_line(std::chrono::system_clock::time_point now, std::string_view event) {
  const auto since = now.time_since_epoch();
  const auto seconds = std::chrono::floor<std::chrono::seconds>(since);
  const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds);
  std::string line = "Input SystemTime { tv_sec: " + std::to_string(seconds.count()) +
                     ", tv_nsec: " + std::to_string(nanoseconds.count()) + " }: ";
  line += event;
  line += '\n';
  return line;
}

void trace_input(std::string_view event) {
  if (std::getenv("QUILLMERE_TRACE_INPUT") == nullptr) return;
  std::cerr << input_trace_line(std::chrono::system_clock::now(), event);
}

}  // namespace quillmere
