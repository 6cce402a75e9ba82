// What the JSON readers of the page model and of the edit records name as expected when a value does not
// fit.
//
// A record R expects "struct R"; a struct variant V of enumeration E "struct variant E::V"; their
// positional forms, when an array ends too early, the same followed by " with N elements" (" element" for
// one), N the number of declared fields. The texts come from the declarations (json/page.hpp,
// json/edit.hpp), so they always count the fields the readers read. A variant's name is expected as a
// "variant identifier", a record's key as a "field identifier". The prepared write's own record, Wire, and
// its check of the two headers are section/wire.hpp's, how far its commit got support/commit_state.hpp's.
#pragma once

#include <string>
#include <string_view>

#include "onestore/support/json_codec.hpp"
#include "onestore/support/json_record.hpp"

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

}  // namespace onestore
