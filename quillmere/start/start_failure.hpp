// Why the program cannot start: printed as "Error: " and the diagnostic, then the process ends with
// status 1.
#pragma once

#include <string>

namespace quillmere {

struct StartFailure {
  std::string text;
  bool quoted = true;  // one of the program's own messages; a system, store or number failure is not
  friend bool operator==(const StartFailure&, const StartFailure&) = default;
};

// The text after "Error: ": the message in double quotes when quoted, else as it is.
std::string diagnostic(const StartFailure& failure);

}  // namespace quillmere
