// The codec of declared records, `Record<R>`, served from the one declaration of each record's fields
// (`Fields<R>`, json_codec.hpp): the value-tree writer and its two readers, and the text forms.
//
// Records are read in a keyed form (an object: members taken in key byte order, unknown keys skipped
// unread, a field met twice refused, then fields settled in declaration order: required ones missing fail,
// optional ones become absent, defaulted ones take their default) or a positional form (an array, element
// i is field i; an array ending before a field without default fails with invalid length, one with
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "onestore/support/json_codec.hpp"
#include "onestore/support/json_text.hpp"
#include "onestore/support/json_value.hpp"
#include "onestore/support/result.hpp"

namespace onestore::json {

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
//
// The four forms are defined out of the class, so that a layer that declares a record can instantiate
// them once (`template struct Record<R>;` in its source) and every includer takes them from there
// (`extern template struct Record<R>;` beside the declaration) instead of generating them again.
template <class T>
struct Record {
  using Type = T;
  static Value write(const T& record, WriteFault& fault);
  static JsonResult<T> read(const Value& v);
  static bool parse(TextReader& in, T& out);
  static void emit(const T& record, TextWriter& out);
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

template <class T>
Value Record<T>::write(const T& record, WriteFault& fault) {
  Value out = Value::object();
  write_fields(record, out.get_ref<Value::object_t&>(), fault);
  return out;
}

template <class T>
JsonResult<T> Record<T>::read(const Value& v) {
  T out{};
  if (auto r = read_fields(v, out, shape_of<T>()); !r) return std::unexpected(std::move(r.error()));
  return out;
}

template <class T>
bool Record<T>::parse(TextReader& in, T& out) {
  return parse_record(in, &out, text_shape_of<T>(), stream_fields<T>());
}

template <class T>
void Record<T>::emit(const T& record, TextWriter& out) {
  out.open('{');
  bool first = true;
  emit_fields(record, out, first);
  out.close('}');
}

}  // namespace onestore::json
