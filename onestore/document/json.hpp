// The JSON value form of the document kinds and of the records beside them (Layout, Format, MathObject,
// TextRun, Tag, FileDataReference).
//
// A Kind is an object tagged by "type" (the variant name) with one member per field, keyed by the field
// name; a variant without fields is {"type": name} alone. Readers also take the positional form: an array
// holding the tag, then the fields in declaration order. Encodings of the values:
//   ExGuid            its text form, "{GUID},n"
//   GUID              an array of its 16 byte values, in stored order
//   bytes             an array of integers 0 to 255
//   float32           a number; a value that is not finite is written as null where the field is optional
//                     (and so reads back as absent), and refused elsewhere: the write fails
//   character         a one-character string
//   FileDataReference "Invalid", {"Internal": [16 bytes]} or {"External": "text"}; a reader also names the
//                     variant by its index 0 to 2
//   optional field    null when absent; Style's `next` is left out instead
//   Encrypted         "ciphertext" as two lowercase hex digits per byte, which no reader takes back: an
//                     Encrypted value reads back with empty ciphertext
// The records Layout, Format, MathObject, TextRun and Tag are objects keyed by field name (or arrays of
// their fields in order); their field lists are declared here, where the page model's records nest them.
// Every field list is in declaration order, which is the positional order.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "onestore/document/kinds.hpp"
#include "onestore/read/files.hpp"
#include "onestore/support/json_codec.hpp"
#include "onestore/support/json_record.hpp"
#include "onestore/support/json_text.hpp"
#include "onestore/support/json_value.hpp"

namespace onestore {

json::JsonResult<json::Value> serialize_kind(const Kind& kind);
json::JsonResult<Kind> deserialize_kind(const json::Value& value);
json::Value serialize_shared_bytes(const std::optional<std::shared_ptr<const std::vector<std::uint8_t>>>& bytes);
// Calls `each` on every ExGuid the kind's fields hold, in declaration order; the first failure ends it.
Result<void> kind_identities(Kind& kind, const std::function<Result<void>(ExGuid&)>& each);
// Calls `each` on every text the kind's fields hold, in declaration order, until it gives false; whether
// it never did.
bool kind_texts(const Kind& kind, const std::function<bool(std::string_view)>& each);

json::JsonResult<json::Value> serialize_layout(const Layout& layout);
json::JsonResult<Layout> deserialize_layout(const json::Value& value);
json::JsonResult<json::Value> serialize_format(const Format& format);
json::JsonResult<Format> deserialize_format(const json::Value& value);
json::JsonResult<json::Value> serialize_math_object(const MathObject& math);
json::JsonResult<MathObject> deserialize_math_object(const json::Value& value);
json::JsonResult<json::Value> serialize_text_run(const TextRun& run);
json::JsonResult<TextRun> deserialize_text_run(const json::Value& value);
json::JsonResult<json::Value> serialize_tag(const Tag& tag);
json::JsonResult<Tag> deserialize_tag(const json::Value& value);
json::Value serialize_file_data_reference(const FileDataReference& reference);
json::JsonResult<FileDataReference> deserialize_file_data_reference(const json::Value& value);

}  // namespace onestore

namespace onestore::json {

// A Kind, tagged by "type".
struct KindValue {
  using Type = Kind;
  static Value write(const Kind& kind, WriteFault& fault);
  static JsonResult<Kind> read(const Value& v) { return deserialize_kind(v); }
  // The text form: the reader finds "type" wherever it stands, then reads the value again for the
  // variant's fields (in buffered mode, json_text.hpp). Unlike the value tree, Encrypted reads its
  // ciphertext back from its hexadecimal text.
  static bool parse(TextReader& in, Kind& out);
  static void emit(const Kind& kind, TextWriter& out);
  template <class F>
  static Result<void> identities(Kind& kind, F& each) {
    return kind_identities(kind, [&each](ExGuid& id) { return each(id); });
  }
  template <class F>
  static bool texts(const Kind& kind, F& each) {
    return kind_texts(kind, [&each](std::string_view text) { return each(text); });
  }
};

struct FileReference {
  using Type = FileDataReference;
  static Value write(const FileDataReference& r, WriteFault&) { return serialize_file_data_reference(r); }
  static JsonResult<FileDataReference> read(const Value& v) { return deserialize_file_data_reference(v); }
  // The text form names the variant only: a number is refused ("string or map").
  static bool parse(TextReader& in, FileDataReference& out);
  static void emit(const FileDataReference& r, TextWriter& out);
};

template <>
struct Fields<Layout> {
  static constexpr std::string_view name = "Layout";
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.optional("x", k.x, F32{});
    v.optional("y", k.y, F32{});
    v.optional("max_width", k.max_width, F32{});
    v.optional("width_set_by_user", k.width_set_by_user, Bool{});
    v.optional("max_height", k.max_height, F32{});
    v.optional("reserved_width", k.reserved_width, F32{});
  }
};

template <>
struct Fields<MathObject> {
  static constexpr std::string_view name = "MathObject";
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("kind", k.kind, U32{});
    v.optional("arguments", k.arguments, U32{});
    v.optional("columns", k.columns, U8{});
    v.required("symbols", k.symbols, List<Char>{});
  }
};

template <>
struct Fields<Format> {
  static constexpr std::string_view name = "Format";
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.optional("bold", k.bold, Bool{});
    v.optional("italic", k.italic, Bool{});
    v.optional("underline", k.underline, Bool{});
    v.optional("strike", k.strike, Bool{});
    v.optional("superscript", k.superscript, Bool{});
    v.optional("subscript", k.subscript, Bool{});
    v.optional("hidden", k.hidden, Bool{});
    v.optional("hyperlink", k.hyperlink, Bool{});
    v.optional("hyperlink_label", k.hyperlink_label, Bool{});
    v.optional("math", k.math, Bool{});
    v.optional("embedded_object", k.embedded_object, Bool{});
    v.optional("font", k.font, Text{});
    v.optional("font_size", k.font_size, F32{});
    v.optional("color", k.color, U32{});
    v.optional("highlight", k.highlight, U32{});
    v.optional("language", k.language, U32{});
    v.optional("alignment", k.alignment, U8{});
    v.optional("rtl", k.rtl, Bool{});
    v.optional("space_before", k.space_before, F32{});
    v.optional("space_after", k.space_after, F32{});
    v.optional("line_spacing", k.line_spacing, F32{});
    v.optional("list_spacing", k.list_spacing, F32{});
    v.optional("math_object", k.math_object, Record<MathObject>{});
  }
};

template <>
struct Fields<TextRun> {
  static constexpr std::string_view name = "TextRun";
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("start", k.start, U32{});
    v.required("end", k.end, U32{});
    v.optional("format", k.format, ExGuidText{});
    v.optional("extra_set", k.extra_set, U64{});
  }
};

template <>
struct Fields<Tag> {
  static constexpr std::string_view name = "Tag";
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.optional("definition", k.definition, ExGuidText{});
    v.optional("action_type", k.action_type, U16{});
    v.optional("shape", k.shape, U16{});
    v.optional("property_status", k.property_status, U32{});
    v.required("status", k.status, U16{});
    v.optional("created", k.created, U32{});
    v.optional("completed", k.completed, U32{});
    v.optional("start", k.start, U32{});
    v.optional("due", k.due, U32{});
    v.optional("task_id", k.task_id, Guid16{});
    v.required("extra_set", k.extra_set, U64{});
  }
};

// The codecs of the records and enumerations declared above, instantiated once, in document/json.cpp.
extern template struct Record<Layout>;
extern template struct Record<MathObject>;
extern template struct Record<Format>;
extern template struct Record<TextRun>;
extern template struct Record<Tag>;

}  // namespace onestore::json
