// The action trace: with QUILLMERE_TRACE_ACTIONS set (any value, looked up at each line), each job a
// dialog hands on (printing, exporting, saving a copy, unpacking) is written to standard error as one
// line, so a script that drives the window can check what a confirmed dialog asked for.
#pragma once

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

}  // namespace quillmere
