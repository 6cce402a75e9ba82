// Helpers of the JSON tests of the page model and the edit records: round trips through every form a
// declared value is read from, and the outcome of a read as text.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "onestore/support/json.hpp"

namespace onestore::testing {

inline json::Value parse_json(std::string_view text) { return json::Value::parse(text); }

// "ok", or the message the read failed with.
template <class T>
std::string outcome(const json::JsonResult<T>& result) {
  return result ? "ok" : result.error().message;
}

template <class T>
std::string read_outcome(std::string_view text) {
  return outcome(json::from_value<T>(parse_json(text)));
}

// The positional form of a declared record's keyed form: its members in declaration order, stopping at the
// first key left out.
template <json::Declared T>
json::Value positional_form(const json::Value& keyed) {
  json::Value out = json::Value::array();
  for (std::string_view name : json::shape_of<T>().names) {
    auto found = keyed.find(name);
    if (found == keyed.end()) break;
    out.push_back(*found);
  }
  return out;
}

// Writes the value, reads it back from the tree, from its text and (for a record) from its positional form,
// each equal to the value, and writes the value read again to the same tree.
template <class T>
void expect_round_trip(const T& value, std::string_view what) {
  SCOPED_TRACE(std::string(what));
  auto written = json::to_value(value);
  ASSERT_TRUE(written) << written.error().message;
  auto back = json::from_value<T>(*written);
  ASSERT_TRUE(back) << back.error().message << " in " << written->dump();
  EXPECT_TRUE(*back == value) << written->dump();
  auto through_text = json::from_value<T>(parse_json(written->dump()));
  ASSERT_TRUE(through_text) << through_text.error().message;
  EXPECT_TRUE(*through_text == value) << written->dump();
  auto again = json::to_value(*back);
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *written);
  if constexpr (json::Declared<T>) {
    const json::Value positional = positional_form<T>(*written);
    auto from_array = json::from_value<T>(positional);
    ASSERT_TRUE(from_array) << from_array.error().message << " in " << positional.dump();
    EXPECT_TRUE(*from_array == value) << positional.dump();
  }
}

}  // namespace onestore::testing
