#include "quillmere/surface/input_trace.hpp"

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace quillmere {

std::string input_trace_line(std::chrono::system_clock::time_point now, std::string_view event) {
  const auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count();
  char time[48];
  std::snprintf(time, sizeof time, "%lld.%09lld", static_cast<long long>(since / 1'000'000'000),
                static_cast<long long>(since % 1'000'000'000));
  std::string line = "Input ";
  line += time;
  line += ": ";
  line += event;
  line += '\n';
  return line;
}

void trace_input(std::string_view event) {
  if (std::getenv("QUILLMERE_TRACE_INPUT") == nullptr) return;
  std::cerr << input_trace_line(std::chrono::system_clock::now(), event);
}

}  // namespace quillmere
