// Helpers of the cache JSON tests: both readers at once, the positional form of a written text, and the
// outcome of a read as one comparable text.
#pragma once

#include <cctype>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "notebook/json/cache_json.hpp"

namespace notebook::testing {

inline std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// "ok" or the error's message (positions left out; the tests of positions look at them).
template <class T>
std::string outcome(const JsonResult<T>& r) {
  return r ? std::string("ok") : r.error().message;
}

// Reads with the text reader and the byte reader, which must agree; returns the text reader's result.
template <class T>
JsonResult<T> read_both(std::string_view text) {
  auto by_text = from_cache_json_text<T>(text);
  auto by_bytes = from_cache_json_bytes<T>(bytes_of(text));
  EXPECT_EQ(by_text.has_value(), by_bytes.has_value()) << text;
  if (by_text && by_bytes) {
    EXPECT_TRUE(*by_text == *by_bytes) << text;
  } else if (!by_text && !by_bytes) {
    EXPECT_EQ(by_text.error(), by_bytes.error()) << text;
  }
  return by_text;
}

template <class T>
std::string refusal(std::string_view text) {
  return outcome(read_both<T>(text));
}

// The array form of a written text: every record object becomes the array of its values in key order.
// One-key objects named by a capital letter are variants and maps keyed by identity texts stay objects;
// their contents are converted.
inline nlohmann::ordered_json positional(const nlohmann::ordered_json& v) {
  if (v.is_array()) {
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const auto& e : v) out.push_back(positional(e));
    return out;
  }
  if (!v.is_object() || v.empty()) return v;
  const bool variant = v.size() == 1 && std::isupper(static_cast<unsigned char>(v.begin().key()[0]));
  const bool map = v.begin().key()[0] == '{';
  if (variant || map) {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    for (const auto& [key, value] : v.items()) out[key] = positional(value);
    return out;
  }
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  for (const auto& [key, value] : v.items()) out.push_back(positional(value));
  return out;
}

inline std::string positional_text(std::string_view object_text) {
  return positional(nlohmann::ordered_json::parse(object_text)).dump();
}

// Written, read back equal by both readers from the object and the array form, and written again byte for
// byte; returns the text. The array form is made by dropping the keys, so a record that leaves out a key
// before one it writes has none.
template <class T>
std::string expect_round_trip(const T& value, bool array_form = true) {
  auto text = to_cache_json(value);
  EXPECT_TRUE(text) << (text ? "" : text.error().message);
  if (!text) return {};
  auto back = read_both<T>(*text);
  EXPECT_TRUE(back) << (back ? "" : to_string(back.error())) << "\n" << *text;
  if (!back) return *text;
  EXPECT_TRUE(*back == value) << *text;
  auto again = to_cache_json(*back);
  EXPECT_TRUE(again && *again == *text);
  if (!array_form) return *text;
  const std::string array_text = positional_text(*text);
  auto from_array = read_both<T>(array_text);
  EXPECT_TRUE(from_array) << (from_array ? "" : to_string(from_array.error())) << "\n" << array_text;
  if (from_array) {
    EXPECT_TRUE(*from_array == value) << array_text;
    auto rewritten = to_cache_json(*from_array);
    EXPECT_TRUE(rewritten && *rewritten == *text);
  }
  return *text;
}

}  // namespace notebook::testing
