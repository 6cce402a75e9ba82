#include "quillmere/app/services/action_trace.hpp"

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace quillmere {
namespace {

bool needs_quotes(std::string_view value) {
  if (value.empty()) return true;
  for (unsigned char c : value)
    if (c <= ' ' || c == '"' || c == '\\' || c == 0x7F) return true;
  return false;
}

void append_value(std::string& line, std::string_view value) {
  if (!needs_quotes(value)) {
    line += value;
    return;
  }
  line += '"';
  for (unsigned char c : value) {
    if (c == '"' || c == '\\') {
      line += '\\';
      line += static_cast<char>(c);
    } else if (c < ' ' || c == 0x7F) {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      line += hex;
    } else {
      line += static_cast<char>(c);
    }
  }
  line += '"';
}

}  // namespace

std::string action_trace_line(std::string_view kind, const std::vector<TraceField>& fields) {
  std::string line = "Action ";
  line += kind;
  for (const auto& [name, value] : fields) {
    line += ' ';
    line += name;
    line += '=';
    append_value(line, value);
  }
  line += '\n';
  return line;
}

void trace_action(std::string_view kind, const std::vector<TraceField>& fields) {
  if (std::getenv("QUILLMERE_TRACE_ACTIONS") == nullptr) return;
  std::cerr << action_trace_line(kind, fields) << std::flush;
}

}  // namespace quillmere
