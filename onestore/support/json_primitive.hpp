// The primitive values in both JSON forms: the value-tree readers and writers of booleans, integers,
// floats, strings, characters, bytes, GUIDs and ExGuid texts, and their text forms over the reader and writer of
// json_text.hpp. The leaf codecs (json_codec.hpp) are made of these.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "onestore/support/identity.hpp"
#include "onestore/support/json_text.hpp"
#include "onestore/support/json_value.hpp"

namespace onestore::json {

// --- Primitive readers ---

JsonResult<bool> read_bool(const Value& v);
JsonResult<std::uint8_t> read_u8(const Value& v);
JsonResult<std::uint16_t> read_u16(const Value& v);
JsonResult<std::uint32_t> read_u32(const Value& v);
JsonResult<std::uint64_t> read_u64(const Value& v);
JsonResult<std::int32_t> read_i32(const Value& v);
// Any number, rounded to the nearest single-precision value.
JsonResult<float> read_f32(const Value& v);
JsonResult<std::string> read_string(const Value& v);
// A string holding exactly one Unicode scalar value.
JsonResult<char32_t> read_char(const Value& v);
// An array of integers 0 to 255.
JsonResult<std::vector<std::uint8_t>> read_byte_list(const Value& v);
// An array of exactly sixteen bytes, in stored order.
JsonResult<Guid> read_guid_bytes(const Value& v);

// "an array of length N".
std::string array_expectation(std::size_t length);

// An array of exactly N elements, each read by `element` in order: a shorter one fails with invalid length
// naming the count found, a longer one with invalid length naming its length ("fewer elements in array").
template <class T, std::size_t N, class F>
JsonResult<std::array<T, N>> read_array(const Value& v, F&& element) {
  if (!v.is_array()) return std::unexpected(invalid_type(v, array_expectation(N)));
  std::array<T, N> out{};
  for (std::size_t i = 0; i < N; ++i) {
    // Elements are read in order, so a bad element before the end is reported before a short array.
    if (i == v.size()) return std::unexpected(invalid_length(i, array_expectation(N)));
    auto r = element(v[i]);
    if (!r) return std::unexpected(r.error());
    out[i] = std::move(*r);
  }
  if (v.size() > N) return std::unexpected(invalid_length(v.size(), "fewer elements in array"));
  return out;
}

template <class T>
using Reader = std::function<JsonResult<T>(const Value&)>;

template <class T, class F>
JsonResult<std::vector<T>> read_list(const Value& v, F&& element) {
  if (!v.is_array()) return std::unexpected(invalid_type(v, "a sequence"));
  std::vector<T> out;
  out.reserve(v.size());
  for (const Value& e : v) {
    auto r = element(e);
    if (!r) return std::unexpected(r.error());
    out.push_back(std::move(*r));
  }
  return out;
}

// null reads as absent, anything else through `inner`.
template <class F>
auto read_optional(const Value& v, F&& inner) -> JsonResult<std::optional<typename decltype(inner(v))::value_type>> {
  using T = typename decltype(inner(v))::value_type;
  if (v.is_null()) return std::optional<T>{};
  auto r = inner(v);
  if (!r) return std::unexpected(r.error());
  return std::optional<T>(std::move(*r));
}

// Writers of the shared encodings.
Value write_guid_bytes(const Guid& g);
Value write_byte_list(std::span<const std::uint8_t> bytes);
// A 32-bit float as a number; a value that is not finite as null.
Value write_f32(float f);
Value write_char(char32_t c);

// --- Identities ---

// A JSON reader error whose text is the store error's display form.
JsonError store_error_to_json(const Error& error);
// A JSON string parsed as the text form of an ExGuid.
JsonResult<ExGuid> deserialize_ex_guid(const Value& v);
// A buffered value inside a tagged record: strings parse, anything else is invalid type "a string".
JsonResult<ExGuid> ex_guid_from_content(const Value& v);
JsonResult<ExGuid> ex_guid_from_string(std::string_view text);
// An object key holding the text form.
JsonResult<ExGuid> ex_guid_from_key(std::string_view key);
Value write_ex_guid(const ExGuid& id);

// --- Primitive forms of the text reader and writer (json_text.hpp) ---
//
// Each reads the value at the cursor into `out` or records the failure in the reader and returns false,
// with the texts of the value-tree readers above: integers take whole numbers in range only ("-0" is 0;
// a float is invalid type, a negative or too large integer invalid value); a float takes any number, the
// nearest 32-bit float to its digits; a number beyond the float range is refused (invalid value, "a finite
// f32"), since no float holds it and what is read must be written back.

bool parse_bool(TextReader& in, bool& out);
bool parse_u64_in(TextReader& in, std::uint64_t max, std::string_view expectation, std::uint64_t& out);
template <class T>
bool parse_unsigned(TextReader& in, T& out, std::string_view expectation) {
  std::uint64_t n = 0;
  if (!parse_u64_in(in, std::numeric_limits<T>::max(), expectation, n)) return false;
  out = static_cast<T>(n);
  return true;
}
bool parse_i32(TextReader& in, std::int32_t& out);
bool parse_f32(TextReader& in, float& out);
bool parse_string(TextReader& in, std::string& out, std::string_view expectation = "a string");
bool parse_char(TextReader& in, char32_t& out);
bool parse_ex_guid_text(TextReader& in, ExGuid& out);
// The text form's reading of an ExGuid text: the parser's failure as its bare message, "Invalid extended
// GUID", which has no byte offset in a text.
JsonResult<ExGuid> ex_guid_from_text(std::string_view text);
bool parse_guid_bytes(TextReader& in, Guid& out);
bool parse_byte_list(TextReader& in, std::vector<std::uint8_t>& out);
void emit_bytes(std::span<const std::uint8_t> bytes, TextWriter& out);
// Two lowercase hexadecimal digits per byte, as one string.
void emit_hex(std::span<const std::uint8_t> bytes, TextWriter& out);
bool parse_hex(TextReader& in, std::vector<std::uint8_t>& out);

}  // namespace onestore::json
