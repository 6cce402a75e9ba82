// The JSON value tree of the whole system, its error and its failure messages in one wording, the ExGuid
// texts and the externally tagged variants of the tree: what every reader and writer of every form
// shares. The forms themselves are the codecs' (json_codec.hpp, json_record.hpp, json_enum.hpp).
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
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "onestore/support/error.hpp"
#include "onestore/support/identity.hpp"
#include "onestore/support/result.hpp"

namespace onestore::json {

using Value = nlohmann::json;

// A failed read or write. The text readers add the line and column (from 1) where reading stopped; the
// value-tree readers and the writers leave them 0.
struct JsonError {
  std::string message;
  std::size_t line = 0;
  std::size_t column = 0;
  friend bool operator==(const JsonError&, const JsonError&) = default;
};

// The message, followed by " at line L column C" when the error has a position.
std::string to_string(const JsonError& error);

template <class T>
using JsonResult = Expected<T, JsonError>;

// The first value a writer refuses; later refusals are dropped.
class WriteFault {
 public:
  void refuse(JsonError error) {
    if (!error_) error_ = std::move(error);
  }
  bool failed() const { return error_.has_value(); }
  JsonError take() { return std::move(*error_); }

 private:
  std::optional<JsonError> error_;
};


// --- Failure messages ---

// How a found value is named in a message: null, boolean `true`, integer `-3`, floating point `1.5`,
// string "a", sequence, map.
std::string describe(const Value& found);

JsonError invalid_type(const Value& found, std::string_view expected);
JsonError invalid_value(const Value& found, std::string_view expected);
JsonError invalid_length(std::size_t length, std::string_view expected);
JsonError missing_field(std::string_view name);
JsonError duplicate_field(std::string_view name);
// "unknown field `<name>`, expected one of `a`, `b`" (the record's fields in declaration order, worded as
// for variants).
JsonError unknown_field(std::string_view name, std::span<const std::string_view> fields);
JsonError unknown_variant(std::string_view name, std::span<const std::string_view> variants);
JsonError custom(std::string message);
// What a writer refuses a text with that is not well-formed UTF-8, since no reader takes one back.
JsonError text_not_utf8();

// "struct <name>"; with a count, " with N elements" (" element" for 1).
std::string struct_expectation(std::string_view name);
std::string struct_expectation(std::string_view name, std::size_t fields);
std::string struct_variant_expectation(std::string_view enumeration, std::string_view variant);
std::string struct_variant_expectation(std::string_view enumeration, std::string_view variant, std::size_t fields);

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

}  // namespace onestore::json
