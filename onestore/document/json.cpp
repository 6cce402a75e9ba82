// The JSON value form of the document kinds and of the records beside them.
//
// A Kind is an object tagged by "type" (the variant name) with one member per field, keyed by the field
// name; a variant without fields is {"type": name} alone. Readers also take the positional form: an array
// holding the tag, then the fields in declaration order. Encodings of the values:
//   ExGuid            its text form, "{GUID},n"
//   GUID              an array of its 16 byte values, in stored order
//   bytes             an array of integers 0 to 255
//   float32           a number; a value that is not finite is written as null (and so reads back only
//                     where the field is optional, as absent)
//   character         a one-character string
//   FileDataReference "Invalid", {"Internal": [16 bytes]} or {"External": "text"}; a reader also names the
//                     variant by its index 0 to 2
//   optional field    null when absent; Style's `next` is left out instead
//   Encrypted         "ciphertext" as two lowercase hex digits per byte, which no reader takes back: an
//                     Encrypted value reads back with empty ciphertext
// The records Layout, Format, MathObject, TextRun and Tag are objects keyed by field name (or arrays of
// their fields in order). Every field list below is in declaration order, which is the positional order.
#include "onestore/document/json.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "onestore/support/overloaded.hpp"

namespace onestore {

namespace {

using json::JsonResult;
using json::Presence;
using json::Value;

// --- Value codecs: one per encoding, each a writer and a reader ---

struct BoolCodec {
  using Type = bool;
  static Value write(bool b) { return b; }
  static JsonResult<bool> read(const Value& v) { return json::read_bool(v); }
};
struct U8Codec {
  using Type = std::uint8_t;
  static Value write(std::uint8_t n) { return static_cast<std::uint64_t>(n); }
  static JsonResult<std::uint8_t> read(const Value& v) { return json::read_u8(v); }
};
struct U16Codec {
  using Type = std::uint16_t;
  static Value write(std::uint16_t n) { return static_cast<std::uint64_t>(n); }
  static JsonResult<std::uint16_t> read(const Value& v) { return json::read_u16(v); }
};
struct U32Codec {
  using Type = std::uint32_t;
  static Value write(std::uint32_t n) { return static_cast<std::uint64_t>(n); }
  static JsonResult<std::uint32_t> read(const Value& v) { return json::read_u32(v); }
};
struct U64Codec {
  using Type = std::uint64_t;
  static Value write(std::uint64_t n) { return n; }
  static JsonResult<std::uint64_t> read(const Value& v) { return json::read_u64(v); }
};
struct F32Codec {
  using Type = float;
  static Value write(float f) { return json::write_f32(f); }
  static JsonResult<float> read(const Value& v) { return json::read_f32(v); }
};
struct TextCodec {
  using Type = std::string;
  static Value write(const std::string& s) { return s; }
  static JsonResult<std::string> read(const Value& v) { return json::read_string(v); }
};
struct CharCodec {
  using Type = char32_t;
  static Value write(char32_t c) { return json::write_char(c); }
  static JsonResult<char32_t> read(const Value& v) { return json::read_char(v); }
};
// Kind fields are read as buffered content of a tagged record, record fields as plain values; both
// take a string holding the text form.
struct ContentExGuidCodec {
  using Type = ExGuid;
  static Value write(const ExGuid& id) { return json::write_ex_guid(id); }
  static JsonResult<ExGuid> read(const Value& v) { return json::ex_guid_from_content(v); }
};
struct ExGuidCodec {
  using Type = ExGuid;
  static Value write(const ExGuid& id) { return json::write_ex_guid(id); }
  static JsonResult<ExGuid> read(const Value& v) { return json::deserialize_ex_guid(v); }
};
struct GuidCodec {
  using Type = Guid;
  static Value write(const Guid& g) { return json::write_guid_bytes(g); }
  static JsonResult<Guid> read(const Value& v) { return json::read_guid_bytes(v); }
};
struct BytesCodec {
  using Type = std::vector<std::uint8_t>;
  static Value write(const Type& bytes) { return json::write_byte_list(bytes); }
  static JsonResult<Type> read(const Value& v) { return json::read_byte_list(v); }
};
struct BoundsCodec {
  using Type = std::array<std::int32_t, 4>;
  static Value write(const Type& bounds) {
    Value out = Value::array();
    for (std::int32_t n : bounds) out.push_back(static_cast<std::int64_t>(n));
    return out;
  }
  static JsonResult<Type> read(const Value& v) { return json::read_array<std::int32_t, 4>(v, json::read_i32); }
};
template <class Element>
struct ListCodec {
  using Type = std::vector<typename Element::Type>;
  static Value write(const Type& list) {
    Value out = Value::array();
    out.get_ref<Value::array_t&>().reserve(list.size());
    for (const auto& element : list) out.push_back(Element::write(element));
    return out;
  }
  static JsonResult<Type> read(const Value& v) { return json::read_list<typename Element::Type>(v, Element::read); }
};
struct TextRunCodec {
  using Type = TextRun;
  static Value write(const TextRun& run) { return serialize_text_run(run); }
  static JsonResult<TextRun> read(const Value& v) { return deserialize_text_run(v); }
};
struct MathObjectCodec {
  using Type = MathObject;
  static Value write(const MathObject& math) { return serialize_math_object(math); }
  static JsonResult<MathObject> read(const Value& v) { return deserialize_math_object(v); }
};
struct FileReferenceCodec {
  using Type = FileDataReference;
  static Value write(const FileDataReference& r) { return serialize_file_data_reference(r); }
  static JsonResult<FileDataReference> read(const Value& v) { return deserialize_file_data_reference(v); }
};

// --- Field visitors: the field lists below are walked once to write and once to read ---

class FieldWriter {
 public:
  explicit FieldWriter(Value& out) : out_(out) {}
  template <class T, class C>
  void required(std::string_view name, const T& value, C) {
    out_[std::string(name)] = C::write(value);
  }
  template <class T, class C>
  void optional(std::string_view name, const std::optional<T>& value, C) {
    out_[std::string(name)] = value ? C::write(*value) : Value(nullptr);
  }
  // Left out of the object when absent.
  template <class T, class C>
  void omitted(std::string_view name, const std::optional<T>& value, C) {
    if (value) out_[std::string(name)] = C::write(*value);
  }

 private:
  Value& out_;
};

class FieldReader {
 public:
  template <class T, class C>
  void required(std::string_view name, T& slot, C) {
    specs_.push_back({name, Presence::Required, [&slot](const Value& v) -> JsonResult<void> {
                        auto r = C::read(v);
                        if (!r) return std::unexpected(r.error());
                        slot = std::move(*r);
                        return {};
                      }, {}});
  }
  template <class T, class C>
  void optional(std::string_view name, std::optional<T>& slot, C) {
    specs_.push_back({name, Presence::Optional, optional_reader<T, C>(slot), {}});
  }
  // Absent when missing, also when a positional array ends before it.
  template <class T, class C>
  void omitted(std::string_view name, std::optional<T>& slot, C) {
    specs_.push_back({name, Presence::Defaulted, optional_reader<T, C>(slot), [&slot] { slot.reset(); }});
  }
  std::span<const json::FieldSpec> specs() const { return specs_; }

 private:
  template <class T, class C>
  static std::function<JsonResult<void>(const Value&)> optional_reader(std::optional<T>& slot) {
    return [&slot](const Value& v) -> JsonResult<void> {
      auto r = json::read_optional(v, C::read);
      if (!r) return std::unexpected(r.error());
      slot = std::move(*r);
      return {};
    };
  }

  std::vector<json::FieldSpec> specs_;
};

// --- Field lists ---

// Every alternative of Kind has a field list, and so do the records: the template is defined for none
// other, so a new alternative does not build until it is given one.
template <class T>
struct Fields;

// A record or alternative whose field list is defined.
template <class T>
concept Listed = requires { sizeof(Fields<T>); };

// The kinds without fields (and Encrypted, whose ciphertext is written only): {"type": name} alone, and
// reading ignores every member but the tag.
struct NoFields {
  template <class K, class V>
  static void visit(K&, V&) {}
};
template <>
struct Fields<kind::PageSeries> : NoFields {};
template <>
struct Fields<kind::VersionHistory> : NoFields {};
template <>
struct Fields<kind::VersionHistoryMetadata> : NoFields {};
template <>
struct Fields<kind::Title> : NoFields {};
template <>
struct Fields<kind::OutlineGroup> : NoFields {};
template <>
struct Fields<kind::Row> : NoFields {};
template <>
struct Fields<kind::Encrypted> : NoFields {};
template <>
struct Fields<kind::Unknown> : NoFields {};

template <>
struct Fields<Layout> {
  static constexpr std::string_view name = "Layout";
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.optional("x", k.x, F32Codec{});
    v.optional("y", k.y, F32Codec{});
    v.optional("max_width", k.max_width, F32Codec{});
    v.optional("width_set_by_user", k.width_set_by_user, BoolCodec{});
    v.optional("max_height", k.max_height, F32Codec{});
    v.optional("reserved_width", k.reserved_width, F32Codec{});
  }
};

template <>
struct Fields<MathObject> {
  static constexpr std::string_view name = "MathObject";
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("kind", k.kind, U32Codec{});
    v.optional("arguments", k.arguments, U32Codec{});
    v.optional("columns", k.columns, U8Codec{});
    v.required("symbols", k.symbols, ListCodec<CharCodec>{});
  }
};

template <>
struct Fields<Format> {
  static constexpr std::string_view name = "Format";
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.optional("bold", k.bold, BoolCodec{});
    v.optional("italic", k.italic, BoolCodec{});
    v.optional("underline", k.underline, BoolCodec{});
    v.optional("strike", k.strike, BoolCodec{});
    v.optional("superscript", k.superscript, BoolCodec{});
    v.optional("subscript", k.subscript, BoolCodec{});
    v.optional("hidden", k.hidden, BoolCodec{});
    v.optional("hyperlink", k.hyperlink, BoolCodec{});
    v.optional("hyperlink_label", k.hyperlink_label, BoolCodec{});
    v.optional("math", k.math, BoolCodec{});
    v.optional("embedded_object", k.embedded_object, BoolCodec{});
    v.optional("font", k.font, TextCodec{});
    v.optional("font_size", k.font_size, F32Codec{});
    v.optional("color", k.color, U32Codec{});
    v.optional("highlight", k.highlight, U32Codec{});
    v.optional("language", k.language, U32Codec{});
    v.optional("alignment", k.alignment, U8Codec{});
    v.optional("rtl", k.rtl, BoolCodec{});
    v.optional("space_before", k.space_before, F32Codec{});
    v.optional("space_after", k.space_after, F32Codec{});
    v.optional("line_spacing", k.line_spacing, F32Codec{});
    v.optional("list_spacing", k.list_spacing, F32Codec{});
    v.optional("math_object", k.math_object, MathObjectCodec{});
  }
};

template <>
struct Fields<TextRun> {
  static constexpr std::string_view name = "TextRun";
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("start", k.start, U32Codec{});
    v.required("end", k.end, U32Codec{});
    v.optional("format", k.format, ExGuidCodec{});
    v.optional("extra_set", k.extra_set, U64Codec{});
  }
};

template <>
struct Fields<Tag> {
  static constexpr std::string_view name = "Tag";
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.optional("definition", k.definition, ExGuidCodec{});
    v.optional("action_type", k.action_type, U16Codec{});
    v.optional("shape", k.shape, U16Codec{});
    v.optional("property_status", k.property_status, U32Codec{});
    v.required("status", k.status, U16Codec{});
    v.optional("created", k.created, U32Codec{});
    v.optional("completed", k.completed, U32Codec{});
    v.optional("start", k.start, U32Codec{});
    v.optional("due", k.due, U32Codec{});
    v.optional("task_id", k.task_id, GuidCodec{});
    v.required("extra_set", k.extra_set, U64Codec{});
  }
};

// The Kind variants with fields.

template <>
struct Fields<kind::Section> {
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.optional("default_template", k.default_template, ContentExGuidCodec{});
  }
};

template <>
struct Fields<kind::Manifest> {
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.optional("history", k.history, ContentExGuidCodec{});
  }
};

template <>
struct Fields<kind::VersionProxy> {
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("context", k.context, ContentExGuidCodec{});
    v.optional("modified_filetime", k.modified_filetime, U64Codec{});
  }
};

template <>
struct Fields<kind::TemplateMetadata> {
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.optional("name", k.name, TextCodec{});
  }
};

template <>
struct Fields<kind::Page> {
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.optional("alternate_title", k.alternate_title, TextCodec{});
    v.optional("level", k.level, U32Codec{});
    v.optional("width", k.width, F32Codec{});
    v.optional("height", k.height, F32Codec{});
    v.optional("margin_origin_x", k.margin_origin_x, F32Codec{});
    v.optional("margin_origin_y", k.margin_origin_y, F32Codec{});
    v.optional("rtl", k.rtl, BoolCodec{});
    v.required("recordings", k.recordings, ListCodec<GuidCodec>{});
  }
};

template <>
struct Fields<kind::Metadata> {
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.optional("title", k.title, TextCodec{});
    v.optional("level", k.level, U32Codec{});
  }
};

template <>
struct Fields<kind::ConflictMetadata> {
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.optional("title", k.title, TextCodec{});
    v.optional("level", k.level, U32Codec{});
    v.optional("author", k.author, TextCodec{});
  }
};

template <>
struct Fields<kind::RevisionMetadata> {
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.optional("modified_filetime", k.modified_filetime, U64Codec{});
  }
};

template <>
struct Fields<kind::SectionMetadata> {
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.optional("name", k.name, TextCodec{});
    v.optional("color", k.color, U32Codec{});
  }
};

template <>
struct Fields<kind::Outline> {
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("indents", k.indents, ListCodec<F32Codec>{});
  }
};

template <>
struct Fields<kind::Paragraph> {
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("lists", k.lists, ListCodec<ContentExGuidCodec>{});
    v.optional("paragraph_style", k.paragraph_style, ContentExGuidCodec{});
    v.optional("collapse_state", k.collapse_state, U8Codec{});
  }
};

template <>
struct Fields<kind::Ink> {
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.optional("data", k.data, ContentExGuidCodec{});
    v.optional("scale_x", k.scale_x, F32Codec{});
    v.optional("scale_y", k.scale_y, F32Codec{});
    v.optional("shape_kind", k.shape_kind, U8Codec{});
    v.optional("line", k.line, BytesCodec{});
    v.optional("anchors", k.anchors, BytesCodec{});
  }
};

template <>
struct Fields<kind::InkData> {
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("strokes", k.strokes, ListCodec<ContentExGuidCodec>{});
    v.optional("bounds", k.bounds, BoundsCodec{});
  }
};

template <>
struct Fields<kind::InkStroke> {
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("path", k.path, BytesCodec{});
    v.optional("style", k.style, ContentExGuidCodec{});
    v.optional("bias", k.bias, U8Codec{});
    v.optional("language", k.language, U16Codec{});
    v.optional("identity", k.identity, GuidCodec{});
    v.optional("index", k.index, U32Codec{});
  }
};

template <>
struct Fields<kind::InkStyle> {
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("dimensions", k.dimensions, BytesCodec{});
    v.optional("width", k.width, F32Codec{});
    v.optional("height", k.height, F32Codec{});
    v.optional("color", k.color, U32Codec{});
    v.optional("transparency", k.transparency, U8Codec{});
    v.optional("pen_tip", k.pen_tip, U8Codec{});
    v.optional("raster_operation", k.raster_operation, U8Codec{});
    v.optional("antialiased", k.antialiased, BoolCodec{});
    v.optional("fit_to_curve", k.fit_to_curve, BoolCodec{});
    v.optional("ignore_pressure", k.ignore_pressure, BoolCodec{});
  }
};

template <>
struct Fields<kind::RichText> {
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("text", k.text, TextCodec{});
    v.required("runs", k.runs, ListCodec<TextRunCodec>{});
    v.optional("paragraph_style", k.paragraph_style, ContentExGuidCodec{});
    v.required("boilerplate", k.boilerplate, BoolCodec{});
  }
};

template <>
struct Fields<kind::Style> {
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.optional("name", k.name, TextCodec{});
    v.omitted("next", k.next, TextCodec{});
  }
};

template <>
struct Fields<kind::List> {
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.optional("font", k.font, TextCodec{});
    v.optional("format", k.format, TextCodec{});
    v.optional("restart", k.restart, U32Codec{});
    v.optional("bullet", k.bullet, U16Codec{});
  }
};

template <>
struct Fields<kind::Table> {
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.optional("rows", k.rows, U32Codec{});
    v.optional("columns", k.columns, U32Codec{});
    v.required("widths", k.widths, ListCodec<F32Codec>{});
    v.required("locked", k.locked, ListCodec<BoolCodec>{});
    v.optional("borders", k.borders, BoolCodec{});
  }
};

template <>
struct Fields<kind::Cell> {
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.optional("shading", k.shading, U32Codec{});
    v.required("indents", k.indents, ListCodec<F32Codec>{});
  }
};

template <>
struct Fields<kind::Image> {
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.optional("container", k.container, ContentExGuidCodec{});
    v.optional("filename", k.filename, TextCodec{});
    v.optional("alt", k.alt, TextCodec{});
    v.optional("picture_width", k.picture_width, F32Codec{});
    v.optional("picture_height", k.picture_height, F32Codec{});
    v.optional("background", k.background, BoolCodec{});
    v.optional("printout", k.printout, BoolCodec{});
    v.optional("link", k.link, TextCodec{});
  }
};

template <>
struct Fields<kind::Attachment> {
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.optional("container", k.container, ContentExGuidCodec{});
    v.optional("preview", k.preview, ContentExGuidCodec{});
    v.optional("filename", k.filename, TextCodec{});
    v.optional("source_path", k.source_path, TextCodec{});
    v.optional("recording_id", k.recording_id, GuidCodec{});
    v.optional("recording_type", k.recording_type, U32Codec{});
    v.optional("recording_duration", k.recording_duration, U32Codec{});
    v.optional("icon_width", k.icon_width, F32Codec{});
    v.optional("icon_height", k.icon_height, F32Codec{});
  }
};

template <>
struct Fields<kind::File> {
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("reference", k.reference, FileReferenceCodec{});
    v.required("extension", k.extension, TextCodec{});
  }
};

template <>
struct Fields<kind::Author> {
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.optional("name", k.name, TextCodec{});
  }
};

template <>
struct Fields<kind::TagDefinition> {
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.optional("label", k.label, TextCodec{});
    v.optional("action_type", k.action_type, U16Codec{});
    v.optional("shape", k.shape, U16Codec{});
    v.optional("color", k.color, U32Codec{});
    v.optional("highlight", k.highlight, U32Codec{});
  }
};

template <>
struct Fields<kind::Toc> {
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("entries", k.entries, ListCodec<ContentExGuidCodec>{});
    v.optional("filename", k.filename, TextCodec{});
    v.optional("identity", k.identity, GuidCodec{});
    v.optional("order", k.order, U32Codec{});
    v.optional("color", k.color, U32Codec{});
  }
};

// --- Records ---

template <class T>
Value write_record(const T& record) {
  Value out = Value::object();
  FieldWriter writer(out);
  Fields<T>::visit(record, writer);
  return out;
}

template <class T>
JsonResult<T> read_record(const Value& v) {
  T out{};
  FieldReader reader;
  Fields<T>::visit(out, reader);
  const std::string_view name = Fields<T>::name;
  auto r = json::read_record(v, json::struct_expectation(name), json::struct_expectation(name, reader.specs().size()),
                             reader.specs());
  if (!r) return std::unexpected(r.error());
  return out;
}

// --- Kinds ---

std::string hex_text(ByteView bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (std::uint8_t b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 0xF];
  }
  return out;
}

constexpr std::string_view kTag = "type";
constexpr std::string_view kKindExpectation = "internally tagged enum Kind";

template <std::size_t I>
JsonResult<Kind> read_alternative(const Value& v) {
  using T = std::variant_alternative_t<I, Kind>;
  T out{};
  FieldReader reader;
  Fields<T>::visit(out, reader);
  if (reader.specs().empty()) return Kind(std::in_place_index<I>, std::move(out));  // see NoFields
  const std::string_view name = kKindNames[I];
  auto r = json::read_record(v, json::struct_variant_expectation("Kind", name),
                             json::struct_variant_expectation("Kind", name, reader.specs().size()), reader.specs(),
                             true, 1);
  if (!r) return std::unexpected(r.error());
  return Kind(std::in_place_index<I>, std::move(out));
}

using AlternativeReader = JsonResult<Kind> (*)(const Value&);

template <std::size_t... I>
constexpr std::array<AlternativeReader, sizeof...(I)> alternative_readers(std::index_sequence<I...>) {
  return {&read_alternative<I>...};
}

constexpr auto kAlternativeReaders = alternative_readers(std::make_index_sequence<std::variant_size_v<Kind>>());

constexpr std::array<std::string_view, 3> kFileReferenceNames = {"Internal", "External", "Invalid"};

}  // namespace

Value serialize_kind(const Kind& kind) {
  Value out = Value::object();
  out[std::string(kTag)] = std::string(kind_name(kind));
  std::visit(overloaded{
                 [&out](const kind::Encrypted& k) { out["ciphertext"] = hex_text(k.ciphertext); },
                 // Every other alternative by its field list: one without a list matches no lambda here.
                 [&out]<Listed K>(const K& k) {
                   FieldWriter writer(out);
                   Fields<K>::visit(k, writer);
                 },
             },
             kind);
  return out;
}

json::JsonResult<Kind> deserialize_kind(const Value& value) {
  auto index = json::read_tag(value, kTag, kKindExpectation, kKindNames);
  if (!index) return std::unexpected(index.error());
  return kAlternativeReaders[*index](value);
}

Value serialize_shared_bytes(const std::optional<std::shared_ptr<const std::vector<std::uint8_t>>>& bytes) {
  // A present but empty handle holds no bytes either.
  if (!bytes || !*bytes) return nullptr;
  return json::base64_encode(**bytes);
}

Value serialize_layout(const Layout& layout) { return write_record(layout); }
json::JsonResult<Layout> deserialize_layout(const Value& value) { return read_record<Layout>(value); }
Value serialize_format(const Format& format) { return write_record(format); }
json::JsonResult<Format> deserialize_format(const Value& value) { return read_record<Format>(value); }
Value serialize_math_object(const MathObject& math) { return write_record(math); }
json::JsonResult<MathObject> deserialize_math_object(const Value& value) { return read_record<MathObject>(value); }
Value serialize_text_run(const TextRun& run) { return write_record(run); }
json::JsonResult<TextRun> deserialize_text_run(const Value& value) { return read_record<TextRun>(value); }
Value serialize_tag(const Tag& tag) { return write_record(tag); }
json::JsonResult<Tag> deserialize_tag(const Value& value) { return read_record<Tag>(value); }

Value serialize_file_data_reference(const FileDataReference& reference) {
  return std::visit(overloaded{
                        [](const file_data_reference::Internal& r) {
                          Value out = Value::object();
                          out["Internal"] = json::write_guid_bytes(r.guid);
                          return out;
                        },
                        [](const file_data_reference::External& r) {
                          Value out = Value::object();
                          out["External"] = r.name;
                          return out;
                        },
                        [](const file_data_reference::Invalid&) { return Value("Invalid"); },
                    },
                    reference);
}

json::JsonResult<FileDataReference> deserialize_file_data_reference(const Value& value) {
  auto variant = json::read_external_variant(value, kFileReferenceNames, true);
  if (!variant) return std::unexpected(variant.error());
  switch (variant->index) {
    case 0: {
      auto payload = json::require_payload(*variant, "newtype variant");
      if (!payload) return std::unexpected(payload.error());
      auto guid = json::read_guid_bytes(**payload);
      if (!guid) return std::unexpected(guid.error());
      return file_data_reference::Internal{*guid};
    }
    case 1: {
      auto payload = json::require_payload(*variant, "newtype variant");
      if (!payload) return std::unexpected(payload.error());
      auto name = json::read_string(**payload);
      if (!name) return std::unexpected(name.error());
      return file_data_reference::External{std::move(*name)};
    }
    default: {
      auto unit = json::read_unit_payload(*variant);
      if (!unit) return std::unexpected(unit.error());
      return file_data_reference::Invalid{};
    }
  }
}

}  // namespace onestore
