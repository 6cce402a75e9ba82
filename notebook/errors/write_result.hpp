// How far a failed write to a section file got, shared by the local and the share storage.
#pragma once

#include <cstdint>

#include "notebook/errors/error.hpp"
#include "onestore/support/commit_state.hpp"
#include "onestore/support/result.hpp"

namespace notebook {

using onestore::CommitState;

struct WriteFailure {
  IoError error;
  CommitState state = CommitState::NotCommitted;
  friend bool operator==(const WriteFailure&, const WriteFailure&) = default;
};

// Success, or the failure with how far the write got.
using WriteResult = onestore::Expected<void, WriteFailure>;

inline std::unexpected<WriteFailure> write_fail(IoError error, CommitState state) {
  return std::unexpected(WriteFailure{std::move(error), state});
}

// The 8-bit outcome code of a write: the failure's state, or 255 for success.
inline std::uint8_t outcome_code(const WriteResult& result) {
  return result ? 255 : static_cast<std::uint8_t>(result.error().state);
}

}  // namespace notebook
