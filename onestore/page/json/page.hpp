// The JSON value form of the page model: every record of page.hpp as an object keyed by its field names,
// every enumeration tagged by its variant name, written as a value tree and read back from it in its keyed
// and its positional form. Each record's fields are declared once, below, in declaration order (the order
// of the keys written, of the positional form and in which missing keys are settled); the value-tree
// facility of support/json.hpp walks the declarations to write and to read.
//
// Value forms, beside those of the document's records (document/json.hpp):
//   ExGuid          its text form; the keys of `definitions` too
//   GUID            `identity` of a page, `id` of a recording, `recordings` of a media index: 16 byte numbers
//   point, size     [x, y] or [width, height]
//   stored property [property word, [bytes...]]
//   payload         `bytes`, `display`, `preview`: Base64 (standard alphabet, "=" padding), null when absent,
//                   "" when present and empty
//   float           a number; one that is not finite cannot be written: an optional float is written as
//                   null (it reads back absent), any other float makes the write fail
//   Definition      `kind` is the document's Kind object, tagged by "type"
// Enumerations: PageObject and ParagraphContent are one-key objects naming the variant over its record;
// VerticalRule {"Margin": colour} or {"Grid": {"spacing", "color"}}; InkShape {"Line": [[x, y], [x, y]]} or
// {"Closed": {"transform": [six numbers], "anchors": [[x, y]...]}}; DateField "Date" or "Time". A variant
// without data reads from its name or from {name: null}; the payloads of Grid and Closed are read from
// objects only.
//
// Missing keys: every optional field reads as absent; these take a default (also when a positional array
// ends before them): Page `rtl` (false), `color`, `rule_lines`; Image `display`, `printout`, `tags`,
// `link`, `text`; Attachment `layout` (every member absent) and `tags`; InkStroke `raster_operation` and
// `pressure`; Ink `shape`. Every other field is required; a payload key must be there even when null.
// Unknown keys are skipped with their values, whatever they hold.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "onestore/document/json.hpp"
#include "onestore/page/page.hpp"
#include "onestore/support/json_codec.hpp"
#include "onestore/support/json_enum.hpp"
#include "onestore/support/json_record.hpp"
#include "onestore/support/json_text.hpp"
#include "onestore/support/json_value.hpp"

namespace onestore {

// The page's object, or an error of the value facility: a float that is not finite outside an optional
// field.
json::JsonResult<json::Value> page_to_value(const Page& page);
// The same object as compact text, written straight from the declarations without building the tree:
// the text the tree dumps to.
json::JsonResult<std::string> page_to_text(const Page& page);
// An array of the identities' texts, in order.
json::Value ex_guids_to_value(std::span<const ExGuid> identities);
// A page from its keyed or positional form; the first fault of the tree is the error.
json::JsonResult<Page> read_page(const json::Value& value);
json::JsonResult<std::vector<ExGuid>> read_ex_guids(const json::Value& value);

}  // namespace onestore

namespace onestore::json {

// A byte payload: Base64 text, null for none.
struct Payload {
  using Type = std::optional<SharedBytes>;
  static Value write(const Type& payload, WriteFault&);
  static JsonResult<Type> read(const Value& v);
  static bool parse(TextReader& in, Type& out);
  static void emit(const Type& payload, TextWriter& out);
};

// A point or a size: [x, y], [width, height].
using PointXY = Pair<F32, F32, ArrayOfTwo>;
// A stored property: [property word, [bytes...]].
using StoredPair = Tuple<StoredProperty, TupleOfTwo, At<&StoredProperty::id, U32>, At<&StoredProperty::value, ByteList>>;
// The two ends of a line: [[x, y], [x, y]].
using InkLine = Tuple<ink_shape::Line, ArrayOfTwo, At<&ink_shape::Line::from, PointXY>, At<&ink_shape::Line::to, PointXY>>;

template <>
struct Fields<Page> {
  static constexpr std::string_view name = "Page";
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("title", k.title, Text{});
    v.optional("identity", k.identity, Guid16{});
    v.optional("created", k.created, U64{});
    v.required("margin_origin", k.margin_origin, PointXY{});
    v.defaulted("rtl", k.rtl, Bool{});
    v.defaulted("color", k.color, Optional<U32>{});
    v.defaulted("rule_lines", k.rule_lines, Optional<Record<RuleLines>>{});
    v.required("objects", k.objects, List<Enum<PageObject>>{});
    v.required("definitions", k.definitions, ExGuidMap<Record<Definition>>{});
  }
};

template <>
struct Fields<Definition> {
  static constexpr std::string_view name = "Definition";
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("kind", k.kind, KindValue{});
    v.required("format", k.format, Record<Format>{});
  }
};

template <>
struct Fields<RuleLines> {
  static constexpr std::string_view name = "RuleLines";
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("spacing", k.spacing, F32{});
    v.required("color", k.color, U32{});
    v.required("vertical", k.vertical, Enum<VerticalRule>{});
  }
};

template <>
struct Fields<vertical_rule::Grid> {
  static constexpr std::string_view enumeration = "VerticalRule";
  static constexpr std::string_view name = "Grid";
  static constexpr bool positional = false;
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("spacing", k.spacing, F32{});
    v.required("color", k.color, U32{});
  }
};

template <>
struct Fields<Title> {
  static constexpr std::string_view name = "Title";
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("id", k.id, ExGuidText{});
    v.optional("date", k.date, ExGuidText{});
    v.required("layout", k.layout, Record<Layout>{});
    v.required("outlines", k.outlines, List<Record<Outline>>{});
  }
};

template <>
struct Fields<Outline> {
  static constexpr std::string_view name = "Outline";
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("id", k.id, ExGuidText{});
    v.required("title", k.title, Bool{});
    v.optional("min_width", k.min_width, F32{});
    v.required("layout", k.layout, Record<Layout>{});
    v.required("indents", k.indents, List<F32>{});
    v.required("paragraphs", k.paragraphs, List<Record<PageParagraph>>{});
    v.required("unsupported", k.unsupported, List<Record<Unsupported>>{});
  }
};

template <>
struct Fields<Unsupported> {
  static constexpr std::string_view name = "Unsupported";
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("id", k.id, ExGuidText{});
    v.required("jcid", k.jcid, U32{});
    v.required("layout", k.layout, Record<Layout>{});
  }
};

template <>
struct Fields<PageParagraph> {
  static constexpr std::string_view name = "PageParagraph";
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("id", k.id, ExGuidText{});
    v.optional("parent", k.parent, ExGuidText{});
    v.required("level", k.level, U32{});
    v.optional("style", k.style, ExGuidText{});
    v.required("format", k.format, Record<Format>{});
    v.required("content", k.content, Enum<ParagraphContent>{});
    v.required("lists", k.lists, List<ExGuidText>{});
    v.required("tags", k.tags, List<Record<Tag>>{});
    v.required("media", k.media, Record<MediaIndex>{});
    v.required("collapsed", k.collapsed, Bool{});
  }
};

template <>
struct Fields<MediaIndex> {
  static constexpr std::string_view name = "MediaIndex";
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("recordings", k.recordings, List<Guid16>{});
    v.optional("time_ms", k.time_ms, U32{});
  }
};

template <>
struct Fields<TextObject> {
  static constexpr std::string_view name = "TextObject";
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("id", k.id, ExGuidText{});
    v.optional("date_field", k.date_field, Enum<DateField>{});
    v.required("text", k.text, Record<Paragraph>{});
    v.required("tags", k.tags, List<Record<Tag>>{});
  }
};

template <>
struct Fields<Paragraph> {
  static constexpr std::string_view name = "Paragraph";
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("text", k.text, Text{});
    v.required("spans", k.spans, List<Record<Span>>{});
  }
};

template <>
struct Fields<Span> {
  static constexpr std::string_view name = "Span";
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("end", k.end, U64{});
    v.required("format", k.format, Record<Format>{});
  }
};

template <>
struct Fields<Table> {
  static constexpr std::string_view name = "Table";
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("id", k.id, ExGuidText{});
    v.required("columns", k.columns, List<Record<TableColumn>>{});
    v.required("rows", k.rows, List<Record<TableRow>>{});
    v.optional("borders", k.borders, Bool{});
    v.required("layout", k.layout, Record<Layout>{});
    v.required("tags", k.tags, List<Record<Tag>>{});
  }
};

template <>
struct Fields<TableColumn> {
  static constexpr std::string_view name = "TableColumn";
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("width", k.width, F32{});
    v.required("locked", k.locked, Bool{});
  }
};

template <>
struct Fields<TableRow> {
  static constexpr std::string_view name = "TableRow";
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("id", k.id, ExGuidText{});
    v.required("cells", k.cells, List<Record<TableCell>>{});
  }
};

template <>
struct Fields<TableCell> {
  static constexpr std::string_view name = "TableCell";
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("id", k.id, ExGuidText{});
    v.required("layout", k.layout, Record<Layout>{});
    v.required("indents", k.indents, List<F32>{});
    v.optional("shading", k.shading, U32{});
    v.required("paragraphs", k.paragraphs, List<Record<PageParagraph>>{});
    v.required("unsupported", k.unsupported, List<Record<Unsupported>>{});
  }
};

template <>
struct Fields<Image> {
  static constexpr std::string_view name = "Image";
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("id", k.id, ExGuidText{});
    v.required("layout", k.layout, Record<Layout>{});
    v.optional("size", k.size, PointXY{});
    v.required("bytes", k.bytes, Payload{});
    v.defaulted("display", k.display, Payload{});
    v.optional("alt", k.alt, Text{});
    v.required("background", k.background, Bool{});
    v.defaulted("printout", k.printout, Optional<Record<Printout>>{});
    v.defaulted("tags", k.tags, List<Record<Tag>>{});
    v.defaulted("link", k.link, Optional<Text>{});
    v.defaulted("text", k.text, Optional<Record<Recognized>>{});
  }
};

template <>
struct Fields<Printout> {
  static constexpr std::string_view name = "Printout";
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("page", k.page, U32{});
    v.required("stored", k.stored, List<StoredPair>{});
  }
};

template <>
struct Fields<Recognized> {
  static constexpr std::string_view name = "Recognized";
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("text", k.text, Text{});
    v.required("stored", k.stored, List<StoredPair>{});
  }
};

template <>
struct Fields<Attachment> {
  static constexpr std::string_view name = "Attachment";
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("id", k.id, ExGuidText{});
    v.required("filename", k.filename, Text{});
    v.optional("source_path", k.source_path, Text{});
    v.optional("size", k.size, PointXY{});
    v.defaulted("layout", k.layout, Record<Layout>{});
    v.required("bytes", k.bytes, Payload{});
    v.required("preview", k.preview, Payload{});
    v.optional("recording", k.recording, Record<Recording>{});
    v.defaulted("tags", k.tags, List<Record<Tag>>{});
  }
};

template <>
struct Fields<Recording> {
  static constexpr std::string_view name = "Recording";
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("id", k.id, Guid16{});
    v.required("kind", k.kind, U32{});
    v.optional("duration_ms", k.duration_ms, U32{});
  }
};

template <>
struct Fields<Ink> {
  static constexpr std::string_view name = "Ink";
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("id", k.id, ExGuidText{});
    v.required("layout", k.layout, Record<Layout>{});
    v.required("strokes", k.strokes, List<Record<InkStroke>>{});
    v.required("groups", k.groups, List<Record<Ink>>{});
    v.defaulted("shape", k.shape, Optional<Enum<InkShape>>{});
  }
};

template <>
struct Fields<InkStroke> {
  static constexpr std::string_view name = "InkStroke";
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("id", k.id, ExGuidText{});
    v.required("points", k.points, List<PointXY>{});
    v.required("width", k.width, F32{});
    v.required("height", k.height, F32{});
    v.optional("color", k.color, U32{});
    v.optional("transparency", k.transparency, U8{});
    v.optional("pen_tip", k.pen_tip, U8{});
    v.defaulted("raster_operation", k.raster_operation, Optional<U8>{});
    v.defaulted("pressure", k.pressure, List<F32>{});
  }
};

template <>
struct Fields<ink_shape::Closed> {
  static constexpr std::string_view enumeration = "InkShape";
  static constexpr std::string_view name = "Closed";
  static constexpr bool positional = false;
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("transform", k.transform, Fixed<F32, 6>{});
    v.required("anchors", k.anchors, List<PointXY>{});
  }
};

template <>
struct Variants<PageObject> {
  static constexpr std::array<std::string_view, 6> names = {"Outline", "Title", "Image", "Attachment", "Ink",
                                                            "Unsupported"};
  using Payloads = std::tuple<Record<Outline>, Record<Title>, Record<Image>, Record<Attachment>, Record<Ink>,
                              Record<Unsupported>>;
};

template <>
struct Variants<ParagraphContent> {
  static constexpr std::array<std::string_view, 6> names = {"Text", "Table", "Image", "Attachment", "Ink",
                                                            "Unsupported"};
  using Payloads = std::tuple<Record<TextObject>, Record<Table>, Record<Image>, Record<Attachment>, Record<Ink>,
                              Record<Unsupported>>;
};

template <>
struct Variants<VerticalRule> {
  static constexpr std::array<std::string_view, 2> names = {"Margin", "Grid"};
  using Payloads = std::tuple<Newtype<&vertical_rule::Margin::color, U32>, StructPayload>;
};

template <>
struct Variants<DateField> {
  static constexpr std::array<std::string_view, 2> names = {"Date", "Time"};
};

template <>
struct Variants<InkShape> {
  static constexpr std::array<std::string_view, 2> names = {"Line", "Closed"};
  using Payloads = std::tuple<InkLine, StructPayload>;
};

// The codecs of the records and enumerations declared above, instantiated once, in page/json/page.cpp.
extern template struct Record<Page>;
extern template struct Record<Definition>;
extern template struct Record<RuleLines>;
extern template struct Record<vertical_rule::Grid>;
extern template struct Record<Title>;
extern template struct Record<Outline>;
extern template struct Record<Unsupported>;
extern template struct Record<PageParagraph>;
extern template struct Record<MediaIndex>;
extern template struct Record<TextObject>;
extern template struct Record<Paragraph>;
extern template struct Record<Span>;
extern template struct Record<Table>;
extern template struct Record<TableColumn>;
extern template struct Record<TableRow>;
extern template struct Record<TableCell>;
extern template struct Record<Image>;
extern template struct Record<Printout>;
extern template struct Record<Recognized>;
extern template struct Record<Attachment>;
extern template struct Record<Recording>;
extern template struct Record<Ink>;
extern template struct Record<InkStroke>;
extern template struct Record<ink_shape::Closed>;
extern template struct Enum<PageObject>;
extern template struct Enum<ParagraphContent>;
extern template struct Enum<VerticalRule>;
extern template struct Enum<DateField>;
extern template struct Enum<InkShape>;

}  // namespace onestore::json
