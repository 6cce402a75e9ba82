// The text of an operation's failure, for the operation tests' expectations.
#pragma once

#include <string>
#include <variant>

#include "onestore/op/apply.hpp"

namespace onestore::testing {

inline std::string message_of(const OpFailure& failure) {
  if (const auto* error = std::get_if<Error>(&failure)) return error->message;
  return to_string(std::get<PageEditError>(failure));
}

}  // namespace onestore::testing
