// The JSON value form of the document kinds and of the records beside them; the encodings are described in
// json.hpp. The kinds' field lists are declared here, each in declaration order.
#include "onestore/document/json.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "onestore/support/base64.hpp"
#include "onestore/support/json.hpp"
#include "onestore/support/overloaded.hpp"
#include "onestore/support/text.hpp"

namespace onestore::json {

// The kinds without fields (and Encrypted, whose ciphertext is written only): {"type": name} alone, and
// reading ignores every member but the tag. Every alternative of Kind has a field list: a new alternative
// does not build until it is given one.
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

// The Kind variants with fields.

template <>
struct Fields<kind::Section> {
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.optional("default_template", k.default_template, ExGuidText{});
  }
};

template <>
struct Fields<kind::Manifest> {
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.optional("history", k.history, ExGuidText{});
  }
};

template <>
struct Fields<kind::VersionProxy> {
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("context", k.context, ExGuidText{});
    v.optional("modified_filetime", k.modified_filetime, U64{});
  }
};

template <>
struct Fields<kind::TemplateMetadata> {
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.optional("name", k.name, Text{});
  }
};

template <>
struct Fields<kind::Page> {
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.optional("alternate_title", k.alternate_title, Text{});
    v.optional("level", k.level, U32{});
    v.optional("width", k.width, F32{});
    v.optional("height", k.height, F32{});
    v.optional("margin_origin_x", k.margin_origin_x, F32{});
    v.optional("margin_origin_y", k.margin_origin_y, F32{});
    v.optional("rtl", k.rtl, Bool{});
    v.required("recordings", k.recordings, List<Guid16>{});
  }
};

template <>
struct Fields<kind::Metadata> {
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.optional("title", k.title, Text{});
    v.optional("level", k.level, U32{});
  }
};

template <>
struct Fields<kind::ConflictMetadata> {
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.optional("title", k.title, Text{});
    v.optional("level", k.level, U32{});
    v.optional("author", k.author, Text{});
  }
};

template <>
struct Fields<kind::RevisionMetadata> {
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.optional("modified_filetime", k.modified_filetime, U64{});
  }
};

template <>
struct Fields<kind::SectionMetadata> {
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.optional("name", k.name, Text{});
    v.optional("color", k.color, U32{});
  }
};

template <>
struct Fields<kind::Outline> {
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("indents", k.indents, List<F32>{});
  }
};

template <>
struct Fields<kind::Paragraph> {
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("lists", k.lists, List<ExGuidText>{});
    v.optional("paragraph_style", k.paragraph_style, ExGuidText{});
    v.optional("collapse_state", k.collapse_state, U8{});
  }
};

template <>
struct Fields<kind::Ink> {
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.optional("data", k.data, ExGuidText{});
    v.optional("scale_x", k.scale_x, F32{});
    v.optional("scale_y", k.scale_y, F32{});
    v.optional("shape_kind", k.shape_kind, U8{});
    v.optional("line", k.line, ByteList{});
    v.optional("anchors", k.anchors, ByteList{});
  }
};

template <>
struct Fields<kind::InkData> {
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("strokes", k.strokes, List<ExGuidText>{});
    v.optional("bounds", k.bounds, Fixed<I32, 4>{});
  }
};

template <>
struct Fields<kind::InkStroke> {
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("path", k.path, ByteList{});
    v.optional("style", k.style, ExGuidText{});
    v.optional("bias", k.bias, U8{});
    v.optional("language", k.language, U16{});
    v.optional("identity", k.identity, Guid16{});
    v.optional("index", k.index, U32{});
  }
};

template <>
struct Fields<kind::InkStyle> {
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("dimensions", k.dimensions, ByteList{});
    v.optional("width", k.width, F32{});
    v.optional("height", k.height, F32{});
    v.optional("color", k.color, U32{});
    v.optional("transparency", k.transparency, U8{});
    v.optional("pen_tip", k.pen_tip, U8{});
    v.optional("raster_operation", k.raster_operation, U8{});
    v.optional("antialiased", k.antialiased, Bool{});
    v.optional("fit_to_curve", k.fit_to_curve, Bool{});
    v.optional("ignore_pressure", k.ignore_pressure, Bool{});
  }
};

template <>
struct Fields<kind::RichText> {
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("text", k.text, Text{});
    v.required("runs", k.runs, List<Record<TextRun>>{});
    v.optional("paragraph_style", k.paragraph_style, ExGuidText{});
    v.required("boilerplate", k.boilerplate, Bool{});
  }
};

template <>
struct Fields<kind::Style> {
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.optional("name", k.name, Text{});
    v.omitted("next", k.next, Text{});
  }
};

template <>
struct Fields<kind::List> {
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.optional("font", k.font, Text{});
    v.optional("format", k.format, Text{});
    v.optional("restart", k.restart, U32{});
    v.optional("bullet", k.bullet, U16{});
  }
};

template <>
struct Fields<kind::Table> {
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.optional("rows", k.rows, U32{});
    v.optional("columns", k.columns, U32{});
    v.required("widths", k.widths, List<F32>{});
    v.required("locked", k.locked, List<Bool>{});
    v.optional("borders", k.borders, Bool{});
  }
};

template <>
struct Fields<kind::Cell> {
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.optional("shading", k.shading, U32{});
    v.required("indents", k.indents, List<F32>{});
  }
};

template <>
struct Fields<kind::Image> {
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.optional("container", k.container, ExGuidText{});
    v.optional("filename", k.filename, Text{});
    v.optional("alt", k.alt, Text{});
    v.optional("picture_width", k.picture_width, F32{});
    v.optional("picture_height", k.picture_height, F32{});
    v.optional("background", k.background, Bool{});
    v.optional("printout", k.printout, Bool{});
    v.optional("link", k.link, Text{});
  }
};

template <>
struct Fields<kind::Attachment> {
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.optional("container", k.container, ExGuidText{});
    v.optional("preview", k.preview, ExGuidText{});
    v.optional("filename", k.filename, Text{});
    v.optional("source_path", k.source_path, Text{});
    v.optional("recording_id", k.recording_id, Guid16{});
    v.optional("recording_type", k.recording_type, U32{});
    v.optional("recording_duration", k.recording_duration, U32{});
    v.optional("icon_width", k.icon_width, F32{});
    v.optional("icon_height", k.icon_height, F32{});
  }
};

template <>
struct Fields<kind::File> {
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("reference", k.reference, FileReference{});
    v.required("extension", k.extension, Text{});
  }
};

template <>
struct Fields<kind::Author> {
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.optional("name", k.name, Text{});
  }
};

template <>
struct Fields<kind::TagDefinition> {
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.optional("label", k.label, Text{});
    v.optional("action_type", k.action_type, U16{});
    v.optional("shape", k.shape, U16{});
    v.optional("color", k.color, U32{});
    v.optional("highlight", k.highlight, U32{});
  }
};

template <>
struct Fields<kind::Toc> {
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("entries", k.entries, List<ExGuidText>{});
    v.optional("filename", k.filename, Text{});
    v.optional("identity", k.identity, Guid16{});
    v.optional("order", k.order, U32{});
    v.optional("color", k.color, U32{});
  }
};

}  // namespace onestore::json

namespace onestore {

namespace {

using json::JsonResult;
using json::Value;

std::string hex_text(ByteView bytes) {
  std::string out;
  onestore::append_hex(bytes, out);
  return out;
}

constexpr std::string_view kTag = "type";
constexpr std::string_view kKindExpectation = "internally tagged enum Kind";

template <std::size_t I>
JsonResult<Kind> read_alternative(const Value& v) {
  using T = std::variant_alternative_t<I, Kind>;
  static const json::RecordShape shape = json::declared_shape<T>(
      json::struct_variant_expectation("Kind", kKindNames[I]), json::Keys::Skip, true);
  T out{};
  if (shape.names.empty()) return Kind(std::in_place_index<I>, std::move(out));  // see NoFields
  if (auto r = json::read_fields(v, out, shape, 1); !r) return std::unexpected(std::move(r.error()));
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

JsonResult<Value> serialize_kind(const Kind& kind) { return json::write_value<json::KindValue>(kind); }

json::JsonResult<Kind> deserialize_kind(const Value& value) {
  auto index = json::read_tag(value, kTag, kKindExpectation, kKindNames);
  if (!index) return std::unexpected(index.error());
  return kAlternativeReaders[*index](value);
}

Result<void> kind_identities(Kind& kind, const std::function<Result<void>(ExGuid&)>& each) {
  return std::visit(overloaded{
                        [](kind::Encrypted&) { return Result<void>{}; },
                        [&each]<json::Declared K>(K& k) { return json::Record<K>::identities(k, each); },
                    },
                    kind);
}

bool kind_texts(const Kind& kind, const std::function<bool(std::string_view)>& each) {
  return std::visit(overloaded{
                        [](const kind::Encrypted&) { return true; },
                        [&each]<json::Declared K>(const K& k) { return json::Record<K>::texts(k, each); },
                    },
                    kind);
}

Value serialize_shared_bytes(const std::optional<std::shared_ptr<const std::vector<std::uint8_t>>>& bytes) {
  // A present but empty handle holds no bytes either.
  if (!bytes || !*bytes) return nullptr;
  return json::base64_encode(**bytes);
}

JsonResult<Value> serialize_layout(const Layout& layout) { return json::to_value(layout); }
json::JsonResult<Layout> deserialize_layout(const Value& value) { return json::from_value<Layout>(value); }
JsonResult<Value> serialize_format(const Format& format) { return json::to_value(format); }
json::JsonResult<Format> deserialize_format(const Value& value) { return json::from_value<Format>(value); }
JsonResult<Value> serialize_math_object(const MathObject& math) { return json::to_value(math); }
json::JsonResult<MathObject> deserialize_math_object(const Value& value) {
  return json::from_value<MathObject>(value);
}
JsonResult<Value> serialize_text_run(const TextRun& run) { return json::to_value(run); }
json::JsonResult<TextRun> deserialize_text_run(const Value& value) { return json::from_value<TextRun>(value); }
JsonResult<Value> serialize_tag(const Tag& tag) { return json::to_value(tag); }
json::JsonResult<Tag> deserialize_tag(const Value& value) { return json::from_value<Tag>(value); }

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

namespace onestore::json {

Value KindValue::write(const Kind& kind, WriteFault& fault) {
  Value out = Value::object();
  auto& members = out.get_ref<Value::object_t&>();
  members.emplace(std::string(kTag), std::string(kind_name(kind)));
  std::visit(overloaded{
                 [&members](const kind::Encrypted& k) { members.emplace("ciphertext", hex_text(k.ciphertext)); },
                 // Every other alternative by its field list; one without a list matches no lambda.
                 [&members, &fault]<json::Declared K>(const K& k) { write_fields(k, members, fault); },
             },
             kind);
  return out;
}

namespace {

// The cache form of an encrypted object's field, read back (the value tree only writes it).
struct EncryptedText {
  std::vector<std::uint8_t> ciphertext;
};

struct Hex {
  using Type = std::vector<std::uint8_t>;
  static bool parse(TextReader& in, Type& out) { return parse_hex(in, out); }
};

}  // namespace

template <>
struct Fields<EncryptedText> {
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("ciphertext", k.ciphertext, Hex{});
  }
};

namespace {

bool read_kind_name(TextReader& in, std::size_t& index) {
  if (in.peek() != '"') return in.invalid_type("variant identifier");
  const std::size_t at = in.position();
  std::string_view name;
  if (!in.string(name)) return false;
  for (std::size_t i = 0; i < kKindNames.size(); ++i) {
    if (kKindNames[i] == name) {
      index = i;
      return true;
    }
  }
  return in.fail_at(at, unknown_variant(name, kKindNames));
}

template <std::size_t I>
bool parse_kind_alternative(TextReader& in, Kind& out, std::size_t leading) {
  using T = std::variant_alternative_t<I, Kind>;
  if constexpr (std::is_same_v<T, kind::Encrypted>) {
    static const RecordShape shape =
        declared_shape<EncryptedText>(struct_variant_expectation("Kind", kKindNames[I]), Keys::Skip, true);
    EncryptedText text;
    if (!parse_record(in, &text, shape, stream_fields<EncryptedText>(), leading)) return false;
    auto held = std::make_shared<const std::vector<std::uint8_t>>(std::move(text.ciphertext));
    out.emplace<I>(kind::Encrypted{ByteView(*held), held});
    return true;
  } else {
    static const RecordShape shape =
        declared_shape<T>(struct_variant_expectation("Kind", kKindNames[I]), Keys::Skip, true);
    T& alternative = out.emplace<I>();
    return parse_record(in, &alternative, shape, stream_fields<T>(), leading);
  }
}

using KindParser = bool (*)(TextReader&, Kind&, std::size_t);

template <std::size_t... I>
constexpr std::array<KindParser, sizeof...(I)> kind_parsers(std::index_sequence<I...>) {
  return {&parse_kind_alternative<I>...};
}

constexpr auto kKindParsers = kind_parsers(std::make_index_sequence<std::variant_size_v<Kind>>());

}  // namespace

bool KindValue::parse(TextReader& in, Kind& out) {
  const int c = in.peek();
  const std::size_t start = in.position();
  std::size_t index = 0;
  // First reading: the tag, and the syntax and nesting of everything else.
  if (c == '{') {
    if (!in.enter()) return false;
    bool first = true;
    bool tagged = false;
    std::string_view key;
    for (;;) {
      const int r = in.next_key(key, first);
      if (r < 0) return false;
      if (r == 0) break;
      if (key == kTag) {
        if (tagged) return in.fail(duplicate_field(kTag));
        tagged = true;
        if (!read_kind_name(in, index)) return false;
      } else if (!in.skip_value()) {
        return false;
      }
    }
    if (!tagged) return in.fail(missing_field(kTag));
  } else if (c == '[') {
    if (!in.enter()) return false;
    bool first = true;
    int r = in.next_element(first);
    if (r < 0) return false;
    if (r == 0) return in.fail(missing_field(kTag));
    if (!read_kind_name(in, index)) return false;
    while ((r = in.next_element(first)) > 0) {
      if (!in.skip_value()) return false;
    }
    if (r < 0) return false;
  } else {
    return in.invalid_type(kKindExpectation);
  }
  // Second reading: the variant's fields, the tag passed over.
  in.rewind(start);
  const bool before = in.set_buffered(true);
  const bool read = kKindParsers[index](in, out, c == '[' ? 1 : 0);
  in.set_buffered(before);
  return read;
}

void KindValue::emit(const Kind& kind, TextWriter& out) {
  out.open('{');
  bool first = true;
  out.key(kTag, first);
  out.string(kind_name(kind));
  std::visit(overloaded{
                 [&out, &first](const kind::Encrypted& k) {
                   out.key("ciphertext", first);
                   emit_hex(k.ciphertext, out);
                 },
                 [&out, &first]<json::Declared K>(const K& k) { emit_fields(k, out, first); },
             },
             kind);
  out.close('}');
}

bool FileReference::parse(TextReader& in, FileDataReference& out) {
  detail::VariantHead head;
  if (!detail::parse_variant_head(in, kFileReferenceNames, head)) return false;
  switch (head.index) {
    case 0: {
      if (!head.object) return detail::unit_variant_error(in, head, "newtype variant");
      auto& internal = out.emplace<file_data_reference::Internal>();
      return parse_guid_bytes(in, internal.guid) && in.end_single_key_object();
    }
    case 1: {
      if (!head.object) return detail::unit_variant_error(in, head, "newtype variant");
      auto& external = out.emplace<file_data_reference::External>();
      return parse_string(in, external.name) && in.end_single_key_object();
    }
    default:
      out.emplace<file_data_reference::Invalid>();
      if (!head.object) return true;
      return detail::parse_unit_payload(in) && in.end_single_key_object();
  }
}

void FileReference::emit(const FileDataReference& reference, TextWriter& out) {
  std::visit(overloaded{
                 [&out](const file_data_reference::Internal& r) {
                   out.open('{');
                   bool first = true;
                   out.key("Internal", first);
                   emit_bytes(r.guid.bytes, out);
                   out.close('}');
                 },
                 [&out](const file_data_reference::External& r) {
                   out.open('{');
                   bool first = true;
                   out.key("External", first);
                   out.string(r.name);
                   out.close('}');
                 },
                 [&out](const file_data_reference::Invalid&) { out.string("Invalid"); },
             },
             reference);
}

}  // namespace onestore::json

namespace onestore::json {

template struct Record<Layout>;
template struct Record<MathObject>;
template struct Record<Format>;
template struct Record<TextRun>;
template struct Record<Tag>;

}  // namespace onestore::json
