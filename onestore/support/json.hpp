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
//
// Declared records. A record's JSON form is declared once, as the list of its fields (a `Fields<R>`
// specialisation whose `visit` walks them in declaration order; see "Declared records" below), and every
// form is served from that one list: the value-tree writer and its two readers here, and whatever other
// form walks the same declarations. Values are converted by codecs, one per value form (`F32`, `Text`,
// `List<C>`, `Optional<C>`, `Record<R>`, `Enum<V>`...). Writing refuses what no reader could take back:
// a float that is not finite is refused (the write fails with the first such value), except where the
// field is optional, where it is written as null and so reads back as absent; a text (or text key) that
// is not well-formed UTF-8 is refused everywhere, "a text that is not UTF-8 cannot be read back".
//
// Text forms. The same declarations serve the cache's compact JSON text (json_text.hpp): every codec also
// has `static bool parse(TextReader&, Type&)` and `static void emit(const Type&, TextWriter&)`, which read
// and write the text straight, with no value tree between. The text form differs from the tree where the
// reader meets the text in order: an array form with elements left over fails with "trailing characters";
// a one-key object with a second key fails with "expected value" once the first value is read; a key met
// twice fails before its value is read; every record is read from an array too; a variant carrying a
// record is a "struct variant" to the messages; failures carry the line and column. `write_text`,
// `read_text` and `read_bytes` (end of file) are the whole-text entry points.
#pragma once

#include <array>
#include <concepts>
#include <cstdint>
#include <expected>
#include <functional>
#include <initializer_list>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "onestore/support/error.hpp"
#include "onestore/support/identity.hpp"
#include "onestore/support/json_text.hpp"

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

// One field of a record: what happens when its key is missing (Declared records, below).
enum class Presence : std::uint8_t { Required, Optional, Defaulted };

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

// --- Declared records ---
//
// A record declares its JSON form once:
//
//   template <> struct Fields<R> {
//     static constexpr std::string_view name = "R";         // "struct R" in messages
//     static constexpr std::string_view enumeration = "E";  // only for a variant's payload: "struct variant E::R"
//     static constexpr Keys keys = Keys::Refuse;            // optional; unknown keys are skipped by default
//     static constexpr bool positional = false;             // optional; the array form is read by default
//     template <class K, class V>
//     static void visit(K& r, V& v) {                       // the fields in declaration order
//       v.required("a", r.a, U32{});     // the key must be there (in an array, the element)
//       v.optional("b", r.b, Text{});    // a std::optional slot, written as null when absent;
//                                        //   a missing key reads as absent, an array must hold it
//       v.defaulted("c", r.c, List<U8>{});  // a missing key, or an array ending before it, gives `Type{}`
//       v.omitted("d", r.d, Text{});     // a std::optional slot left out when absent; missing: absent
//     }
//   };
//
// `required` and `defaulted` take the codec of the slot, `optional` and `omitted` that of the value inside
// the std::optional. The keyed form takes the members in the byte order of their keys: the first member
// whose value fails (or, with Keys::Refuse, whose key names no field) is the error reported, and a missing
// required key is reported only when every member present was read, the first in declaration order.
//
// A codec is a type with
//   using Type = ...;
//   static Value write(const Type&, WriteFault&);
//   static JsonResult<Type> read(const Value&);
// and optionally `static bool unwritable(const Type&)` (a value written as null where the field is
// optional and refused elsewhere: floats that are not finite) and
// `template <class F> static Result<void> identities(Type&, F& each)`, which calls `each(ExGuid&)` on every
// identity the value holds, in declaration order, and stops at the first failure, and
// `template <class F> static bool texts(const Type&, F& each)`, which calls `each(std::string_view)` on
// every text the value holds (strings and text keys), in declaration order, until `each` gives false.

enum class Keys : std::uint8_t { Skip, Refuse };

template <class T>
struct Fields;

template <class T>
concept Declared = requires { sizeof(Fields<T>); };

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

// The visitor protocol of `Fields<R>::visit`: every visitor implements
//   template <Presence P, bool OmitWhenAbsent, class S, class C> void field(std::string_view, S& slot, C);
// and inherits the four declaration verbs from here.
template <class Derived>
class FieldVisitor {
 public:
  template <class S, class C>
  void required(std::string_view name, S& slot, C codec) {
    self().template field<Presence::Required, false>(name, slot, codec);
  }
  template <class S, class C>
  void defaulted(std::string_view name, S& slot, C codec) {
    self().template field<Presence::Defaulted, false>(name, slot, codec);
  }
  template <class S, class C>
  void optional(std::string_view name, S& slot, C);
  template <class S, class C>
  void omitted(std::string_view name, S& slot, C);

 private:
  Derived& self() { return static_cast<Derived&>(*this); }
};

template <class C, class F>
concept WalksIdentities = requires(typename C::Type& value, F& each) { C::identities(value, each); };

// Calls each(ExGuid&) on the identities a value of codec C holds; nothing for codecs that hold none.
template <class C, class F>
Result<void> each_identity(typename C::Type& value, F& each) {
  if constexpr (WalksIdentities<C, F>) {
    return C::identities(value, each);
  } else {
    return {};
  }
}

template <class C, class F>
concept WalksTexts = requires(const typename C::Type& value, F& each) {
  { C::texts(value, each) } -> std::same_as<bool>;
};

// Calls each(std::string_view) on the texts a value of codec C holds until it gives false; whether it
// never did. Nothing for codecs that hold no text.
template <class C, class F>
bool each_text(const typename C::Type& value, F& each) {
  if constexpr (WalksTexts<C, F>) {
    return C::texts(value, each);
  } else {
    return true;
  }
}

// --- Leaf codecs ---

struct Bool {
  using Type = bool;
  static Value write(bool b, WriteFault&) { return b; }
  static JsonResult<bool> read(const Value& v) { return read_bool(v); }
  static bool parse(TextReader& in, bool& out) { return parse_bool(in, out); }
  static void emit(bool b, TextWriter& out) { out.boolean(b); }
};
struct U8 {
  using Type = std::uint8_t;
  static Value write(std::uint8_t n, WriteFault&) { return static_cast<std::uint64_t>(n); }
  static JsonResult<std::uint8_t> read(const Value& v) { return read_u8(v); }
  static bool parse(TextReader& in, std::uint8_t& out) { return parse_unsigned(in, out, "u8"); }
  static void emit(std::uint8_t n, TextWriter& out) { out.u64(n); }
};
struct U16 {
  using Type = std::uint16_t;
  static Value write(std::uint16_t n, WriteFault&) { return static_cast<std::uint64_t>(n); }
  static JsonResult<std::uint16_t> read(const Value& v) { return read_u16(v); }
  static bool parse(TextReader& in, std::uint16_t& out) { return parse_unsigned(in, out, "u16"); }
  static void emit(std::uint16_t n, TextWriter& out) { out.u64(n); }
};
struct U32 {
  using Type = std::uint32_t;
  static Value write(std::uint32_t n, WriteFault&) { return static_cast<std::uint64_t>(n); }
  static JsonResult<std::uint32_t> read(const Value& v) { return read_u32(v); }
  static bool parse(TextReader& in, std::uint32_t& out) { return parse_unsigned(in, out, "u32"); }
  static void emit(std::uint32_t n, TextWriter& out) { out.u64(n); }
};
struct U64 {
  using Type = std::uint64_t;
  static Value write(std::uint64_t n, WriteFault&) { return n; }
  static JsonResult<std::uint64_t> read(const Value& v) { return read_u64(v); }
  static bool parse(TextReader& in, std::uint64_t& out) { return parse_unsigned(in, out, "u64"); }
  static void emit(std::uint64_t n, TextWriter& out) { out.u64(n); }
};
struct I32 {
  using Type = std::int32_t;
  static Value write(std::int32_t n, WriteFault&) { return static_cast<std::int64_t>(n); }
  static JsonResult<std::int32_t> read(const Value& v) { return read_i32(v); }
  static bool parse(TextReader& in, std::int32_t& out) { return parse_i32(in, out); }
  static void emit(std::int32_t n, TextWriter& out) { out.i64(n); }
};
// A 32-bit float, widened exactly to a double; one that is not finite has no number to be written as.
struct F32 {
  using Type = float;
  static bool unwritable(float f);
  static Value write(float f, WriteFault& fault);
  static JsonResult<float> read(const Value& v) { return read_f32(v); }
  static bool parse(TextReader& in, float& out) { return parse_f32(in, out); }
  static void emit(float f, TextWriter& out);
};
struct Text {
  using Type = std::string;
  static Value write(const std::string& s, WriteFault& fault);
  // Whether the text is well-formed UTF-8; the fault refuses it (text_not_utf8) when it is not.
  static bool writable(std::string_view s, WriteFault& fault);
  static JsonResult<std::string> read(const Value& v) { return read_string(v); }
  static bool parse(TextReader& in, std::string& out) { return parse_string(in, out); }
  static void emit(const std::string& s, TextWriter& out) { out.string(s); }
  template <class F>
  static bool texts(const std::string& s, F& each) {
    return each(std::string_view(s));
  }
};
struct Char {
  using Type = char32_t;
  static Value write(char32_t c, WriteFault&) { return write_char(c); }
  static JsonResult<char32_t> read(const Value& v) { return read_char(v); }
  static bool parse(TextReader& in, char32_t& out) { return parse_char(in, out); }
  static void emit(char32_t c, TextWriter& out);
};
// An ExGuid as its text form.
struct ExGuidText {
  using Type = ExGuid;
  static Value write(const ExGuid& id, WriteFault&) { return write_ex_guid(id); }
  static JsonResult<ExGuid> read(const Value& v) { return ex_guid_from_content(v); }
  static bool parse(TextReader& in, ExGuid& out) { return parse_ex_guid_text(in, out); }
  static void emit(const ExGuid& id, TextWriter& out);
  template <class F>
  static Result<void> identities(ExGuid& id, F& each) {
    return each(id);
  }
};
// A plain GUID as its sixteen bytes.
struct Guid16 {
  using Type = Guid;
  static Value write(const Guid& g, WriteFault&) { return write_guid_bytes(g); }
  static JsonResult<Guid> read(const Value& v) { return read_guid_bytes(v); }
  static bool parse(TextReader& in, Guid& out) { return parse_guid_bytes(in, out); }
  static void emit(const Guid& g, TextWriter& out) { emit_bytes(g.bytes, out); }
};
struct ByteList {
  using Type = std::vector<std::uint8_t>;
  static Value write(const Type& bytes, WriteFault&) { return write_byte_list(bytes); }
  static JsonResult<Type> read(const Value& v) { return read_byte_list(v); }
  static bool parse(TextReader& in, Type& out) { return parse_byte_list(in, out); }
  static void emit(const Type& bytes, TextWriter& out) { emit_bytes(bytes, out); }
};

// --- Composite codecs ---

template <class C>
struct Optional {
  using Type = std::optional<typename C::Type>;
  static Value write(const Type& value, WriteFault& fault) {
    if (!value) return nullptr;
    if constexpr (requires { C::unwritable(*value); }) {
      if (C::unwritable(*value)) return nullptr;
    }
    return C::write(*value, fault);
  }
  static JsonResult<Type> read(const Value& v) { return read_optional(v, C::read); }
  static bool parse(TextReader& in, Type& out) {
    if (in.peek() == 'n') {
      out.reset();
      return in.literal("null");
    }
    typename C::Type value{};
    if (!C::parse(in, value)) return false;
    out = std::move(value);
    return true;
  }
  static void emit(const Type& value, TextWriter& out) {
    if (!value) return out.null();
    if constexpr (requires { C::unwritable(*value); }) {
      if (C::unwritable(*value)) return out.null();
    }
    C::emit(*value, out);
  }
  template <class F>
    requires WalksIdentities<C, F>
  static Result<void> identities(Type& value, F& each) {
    if (!value) return {};
    return each_identity<C>(*value, each);
  }
  template <class F>
    requires WalksTexts<C, F>
  static bool texts(const Type& value, F& each) {
    return !value || each_text<C>(*value, each);
  }
};

template <class C>
struct List {
  using Type = std::vector<typename C::Type>;
  static Value write(const Type& list, WriteFault& fault) {
    Value out = Value::array();
    auto& elements = out.get_ref<Value::array_t&>();
    elements.reserve(list.size());
    for (const auto& element : list) elements.push_back(C::write(element, fault));
    return out;
  }
  static JsonResult<Type> read(const Value& v) { return read_list<typename C::Type>(v, C::read); }
  static bool parse(TextReader& in, Type& out) {
    if (in.peek() != '[') return in.invalid_type("a sequence");
    if (!in.enter()) return false;
    out.clear();
    bool first = true;
    for (;;) {
      const int r = in.next_element(first);
      if (r <= 0) return r == 0;
      if constexpr (std::is_same_v<typename C::Type, bool>) {
        bool value = false;
        if (!C::parse(in, value)) return false;
        out.push_back(value);
      } else {
        if (!C::parse(in, out.emplace_back())) return false;
      }
    }
  }
  static void emit(const Type& list, TextWriter& out) {
    out.open('[');
    bool first = true;
    for (const auto& element : list) {
      out.comma(first);
      C::emit(element, out);
    }
    out.close(']');
  }
  template <class F>
    requires WalksIdentities<C, F>
  static Result<void> identities(Type& list, F& each) {
    for (auto& element : list) {
      if (auto r = each_identity<C>(element, each); !r) return r;
    }
    return {};
  }
  template <class F>
    requires WalksTexts<C, F>
  static bool texts(const Type& list, F& each) {
    for (const auto& element : list) {
      if (!each_text<C>(element, each)) return false;
    }
    return true;
  }
};

// Exactly N values, in order ("an array of length N").
template <class C, std::size_t N>
struct Fixed {
  using Type = std::array<typename C::Type, N>;
  static Value write(const Type& values, WriteFault& fault) {
    Value out = Value::array();
    auto& elements = out.get_ref<Value::array_t&>();
    elements.reserve(N);
    for (const auto& element : values) elements.push_back(C::write(element, fault));
    return out;
  }
  static JsonResult<Type> read(const Value& v) { return read_array<typename C::Type, N>(v, C::read); }
  static bool parse(TextReader& in, Type& out) {
    if (in.peek() != '[') return in.invalid_type(array_expectation(N));
    if (!in.enter()) return false;
    bool first = true;
    for (std::size_t i = 0; i < N; ++i) {
      const int r = in.next_element(first);
      if (r < 0) return false;
      if (r == 0) return in.fail(invalid_length(i, array_expectation(N)));
      if (!C::parse(in, out[i])) return false;
    }
    return in.end_array(N, first);
  }
  static void emit(const Type& values, TextWriter& out) {
    out.open('[');
    bool first = true;
    for (const auto& element : values) {
      out.comma(first);
      C::emit(element, out);
    }
    out.close(']');
  }
};

// The expectation texts of fixed groups.
struct ArrayOfTwo {
  static constexpr std::string_view text = "an array of length 2";
};
struct TupleOfTwo {
  static constexpr std::string_view text = "a tuple of size 2";
};

// One element of a Tuple: a member of the held type and its codec.
template <auto Member, class C>
struct At {
  static constexpr auto member = Member;
  using Codec = C;
};

// A fixed group of a type's members, as an array of exactly their number, each by its own codec: a shorter
// array fails with invalid length naming the elements found, a longer one with its length.
template <class T, class Expect, class... Elements>
struct Tuple {
  using Type = T;
  static Value write(const T& value, WriteFault& fault) {
    Value out = Value::array();
    auto& elements = out.get_ref<Value::array_t&>();
    elements.reserve(sizeof...(Elements));
    (elements.push_back(Elements::Codec::write(value.*Elements::member, fault)), ...);
    return out;
  }
  static JsonResult<T> read(const Value& v) {
    if (!v.is_array()) return std::unexpected(invalid_type(v, Expect::text));
    T out{};
    std::optional<JsonError> error;
    std::size_t i = 0;
    const auto element = [&]<class E>(E*) {
      if (error) return;
      if (i == v.size()) {
        error = invalid_length(i, Expect::text);
        return;
      }
      auto r = E::Codec::read(v[i]);
      if (!r) {
        error = std::move(r.error());
        return;
      }
      out.*E::member = std::move(*r);
      ++i;
    };
    (element(static_cast<Elements*>(nullptr)), ...);
    if (error) return std::unexpected(std::move(*error));
    if (v.size() > sizeof...(Elements)) return std::unexpected(invalid_length(v.size(), "fewer elements in array"));
    return out;
  }
  static bool parse(TextReader& in, T& out) {
    if (in.peek() != '[') return in.invalid_type(Expect::text);
    if (!in.enter()) return false;
    bool first = true;
    std::size_t i = 0;
    const auto element = [&]<class E>(E*) {
      if (!in.ok()) return;
      const int r = in.next_element(first);
      if (r < 0) return;
      if (r == 0) {
        in.fail(invalid_length(i, Expect::text));
        return;
      }
      if (E::Codec::parse(in, out.*E::member)) ++i;
    };
    (element(static_cast<Elements*>(nullptr)), ...);
    return in.ok() && in.end_array(sizeof...(Elements), first);
  }
  static void emit(const T& value, TextWriter& out) {
    out.open('[');
    bool first = true;
    ((out.comma(first), Elements::Codec::emit(value.*Elements::member, out)), ...);
    out.close(']');
  }
  template <class F>
  static Result<void> identities(T& value, F& each) {
    Result<void> result;
    ((result = result ? each_identity<typename Elements::Codec>(value.*Elements::member, each) : result), ...);
    return result;
  }
  template <class F>
  static bool texts(const T& value, F& each) {
    return (each_text<typename Elements::Codec>(value.*Elements::member, each) && ...);
  }
};

template <class A, class B, class Expect>
using Pair = Tuple<std::pair<typename A::Type, typename B::Type>, Expect,
                   At<&std::pair<typename A::Type, typename B::Type>::first, A>,
                   At<&std::pair<typename A::Type, typename B::Type>::second, B>>;

template <class M>
struct MemberOf;
template <class Owner, class T>
struct MemberOf<T Owner::*> {
  using owner = Owner;
};

// A one-member struct carried as its member's value (the payload of a variant that holds one value).
template <auto Member, class C>
struct Newtype {
  using Type = typename MemberOf<decltype(Member)>::owner;
  static Value write(const Type& value, WriteFault& fault) { return C::write(value.*Member, fault); }
  static JsonResult<Type> read(const Value& v) {
    auto r = C::read(v);
    if (!r) return std::unexpected(std::move(r.error()));
    Type out{};
    out.*Member = std::move(*r);
    return out;
  }
  static bool parse(TextReader& in, Type& out) { return C::parse(in, out.*Member); }
  static void emit(const Type& value, TextWriter& out) { C::emit(value.*Member, out); }
  template <class F>
    requires WalksIdentities<C, F>
  static Result<void> identities(Type& value, F& each) {
    return each_identity<C>(value.*Member, each);
  }
  template <class F>
    requires WalksTexts<C, F>
  static bool texts(const Type& value, F& each) {
    return each_text<C>(value.*Member, each);
  }
};

// An ordered map keyed by ExGuid: an object keyed by the identities' texts. Keys that name one identity
// in two spellings are both read; the later in byte order replaces the earlier.
template <class C>
struct ExGuidMap {
  using Type = std::map<ExGuid, typename C::Type>;
  static Value write(const Type& map, WriteFault& fault) {
    Value out = Value::object();
    auto& members = out.get_ref<Value::object_t&>();
    for (const auto& [key, value] : map) members.emplace(ex_guid_text(key), C::write(value, fault));
    return out;
  }
  static JsonResult<Type> read(const Value& v) {
    if (!v.is_object()) return std::unexpected(invalid_type(v, "a map"));
    Type out;
    for (const auto& [key, member] : v.get_ref<const Value::object_t&>()) {
      auto id = ex_guid_from_key(key);
      if (!id) return std::unexpected(std::move(id.error()));
      auto value = C::read(member);
      if (!value) return std::unexpected(std::move(value.error()));
      out.insert_or_assign(*id, std::move(*value));
    }
    return out;
  }
  static bool parse(TextReader& in, Type& out) {
    if (in.peek() != '{') return in.invalid_type("a map");
    if (!in.enter()) return false;
    out.clear();
    bool first = true;
    std::string_view key;
    for (;;) {
      const std::size_t at = in.position();
      const int r = in.next_key(key, first);
      if (r <= 0) return r == 0;
      auto id = ex_guid_from_text(key);
      if (!id) return in.fail_at(at, std::move(id.error()));
      typename C::Type value{};
      if (!C::parse(in, value)) return false;
      out.insert_or_assign(*id, std::move(value));
    }
  }
  static void emit(const Type& map, TextWriter& out) {
    out.open('{');
    bool first = true;
    for (const auto& [key, value] : map) {
      out.key(ex_guid_text(key), first);
      C::emit(value, out);
    }
    out.close('}');
  }
  template <class F>
  static Result<void> identities(Type& map, F& each) {
    Type renewed;
    for (auto& [key, value] : map) {
      ExGuid id = key;
      if (auto r = each(id); !r) return r;
      if (auto r = each_identity<C>(value, each); !r) return r;
      renewed.insert_or_assign(id, std::move(value));
    }
    map = std::move(renewed);
    return {};
  }
  template <class F>
    requires WalksTexts<C, F>
  static bool texts(const Type& map, F& each) {
    for (const auto& [key, value] : map) {
      if (!each_text<C>(value, each)) return false;
    }
    return true;
  }
};

// What a text map's parse does with a key given twice: the last value kept, or the text refused
// ("duplicate field") at the second key, before its value is read. A value tree has its keys made unique
// already, so `read` keeps the last either way.
enum class MapKeys : std::uint8_t { LastWins, Unique };

// An ordered map keyed by text: an object whose keys are written in ascending byte order.
template <class C, MapKeys K = MapKeys::LastWins>
struct TextMap {
  using Type = std::map<std::string, typename C::Type>;
  static Value write(const Type& map, WriteFault& fault) {
    Value out = Value::object();
    auto& members = out.get_ref<Value::object_t&>();
    for (const auto& [key, value] : map) {
      if (!Text::writable(key, fault)) break;
      members.emplace_hint(members.end(), key, C::write(value, fault));
    }
    return out;
  }
  static JsonResult<Type> read(const Value& v) {
    if (!v.is_object()) return std::unexpected(invalid_type(v, "a map"));
    Type out;
    for (const auto& [key, member] : v.get_ref<const Value::object_t&>()) {
      auto value = C::read(member);
      if (!value) return std::unexpected(std::move(value.error()));
      out.insert_or_assign(key, std::move(*value));
    }
    return out;
  }
  static bool parse(TextReader& in, Type& out) {
    if (in.peek() != '{') return in.invalid_type("a map");
    if (!in.enter()) return false;
    out.clear();
    bool first = true;
    std::string_view key;
    for (;;) {
      const int r = in.next_key(key, first);
      if (r <= 0) return r == 0;
      std::string name(key);
      if constexpr (K == MapKeys::Unique) {
        if (out.contains(name)) return in.fail(duplicate_field(name));
      }
      typename C::Type value{};
      if (!C::parse(in, value)) return false;
      out.insert_or_assign(std::move(name), std::move(value));
    }
  }
  static void emit(const Type& map, TextWriter& out) {
    out.open('{');
    bool first = true;
    for (const auto& [key, value] : map) {
      out.key(key, first);
      C::emit(value, out);
    }
    out.close('}');
  }
  template <class F>
  static bool texts(const Type& map, F& each) {
    for (const auto& [key, value] : map) {
      if (!each(std::string_view(key)) || !each_text<C>(value, each)) return false;
    }
    return true;
  }
};

// --- Record shapes and the visitors over declared fields ---

// What the readers need of a record's declaration, made once per record: its field names and presence in
// declaration order, the field indices in byte order of their names, and its expectation texts.
struct RecordShape {
  std::string expectation;             // "struct R", "struct variant E::V"
  std::string positional_expectation;  // the same " with N elements"
  std::vector<std::string_view> names;
  std::vector<Presence> presence;
  std::vector<std::uint8_t> by_key;
  Keys keys = Keys::Skip;
  bool positional = true;
};

// More fields than this in one record is a broken declaration.
inline constexpr std::size_t kMaxFields = 32;

// Sorts the names and composes the positional text; ends the program on a declaration of more than
// kMaxFields fields or with a name given twice.
void finish_shape(RecordShape& shape);

// The members of one object matched to a record's fields, and the first fault among them.
struct KeyedMatch {
  std::array<const Value*, kMaxFields> found{};
  std::array<std::uint32_t, kMaxFields> rank{};  // the member's position in key order
  std::optional<JsonError> error;
  std::uint32_t error_rank = ~std::uint32_t{0};
  std::size_t missing = kMaxFields;  // the first required field without a member

  // A member is worth reading while it sorts before the first fault found.
  bool wants(std::size_t field) const { return rank[field] < error_rank; }
  void failed(std::size_t field, JsonError e) {
    if (rank[field] < error_rank) {
      error = std::move(e);
      error_rank = rank[field];
    }
  }
  JsonResult<void> finish(const RecordShape& shape);
};
KeyedMatch match_members(const Value::object_t& members, const RecordShape& shape);

class ShapeCollector : public FieldVisitor<ShapeCollector> {
 public:
  explicit ShapeCollector(RecordShape& shape) : shape_(shape) {}
  template <Presence P, bool Omit, class S, class C>
  void field(std::string_view name, S&, C) {
    shape_.names.push_back(name);
    shape_.presence.push_back(P);
  }

 private:
  RecordShape& shape_;
};

// The shape of a record declared by Fields<T>, under the given expectation text.
template <class T>
RecordShape declared_shape(std::string expectation, Keys keys, bool positional) {
  RecordShape shape;
  shape.expectation = std::move(expectation);
  shape.keys = keys;
  shape.positional = positional;
  T dummy{};
  ShapeCollector collector(shape);
  Fields<T>::visit(dummy, collector);
  finish_shape(shape);
  return shape;
}

// The shape of a declared record, from its declaration's own name and attributes.
template <Declared T>
const RecordShape& shape_of() {
  static const RecordShape shape = [] {
    std::string expectation;
    if constexpr (requires { Fields<T>::enumeration; }) {
      expectation = struct_variant_expectation(Fields<T>::enumeration, Fields<T>::name);
    } else {
      expectation = struct_expectation(Fields<T>::name);
    }
    Keys keys = Keys::Skip;
    if constexpr (requires { Fields<T>::keys; }) keys = Fields<T>::keys;
    bool positional = true;
    if constexpr (requires { Fields<T>::positional; }) positional = Fields<T>::positional;
    return declared_shape<T>(std::move(expectation), keys, positional);
  }();
  return shape;
}

// The shape the text reader reads a declared record by: the text form takes every record from an array
// too, so a declaration's `positional = false` holds for the value tree alone.
template <Declared T>
const RecordShape& text_shape_of() {
  static const RecordShape shape = [] {
    RecordShape out = shape_of<T>();
    out.positional = true;
    return out;
  }();
  return shape;
}

// Writes each field's value into its slot by declaration index, and marks it written.
class FieldWriter : public FieldVisitor<FieldWriter> {
 public:
  FieldWriter(std::array<Value, kMaxFields>& slots, std::uint32_t& written, WriteFault& fault)
      : slots_(slots), written_(written), fault_(fault) {}
  template <Presence P, bool Omit, class S, class C>
  void field(std::string_view, const S& slot, C) {
    const std::size_t i = next_++;
    if (fault_.failed()) return;
    if constexpr (Omit) {
      if (!slot) return;
    }
    slots_[i] = C::write(slot, fault_);
    written_ |= std::uint32_t{1} << i;
  }

 private:
  std::array<Value, kMaxFields>& slots_;
  std::uint32_t& written_;
  WriteFault& fault_;
  std::size_t next_ = 0;
};

class KeyedFields : public FieldVisitor<KeyedFields> {
 public:
  explicit KeyedFields(KeyedMatch& match) : match_(match) {}
  template <Presence P, bool Omit, class S, class C>
  void field(std::string_view, S& slot, C) {
    const std::size_t i = next_++;
    const Value* member = match_.found[i];
    if (!member) {
      if constexpr (P != Presence::Required) slot = S{};
      return;
    }
    if (!match_.wants(i)) return;
    auto r = C::read(*member);
    if (!r) {
      match_.failed(i, std::move(r.error()));
      return;
    }
    slot = std::move(*r);
  }

 private:
  KeyedMatch& match_;
  std::size_t next_ = 0;
};

class PositionalFields : public FieldVisitor<PositionalFields> {
 public:
  PositionalFields(const Value::array_t& elements, std::size_t first, const RecordShape& shape)
      : elements_(elements), first_(first), shape_(shape) {}
  template <Presence P, bool Omit, class S, class C>
  void field(std::string_view, S& slot, C) {
    if (error_) return;
    const std::size_t i = next_++;
    if (first_ + i < elements_.size()) {
      auto r = C::read(elements_[first_ + i]);
      if (!r) {
        error_ = std::move(r.error());
        return;
      }
      slot = std::move(*r);
    } else if constexpr (P == Presence::Defaulted) {
      slot = S{};
    } else {
      error_ = invalid_length(i, shape_.positional_expectation);
    }
  }
  JsonResult<void> finish() const;

 private:
  const Value::array_t& elements_;
  std::size_t first_;
  const RecordShape& shape_;
  std::optional<JsonError> error_;
  std::size_t next_ = 0;
};

template <class F>
class IdentityFields : public FieldVisitor<IdentityFields<F>> {
 public:
  explicit IdentityFields(F& each) : each_(each) {}
  template <Presence P, bool Omit, class S, class C>
  void field(std::string_view, S& slot, C) {
    if (result_) result_ = each_identity<C>(slot, each_);
  }
  Result<void> result() const { return result_; }

 private:
  F& each_;
  Result<void> result_;
};

template <class F>
class TextFields : public FieldVisitor<TextFields<F>> {
 public:
  explicit TextFields(F& each) : each_(each) {}
  template <Presence P, bool Omit, class S, class C>
  void field(std::string_view, const S& slot, C) {
    if (going_) going_ = each_text<C>(slot, each_);
  }
  bool going() const { return going_; }

 private:
  F& each_;
  bool going_ = true;
};

// --- The text forms of declared records ---
//
// A record's fields as the text reader reaches them: each field's place in the record and its reader,
// collected once per record from its declaration, so that a key found in the text goes straight to its
// field whatever the order of the keys.
struct StreamField {
  std::size_t offset;
  bool (*parse)(TextReader&, void*);
  void (*reset)(void*);
};

template <class C, class S>
bool parse_slot(TextReader& in, void* slot) {
  return C::parse(in, *static_cast<S*>(slot));
}
template <class S>
void reset_slot(void* slot) {
  *static_cast<S*>(slot) = S{};
}

class StreamFieldCollector : public FieldVisitor<StreamFieldCollector> {
 public:
  StreamFieldCollector(const void* record, std::vector<StreamField>& out)
      : record_(static_cast<const char*>(record)), out_(out) {}
  template <Presence P, bool Omit, class S, class C>
  void field(std::string_view, S& slot, C) {
    const auto offset = static_cast<std::size_t>(reinterpret_cast<const char*>(&slot) - record_);
    out_.push_back({offset, &parse_slot<C, S>, &reset_slot<S>});
  }

 private:
  const char* record_;
  std::vector<StreamField>& out_;
};

template <class T>
const std::vector<StreamField>& stream_fields() {
  static const std::vector<StreamField> fields = [] {
    std::vector<StreamField> out;
    T dummy{};
    StreamFieldCollector collector(&dummy, out);
    Fields<T>::visit(dummy, collector);
    return out;
  }();
  return fields;
}

// Reads a record at the cursor: an object (keys in any order, unknown ones skipped or refused as the
// shape says, a key met twice refused before its value is read, missing ones settled in declaration order
// after the closing brace) or, when the shape allows it, an array of the fields in declaration order after
// `leading` elements that are passed over (a defaulted field may be left off the end; elements left over
// fail). Any other value is invalid type with the shape's expectation.
bool parse_record(TextReader& in, void* record, const RecordShape& shape, std::span<const StreamField> fields,
                  std::size_t leading = 0);

// Writes each field as its key and value, in declaration order, after whatever the object holds.
class TextFieldWriter : public FieldVisitor<TextFieldWriter> {
 public:
  TextFieldWriter(TextWriter& out, bool& first) : out_(out), first_(first) {}
  template <Presence P, bool Omit, class S, class C>
  void field(std::string_view name, const S& slot, C) {
    if constexpr (Omit) {
      if (!slot) return;
    }
    out_.key(name, first_);
    C::emit(slot, out_);
  }

 private:
  TextWriter& out_;
  bool& first_;
};

template <class T>
void emit_fields(const T& record, TextWriter& out, bool& first) {
  TextFieldWriter writer(out, first);
  Fields<T>::visit(record, writer);
}

template <class Derived>
template <class S, class C>
void FieldVisitor<Derived>::optional(std::string_view name, S& slot, C) {
  self().template field<Presence::Optional, false>(name, slot, Optional<C>{});
}

template <class Derived>
template <class S, class C>
void FieldVisitor<Derived>::omitted(std::string_view name, S& slot, C) {
  self().template field<Presence::Defaulted, true>(name, slot, Optional<C>{});
}

// The field names of a record's declaration and their byte order, whether or not it names itself.
template <class T>
const RecordShape& field_order() {
  static const RecordShape shape = declared_shape<T>({}, Keys::Skip, true);
  return shape;
}

// Writes the fields of `record` into `out`. The members go in in the byte order of their keys, each at the
// end of what is there, so an object of fields alone is built without a search.
template <class T>
void write_fields(const T& record, Value::object_t& out, WriteFault& fault) {
  std::array<Value, kMaxFields> slots;
  std::uint32_t written = 0;
  FieldWriter writer(slots, written, fault);
  Fields<T>::visit(record, writer);
  const RecordShape& shape = field_order<T>();
  for (const std::uint8_t i : shape.by_key) {
    if (written >> i & 1) out.emplace_hint(out.end(), std::string(shape.names[i]), std::move(slots[i]));
  }
}

// Reads the fields of `out` from an object (keyed) or, when the shape allows it, an array (positional,
// the fields starting at element `first_element`); any other value fails with the shape's expectation.
template <class T>
JsonResult<void> read_fields(const Value& v, T& out, const RecordShape& shape, std::size_t first_element = 0) {
  if (v.is_object()) {
    KeyedMatch match = match_members(v.get_ref<const Value::object_t&>(), shape);
    KeyedFields reader(match);
    Fields<T>::visit(out, reader);
    return match.finish(shape);
  }
  if (v.is_array() && shape.positional) {
    PositionalFields reader(v.get_ref<const Value::array_t&>(), first_element, shape);
    Fields<T>::visit(out, reader);
    return reader.finish();
  }
  return std::unexpected(invalid_type(v, shape.expectation));
}

// A declared record as an object keyed by its field names (read from an object or an array).
template <class T>
struct Record {
  using Type = T;
  static Value write(const T& record, WriteFault& fault) {
    Value out = Value::object();
    write_fields(record, out.get_ref<Value::object_t&>(), fault);
    return out;
  }
  static JsonResult<T> read(const Value& v) {
    T out{};
    if (auto r = read_fields(v, out, shape_of<T>()); !r) return std::unexpected(std::move(r.error()));
    return out;
  }
  static bool parse(TextReader& in, T& out) { return parse_record(in, &out, text_shape_of<T>(), stream_fields<T>()); }
  static void emit(const T& record, TextWriter& out) {
    out.open('{');
    bool first = true;
    emit_fields(record, out, first);
    out.close('}');
  }
  template <class F>
  static Result<void> identities(T& record, F& each) {
    IdentityFields<F> walker(each);
    Fields<T>::visit(record, walker);
    return walker.result();
  }
  template <class F>
  static bool texts(const T& record, F& each) {
    TextFields<F> walker(each);
    Fields<T>::visit(record, walker);
    return walker.going();
  }
};

// --- Declared enumerations ---
//
// An enumeration declares its variant names, in variant order, and how each variant is carried:
//
//   template <> struct Variants<V> {
//     static constexpr std::array<std::string_view, 3> names = {"A", "B", "C"};
//     using Payloads = std::tuple<Unit, StructPayload, Newtype<&C::value, U32>>;  // std::variant only
//   };
//
// Unit: the string of the name (or an object holding the name and null); StructPayload: an object holding
// the name and the alternative's own fields (declared by Fields<Alternative>, its `enumeration` naming V);
// any other codec, whose Type is the alternative: an object holding the name and the codec's value. An
// enumeration type (enum class) has names only, every variant a Unit. An optional `text_listing` gives the
// names in the order the text reader's unknown-variant message lists them.

template <class V>
struct Variants;

struct Unit {};
struct StructPayload {};

template <class V>
concept Enumerated = requires { sizeof(Variants<V>); };

template <class V>
struct Enum;

namespace detail {

template <class V, std::size_t I>
Value write_alternative(const V& value, WriteFault& fault) {
  using A = std::variant_alternative_t<I, V>;
  using P = std::tuple_element_t<I, typename Variants<V>::Payloads>;
  const std::string_view name = Variants<V>::names[I];
  if constexpr (std::is_same_v<P, Unit>) {
    return std::string(name);
  } else {
    const A& alternative = *std::get_if<I>(&value);
    Value payload;
    if constexpr (std::is_same_v<P, StructPayload>) {
      payload = Record<A>::write(alternative, fault);
    } else {
      payload = P::write(alternative, fault);
    }
    Value out = Value::object();
    out.get_ref<Value::object_t&>().emplace(std::string(name), std::move(payload));
    return out;
  }
}

template <class V, std::size_t I>
JsonResult<V> read_alternative(const ExternalVariant& found) {
  using A = std::variant_alternative_t<I, V>;
  using P = std::tuple_element_t<I, typename Variants<V>::Payloads>;
  if constexpr (std::is_same_v<P, Unit>) {
    if (auto unit = read_unit_payload(found); !unit) return std::unexpected(std::move(unit.error()));
    return V(std::in_place_index<I>);
  } else {
    auto payload = require_payload(found, std::is_same_v<P, StructPayload> ? "struct variant" : "newtype variant");
    if (!payload) return std::unexpected(std::move(payload.error()));
    JsonResult<A> alternative = [&] {
      if constexpr (std::is_same_v<P, StructPayload>) {
        return Record<A>::read(**payload);
      } else {
        return P::read(**payload);
      }
    }();
    if (!alternative) return std::unexpected(std::move(alternative.error()));
    return V(std::in_place_index<I>, std::move(*alternative));
  }
}

// The head of an externally tagged value at the cursor: the variant's index and whether it came as an
// object (its payload then at the cursor, the object's closing brace left for end_single_key_object).
struct VariantHead {
  std::size_t index = 0;
  bool object = false;
  std::size_t at = 0;
};
// `listed` is the names as an unknown variant's message lists them (the variants' order unless the
// enumeration declares `text_listing`).
bool parse_variant_head(TextReader& in, std::span<const std::string_view> variants, VariantHead& head,
                        std::span<const std::string_view> listed);
bool parse_variant_head(TextReader& in, std::span<const std::string_view> variants, VariantHead& head);

template <class V>
constexpr std::span<const std::string_view> text_listing() {
  if constexpr (requires { Variants<V>::text_listing; }) {
    return Variants<V>::text_listing;
  } else {
    return Variants<V>::names;
  }
}
// The payload of a variant without data in the object form: null ({} too in buffered mode).
bool parse_unit_payload(TextReader& in);
// A variant named without the payload it needs: "invalid type: unit variant, expected <kind>".
bool unit_variant_error(TextReader& in, const VariantHead& head, std::string_view kind);

template <class V, std::size_t I>
void emit_alternative(const V& value, TextWriter& out) {
  using A = std::variant_alternative_t<I, V>;
  using P = std::tuple_element_t<I, typename Variants<V>::Payloads>;
  const std::string_view name = Variants<V>::names[I];
  if constexpr (std::is_same_v<P, Unit>) {
    out.string(name);
  } else {
    const A& alternative = *std::get_if<I>(&value);
    out.open('{');
    bool first = true;
    out.key(name, first);
    if constexpr (std::is_same_v<P, StructPayload>) {
      Record<A>::emit(alternative, out);
    } else {
      P::emit(alternative, out);
    }
    out.close('}');
  }
}

template <class V, std::size_t I>
bool parse_alternative(TextReader& in, const VariantHead& head, V& out) {
  using A = std::variant_alternative_t<I, V>;
  using P = std::tuple_element_t<I, typename Variants<V>::Payloads>;
  if constexpr (std::is_same_v<P, Unit>) {
    out.template emplace<I>();
    if (!head.object) return true;
    return parse_unit_payload(in) && in.end_single_key_object();
  } else {
    if (!head.object) {
      // A variant carrying a record is a struct variant to the text form's messages.
      constexpr bool record = std::is_same_v<P, StructPayload> || std::is_same_v<P, Record<A>>;
      return unit_variant_error(in, head, record ? "struct variant" : "newtype variant");
    }
    A& alternative = out.template emplace<I>();
    bool read;
    if constexpr (std::is_same_v<P, StructPayload>) {
      read = Record<A>::parse(in, alternative);
    } else {
      read = P::parse(in, alternative);
    }
    return read && in.end_single_key_object();
  }
}

template <class V, std::size_t I, class F>
bool alternative_texts(const V& value, F& each) {
  using A = std::variant_alternative_t<I, V>;
  using P = std::tuple_element_t<I, typename Variants<V>::Payloads>;
  if constexpr (std::is_same_v<P, Unit>) {
    return true;
  } else if constexpr (std::is_same_v<P, StructPayload>) {
    return Record<A>::texts(*std::get_if<I>(&value), each);
  } else {
    return each_text<P>(*std::get_if<I>(&value), each);
  }
}

template <class V, std::size_t I, class F>
Result<void> alternative_identities(V& value, F& each) {
  using A = std::variant_alternative_t<I, V>;
  using P = std::tuple_element_t<I, typename Variants<V>::Payloads>;
  if constexpr (std::is_same_v<P, Unit>) {
    return {};
  } else if constexpr (std::is_same_v<P, StructPayload>) {
    return Record<A>::identities(*std::get_if<I>(&value), each);
  } else {
    return each_identity<P>(*std::get_if<I>(&value), each);
  }
}

}  // namespace detail

template <class V>
struct Enum {
  using Type = V;
  static Value write(const V& value, WriteFault& fault) {
    if constexpr (std::is_enum_v<V>) {
      return std::string(Variants<V>::names[static_cast<std::size_t>(value)]);
    } else {
      static constexpr auto kWriters = writers();
      return kWriters[value.index()](value, fault);
    }
  }
  static JsonResult<V> read(const Value& v) {
    auto found = read_external_variant(v, Variants<V>::names);
    if (!found) return std::unexpected(std::move(found.error()));
    if constexpr (std::is_enum_v<V>) {
      if (auto unit = read_unit_payload(*found); !unit) return std::unexpected(std::move(unit.error()));
      return static_cast<V>(found->index);
    } else {
      static constexpr auto kReaders = readers();
      return kReaders[found->index](*found);
    }
  }
  static bool parse(TextReader& in, V& out) {
    detail::VariantHead head;
    if (!detail::parse_variant_head(in, Variants<V>::names, head, detail::text_listing<V>())) return false;
    if constexpr (std::is_enum_v<V>) {
      out = static_cast<V>(head.index);
      if (!head.object) return true;
      return detail::parse_unit_payload(in) && in.end_single_key_object();
    } else {
      static constexpr auto kParsers = parsers();
      return kParsers[head.index](in, head, out);
    }
  }
  static void emit(const V& value, TextWriter& out) {
    if constexpr (std::is_enum_v<V>) {
      out.string(Variants<V>::names[static_cast<std::size_t>(value)]);
    } else {
      static constexpr auto kEmitters = emitters();
      kEmitters[value.index()](value, out);
    }
  }
  template <class F>
  static Result<void> identities(V& value, F& each) {
    if constexpr (std::is_enum_v<V>) {
      return {};
    } else {
      return [&]<std::size_t... I>(std::index_sequence<I...>) {
        Result<void> result;
        ((value.index() == I ? (result = detail::alternative_identities<V, I>(value, each), 0) : 0), ...);
        return result;
      }(std::make_index_sequence<std::variant_size_v<V>>());
    }
  }
  template <class F>
  static bool texts(const V& value, F& each) {
    if constexpr (std::is_enum_v<V>) {
      return true;
    } else {
      return [&]<std::size_t... I>(std::index_sequence<I...>) {
        bool going = true;
        ((value.index() == I ? (going = detail::alternative_texts<V, I>(value, each), 0) : 0), ...);
        return going;
      }(std::make_index_sequence<std::variant_size_v<V>>());
    }
  }

 private:
  static constexpr auto parsers() {
    return []<std::size_t... I>(std::index_sequence<I...>) {
      return std::array<bool (*)(TextReader&, const detail::VariantHead&, V&), sizeof...(I)>{
          &detail::parse_alternative<V, I>...};
    }(std::make_index_sequence<std::variant_size_v<V>>());
  }
  static constexpr auto emitters() {
    return []<std::size_t... I>(std::index_sequence<I...>) {
      return std::array<void (*)(const V&, TextWriter&), sizeof...(I)>{&detail::emit_alternative<V, I>...};
    }(std::make_index_sequence<std::variant_size_v<V>>());
  }
  static constexpr auto writers() {
    return []<std::size_t... I>(std::index_sequence<I...>) {
      return std::array<Value (*)(const V&, WriteFault&), sizeof...(I)>{&detail::write_alternative<V, I>...};
    }(std::make_index_sequence<std::variant_size_v<V>>());
  }
  static constexpr auto readers() {
    return []<std::size_t... I>(std::index_sequence<I...>) {
      return std::array<JsonResult<V> (*)(const ExternalVariant&), sizeof...(I)>{&detail::read_alternative<V, I>...};
    }(std::make_index_sequence<std::variant_size_v<V>>());
  }
};

// --- Whole values ---

// The codec of a declared record or enumeration.
template <class T>
struct CodecFor;
template <Declared T>
struct CodecFor<T> {
  using type = Record<T>;
};
template <Enumerated T>
struct CodecFor<T> {
  using type = Enum<T>;
};

// A value through codec C; the first value the writer refuses is the error.
template <class C>
JsonResult<Value> write_value(const typename C::Type& value) {
  WriteFault fault;
  Value out = C::write(value, fault);
  if (fault.failed()) return std::unexpected(fault.take());
  return out;
}

// A declared record or enumeration as a value tree, and read back from one.
template <class T>
JsonResult<Value> to_value(const T& value) {
  return write_value<typename CodecFor<T>::type>(value);
}
template <class T>
JsonResult<T> from_value(const Value& value) {
  return CodecFor<T>::type::read(value);
}

// --- Whole texts ---

// A value through codec C as compact JSON text; the first value the writer refuses is the error.
template <class C>
JsonResult<std::string> write_text(const typename C::Type& value) {
  WriteFault fault;
  TextWriter out(fault);
  C::emit(value, out);
  if (fault.failed()) return std::unexpected(fault.take());
  return std::move(out.text());
}

template <class C>
JsonResult<typename C::Type> read_with(TextReader& in) {
  typename C::Type out{};
  if (!C::parse(in, out) || !in.finish()) return std::unexpected(in.take_error());
  return out;
}

// The text reader: stored text that is UTF-8 already.
template <class C>
JsonResult<typename C::Type> read_text(std::string_view text) {
  TextReader in(text, false);
  return read_with<C>(in);
}

// The byte reader: every string, keys too, must be UTF-8.
template <class C>
JsonResult<typename C::Type> read_bytes(std::span<const std::uint8_t> bytes) {
  TextReader in(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), true);
  return read_with<C>(in);
}

// A whole value tree from bytes, by the byte reader's grammar (strings checked to be UTF-8, nesting
// bounded); integers stay integers, other numbers are doubles.
JsonResult<Value> parse_value_bytes(std::span<const std::uint8_t> bytes);

}  // namespace onestore::json
