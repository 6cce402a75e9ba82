// The JSON codecs, one per value form, and the protocol they and the field visitors follow.
// A record's JSON form is declared once, as the list of its fields (a `Fields<R>` specialisation whose
// `visit` walks them in declaration order; see "Declared records" below; the records' codec is
// json_record.hpp's, the enumerations' json_enum.hpp's), and every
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
// `read_text` and `read_bytes` (json.hpp) are the whole-text entry points.
//
// Here: the protocol every codec and field visitor follows, the leaf codecs and the composite ones.
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "onestore/support/identity.hpp"
#include "onestore/support/json_primitive.hpp"
#include "onestore/support/json_text.hpp"
#include "onestore/support/json_value.hpp"
#include "onestore/support/result.hpp"

namespace onestore::json {

// One field of a record: what happens when its key is missing (Declared records, below).
enum class Presence : std::uint8_t { Required, Optional, Defaulted };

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

}  // namespace onestore::json
