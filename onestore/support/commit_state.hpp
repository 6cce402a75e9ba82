// How far the commit of a write had got when it stopped, and the message of a failed one: the section
// layer's prepared writes (section/wire.hpp) and the notebook's storages, which report every write of a
// section file with these states, share them.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <system_error>

namespace onestore {

enum class CommitState : std::uint8_t {
  NotCommitted = 0,  // the file's committed state is unchanged
  Unknown = 1,       // the failure came after the file began to change: the change may be in effect
  Committed = 2,     // the change is in effect, but closing or cleaning up afterwards failed
};

struct CommitFailure {
  CommitState state = CommitState::NotCommitted;
  std::error_code error;  // the system error it stopped at
  friend bool operator==(const CommitFailure&, const CommitFailure&) = default;
};

// "NotCommitted", "Unknown" or "Committed".
const char* commit_state_name(CommitState state);
// The state's name, ": ", then the system error's own message ("Unknown: No space left on device").
void fmt_commit_failure(const CommitFailure& failure, std::ostream& out);
std::string to_string(const CommitFailure& failure);

}  // namespace onestore
