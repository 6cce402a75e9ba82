#include "onestore/support/commit_state.hpp"

#include <sstream>

namespace onestore {

const char* commit_state_name(CommitState state) {
  switch (state) {
    case CommitState::NotCommitted: return "NotCommitted";
    case CommitState::Unknown: return "Unknown";
    case CommitState::Committed: return "Committed";
  }
  return "Unknown";
}

void fmt_commit_failure(const CommitFailure& failure, std::ostream& out) {
  out << commit_state_name(failure.state) << ": " << failure.error.message();
}

std::string to_string(const CommitFailure& failure) {
  std::ostringstream out;
  fmt_commit_failure(failure, out);
  return out.str();
}

}  // namespace onestore
