// The action trace: with QUILLMERE_TRACE_ACTIONS set (any value, looked up at each line), each job a
// dialog hands on (printing, exporting, saving a copy, unpacking) is written to standard error as one
// line, so a script that drives the window can check what a confirmed dialog asked for.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillmere {

// One field of a traced record: a name and its value as text.
using TraceField = std::pair<std::string_view, std::string>;

// "Action ", the kind, then " name=value" for each field in order, and a line feed. A value is quoted
// when it is empty or holds a space, a quote, a backslash or a control character; inside the quotes a
// quote and a backslash take a backslash before them and a control character is written \xHH.
std::string action_trace_line(std::string_view kind, const std::vector<TraceField>& fields);

// Writes the record's line now, when tracing is on.
void trace_action(std::string_view kind, const std::vector<TraceField>& fields);

// The traced lines in a program's standard error, in order, without their line feeds: what a script
// that drove the window reads back.
inline std::vector<std::string> traced_actions(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    if (text.substr(0, end).starts_with("Action ")) lines.emplace_back(text.substr(0, end));
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return lines;
}

}  // namespace quillmere
