// The JSON facility's entry points: a whole value of a declared record or enumeration (or through any
// codec) as a value tree or as compact text, and read back from either; a whole value tree from bytes.
// The value tree and its messages are json_value.hpp's, the codecs json_codec.hpp's, json_record.hpp's
// and json_enum.hpp's, the text reader and writer json_text.hpp's.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "onestore/support/json_codec.hpp"
#include "onestore/support/json_enum.hpp"
#include "onestore/support/json_record.hpp"
#include "onestore/support/json_text.hpp"
#include "onestore/support/json_value.hpp"

namespace onestore::json {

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
