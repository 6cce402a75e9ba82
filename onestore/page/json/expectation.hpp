// What the JSON readers of the page model and of the edit records name as expected when a value does not
// fit, and the message of a failed commit of a prepared write, which the notebook cache shows beside them.
//
// A record R expects "struct R"; a struct variant V of enumeration E "struct variant E::V"; their
// positional forms, when an array ends too early, the same followed by " with N elements" (" element" for
// one), N the number of declared fields. The texts come from the declarations (json/page.hpp,
// json/edit.hpp), so they always count the fields the readers read. A variant's name is expected as a
// "variant identifier", a record's key as a "field identifier". The prepared write's own record, Wire, and
// its check of the two headers are section/wire.hpp's.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <system_error>

#include "onestore/support/json.hpp"

namespace onestore {

template <json::Declared T>
std::string_view expectation_text() {
  return json::shape_of<T>().expectation;
}

template <json::Declared T>
std::string_view positional_expectation_text() {
  return json::shape_of<T>().positional_expectation;
}

inline constexpr std::string_view kVariantIdentifier = "variant identifier";
inline constexpr std::string_view kFieldIdentifier = "field identifier";

// How far a commit of a prepared write had got when it stopped.
enum class CommitState : std::uint8_t { NotCommitted, Unknown, Committed };

struct CommitFailure {
  CommitState state = CommitState::NotCommitted;
  std::error_code error;  // the system error it stopped at
  friend bool operator==(const CommitFailure&, const CommitFailure&) = default;
};

const char* commit_state_name(CommitState state);
// The state's name, ": ", then the system error's own message ("Unknown: No space left on device").
void fmt_commit_failure(const CommitFailure& failure, std::ostream& out);
std::string to_string(const CommitFailure& failure);

}  // namespace onestore
