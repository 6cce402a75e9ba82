// The JSON value facility of the whole system: one value tree, typed readers of records, enumerations
// and primitive values, and failure messages in one wording.
//
// Values are nlohmann::json trees: object keys are held in byte order and integer, unsigned and float
// numbers stay apart. Every reader returns its value or a JsonError whose message is composed here:
//   invalid type: <found>, expected <expectation>
//   invalid value: <found>, expected <expectation>
//   invalid length <n>, expected <expectation>
//   missing field `<name>`            duplicate field `<name>`
//   unknown variant `<name>`, expected one of `A`, `B`, `C`   (`A` or `B` for two, `A` for one,
//                                                               "there are no variants" for none)
// where <found> names the JSON kind met: null, boolean `true`, integer `5`, floating point `1.5`,
// string "text", sequence, map (and "unit variant" for a variant named without the payload it needs).
// A float is shown by its shortest round-trip digits, "1.0" rather than "1", "1e16" and "1e-7" beyond
// the decimal range. Expectation texts belong to the types: "struct Layout",
// "struct TextRun with 4 elements", "internally tagged enum Kind", "variant identifier", ...; the
// primitive readers expect "a boolean", "u8", "u16", "u32", "u64", "i32", "f32", "a string",
// "a character", "a sequence", "an array of length 16". Integer readers take integers only: a float is
// invalid type, a number out of range invalid value.
//
// Records are read in a keyed form (an object: members taken in key byte order, unknown keys skipped
// unread, a field met twice refused, then fields settled in declaration order: required ones missing fail,
// optional ones become absent, defaulted ones take their default) or a positional form (an array, element
// i is field i; an array ending before a field without default fails with invalid length, one with
// elements left over with its length, expected "fewer elements in array").
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "onestore/support/error.hpp"
#include "onestore/support/identity.hpp"

namespace onestore::json {

using Value = nlohmann::json;

struct JsonError {
  std::string message;
  friend bool operator==(const JsonError&, const JsonError&) = default;
};

template <class T>
using JsonResult = std::expected<T, JsonError>;

// --- Failure messages ---

// How a found value is named in a message: null, boolean `true`, integer `-3`, floating point `1.5`,
// string "a", sequence, map.
std::string describe(const Value& found);

JsonError invalid_type(const Value& found, std::string_view expected);
JsonError invalid_value(const Value& found, std::string_view expected);
JsonError invalid_length(std::size_t length, std::string_view expected);
JsonError missing_field(std::string_view name);
JsonError duplicate_field(std::string_view name);
JsonError unknown_variant(std::string_view name, std::span<const std::string_view> variants);
JsonError custom(std::string message);

// "struct <name>"; with a count, " with N elements" (" element" for 1).
std::string struct_expectation(std::string_view name);
std::string struct_expectation(std::string_view name, std::size_t fields);
std::string struct_variant_expectation(std::string_view enumeration, std::string_view variant);
std::string struct_variant_expectation(std::string_view enumeration, std::string_view variant, std::size_t fields);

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

// --- Records ---

// One field of a record: its key, and what happens when it is missing.
enum class Presence : std::uint8_t { Required, Optional, Defaulted };

struct FieldSpec {
  std::string_view name;
  Presence presence = Presence::Optional;
  // Reads the member's value into the record under construction.
  std::function<JsonResult<void>(const Value&)> read;
  // Called when the key is missing and presence is Optional or Defaulted (may be empty).
  std::function<void()> settle;
};

// Reads an object in the keyed form or an array in the positional form; anything else fails with
// invalid type and "struct <name>". `positional_expectation` names the too-short array; an array with
// more elements than fields fails with its length, expected "fewer elements in array". In the positional
// form the fields start at element `first_element` (1 for an internally tagged variant, whose array
// holds its tag first); lengths in messages count from there.
JsonResult<void> read_record(const Value& v, std::string_view expectation, std::string_view positional_expectation,
                             std::span<const FieldSpec> fields, bool accept_positional = true,
                             std::size_t first_element = 0);

// --- Enumerations ---

// Internally tagged: an object whose `tag` member names the variant (or an array whose first element is
// the tag and the rest the fields in order). Returns the variant's index and leaves the fields to the caller.
JsonResult<std::size_t> read_tag(const Value& v, std::string_view tag, std::string_view expectation,
                                 std::span<const std::string_view> variants);

// Externally tagged: a string naming a bare variant, or an object with exactly one member whose key
// names the variant and whose value is its payload. Returns the index and the payload (null for the
// string form). An object with no member or several is invalid value, expected "map with a single key";
// any other kind invalid type, expected "string or map". With `accept_index`, an unsigned integer in
// place of the string names the variant by its index; one past the last is invalid value, expected
// "variant index 0 <= i < N".
struct ExternalVariant {
  std::size_t index = 0;
  const Value* payload = nullptr;  // nullptr for the string form
};
JsonResult<ExternalVariant> read_external_variant(const Value& v, std::span<const std::string_view> variants,
                                                  bool accept_index = false);
// The payload of a bare variant: none, or null; anything else is invalid type, expected "unit".
JsonResult<void> read_unit_payload(const ExternalVariant& variant);
// The payload of a variant that carries one. The string form fails with
// "invalid type: unit variant, expected <kind>", kind being "newtype variant" or "struct variant".
JsonResult<const Value*> require_payload(const ExternalVariant& variant, std::string_view kind);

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

// --- Base64 (RFC 4648, standard alphabet, "=" padding; decoding requires canonical padding) ---

std::string base64_encode(std::span<const std::uint8_t> bytes);
std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text);

}  // namespace onestore::json
