// The codec of declared enumerations, `Enum<V>`: enumeration types and variants whose alternatives are
// carried externally tagged, in both forms.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

#include "onestore/support/json_codec.hpp"
#include "onestore/support/json_record.hpp"
#include "onestore/support/json_text.hpp"
#include "onestore/support/json_value.hpp"
#include "onestore/support/result.hpp"

namespace onestore::json {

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

// The enumeration's codec; its four forms are defined out of the class, to be instantiated once where
// the enumeration is declared (as Record's, json_record.hpp).
template <class V>
struct Enum {
  using Type = V;
  static Value write(const V& value, WriteFault& fault);
  static JsonResult<V> read(const Value& v);
  static bool parse(TextReader& in, V& out);
  static void emit(const V& value, TextWriter& out);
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
  static constexpr auto parsers()
    requires(!std::is_enum_v<V>)
  {
    return []<std::size_t... I>(std::index_sequence<I...>) {
      return std::array<bool (*)(TextReader&, const detail::VariantHead&, V&), sizeof...(I)>{
          &detail::parse_alternative<V, I>...};
    }(std::make_index_sequence<std::variant_size_v<V>>());
  }
  static constexpr auto emitters()
    requires(!std::is_enum_v<V>)
  {
    return []<std::size_t... I>(std::index_sequence<I...>) {
      return std::array<void (*)(const V&, TextWriter&), sizeof...(I)>{&detail::emit_alternative<V, I>...};
    }(std::make_index_sequence<std::variant_size_v<V>>());
  }
  static constexpr auto writers()
    requires(!std::is_enum_v<V>)
  {
    return []<std::size_t... I>(std::index_sequence<I...>) {
      return std::array<Value (*)(const V&, WriteFault&), sizeof...(I)>{&detail::write_alternative<V, I>...};
    }(std::make_index_sequence<std::variant_size_v<V>>());
  }
  static constexpr auto readers()
    requires(!std::is_enum_v<V>)
  {
    return []<std::size_t... I>(std::index_sequence<I...>) {
      return std::array<JsonResult<V> (*)(const ExternalVariant&), sizeof...(I)>{&detail::read_alternative<V, I>...};
    }(std::make_index_sequence<std::variant_size_v<V>>());
  }
};

template <class V>
Value Enum<V>::write(const V& value, WriteFault& fault) {
  if constexpr (std::is_enum_v<V>) {
    return std::string(Variants<V>::names[static_cast<std::size_t>(value)]);
  } else {
    static constexpr auto kWriters = writers();
    return kWriters[value.index()](value, fault);
  }
}

template <class V>
JsonResult<V> Enum<V>::read(const Value& v) {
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

template <class V>
bool Enum<V>::parse(TextReader& in, V& out) {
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

template <class V>
void Enum<V>::emit(const V& value, TextWriter& out) {
  if constexpr (std::is_enum_v<V>) {
    out.string(Variants<V>::names[static_cast<std::size_t>(value)]);
  } else {
    static constexpr auto kEmitters = emitters();
    kEmitters[value.index()](value, out);
  }
}

}  // namespace onestore::json
