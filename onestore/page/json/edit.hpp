// The JSON value form of the edit records (op/edit.hpp), in the same value forms as the page model's
// (json/page.hpp): records keyed by their field names, enumerations tagged by their variant names. Each
// record's fields are declared once, below, in declaration order.
//
// Forms of the edit records:
//   Edit            {"at", "ops"}
//   Op              {"Page": {"space", "op"}} or {"Section": SectionOp}
//   PageOp          {variant: {fields...}}; Color and RuleLines hold their value (or null) directly
//   Range           {"start", "end"}: a UTF-16 range
//   FormatValue     {variant: value}: Color and Highlight hold [b0, b1, b2] or null (the no-colour value)
//   FormatAttribute the variant's name
//   OutlineEdit     {"Position": {"x", "y"}}, {"Width": {"points", "user_set"}}, {"Collapsed": flag}
//   TableEdit       {"Rows": {...}}, {"Column": {...}}, {"DeleteRow": id}, {"DeleteColumn": index},
//                   {"Columns": [...]}, {"Borders": flag}, {"Cell": {...}}
//   SectionOp       {"Create": PageCreation}, {"Import": {...}}, {"Conflict": {...}}, {"Pages": [...]},
//                   {"Delete": [ids]}, {"Color": colour or null}, {"RestoreVersion": {...}},
//                   {"DeleteVersions": {...}}
//   PagePosition    {"Before": id or null}, or "Keep"
//   DateText        [id, text]        DefinitionEntry [id, Definition]
//   PageCreation    `date` [date text, time text] and `kept` [GUID, FILETIME]; `date`, `kept`,
//                   `title_font` and `title_color` are left out when absent and may be left off the end of
//                   the positional form
// The records and struct variants of the edit journal (Edit, Op::Page, every PageOp, TableEdit and
// OutlineEdit struct variant, SectionOp's, PageCreation, PageEdit, PageEdits, Range) refuse keys that name
// none of their fields; PageIntent and the page-model records inside operations skip them. Optional fields
// read as absent when their key is missing; every other field is required.
#pragma once

#include <array>
#include <string_view>
#include <tuple>

#include "onestore/page/json/page.hpp"
#include "onestore/page/op/edit.hpp"
#include "onestore/support/json_codec.hpp"
#include "onestore/support/json_enum.hpp"
#include "onestore/support/json_record.hpp"
#include "onestore/support/json_value.hpp"

namespace onestore {

// The edit's object, or the value facility's error for a float that is not finite outside an optional field.
json::JsonResult<json::Value> edit_to_value(const Edit& edit);
json::JsonResult<Edit> read_edit(const json::Value& value);

}  // namespace onestore

namespace onestore::json {

using DateTextPair = Pair<ExGuidText, Text, TupleOfTwo>;
using DefinitionPair = Pair<ExGuidText, Record<Definition>, TupleOfTwo>;

// The records and struct variants of the edit journal: unknown keys are faults.
struct JournalRecord {
  static constexpr Keys keys = Keys::Refuse;
};
struct PageOpVariant : JournalRecord {
  static constexpr std::string_view enumeration = "PageOp";
};
struct TableEditVariant : JournalRecord {
  static constexpr std::string_view enumeration = "TableEdit";
};
struct OutlineEditVariant : JournalRecord {
  static constexpr std::string_view enumeration = "OutlineEdit";
};
struct SectionOpVariant : JournalRecord {
  static constexpr std::string_view enumeration = "SectionOp";
};

template <>
struct Fields<Edit> : JournalRecord {
  static constexpr std::string_view name = "Edit";
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("at", k.at, U64{});
    v.required("ops", k.ops, List<Enum<Op>>{});
  }
};

template <>
struct Fields<op::Page> : JournalRecord {
  static constexpr std::string_view enumeration = "Op";
  static constexpr std::string_view name = "Page";
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("space", k.space, ExGuidText{});
    v.required("op", k.op, Enum<PageOp>{});
  }
};

template <>
struct Fields<Utf16Range> : JournalRecord {
  static constexpr std::string_view name = "Range";
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("start", k.start, U32{});
    v.required("end", k.end, U32{});
  }
};

template <>
struct Fields<page_op::Text> : PageOpVariant {
  static constexpr std::string_view name = "Text";
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("text", k.text, ExGuidText{});
    v.required("range", k.range, Record<Utf16Range>{});
    v.required("with", k.with, Text{});
  }
};

template <>
struct Fields<page_op::Format> : PageOpVariant {
  static constexpr std::string_view name = "Format";
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("text", k.text, ExGuidText{});
    v.required("range", k.range, Record<Utf16Range>{});
    v.required("set", k.set, List<Enum<FormatValue>>{});
    v.required("clear", k.clear, List<Enum<FormatAttribute>>{});
  }
};

template <>
struct Fields<page_op::Link> : PageOpVariant {
  static constexpr std::string_view name = "Link";
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("text", k.text, ExGuidText{});
    v.required("range", k.range, Record<Utf16Range>{});
    v.optional("target", k.target, Text{});
  }
};

template <>
struct Fields<page_op::Equation> : PageOpVariant {
  static constexpr std::string_view name = "Equation";
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("text", k.text, ExGuidText{});
    v.required("math", k.math, Record<Paragraph>{});
  }
};

template <>
struct Fields<page_op::Date> : PageOpVariant {
  static constexpr std::string_view name = "Date";
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("created", k.created, U64{});
    v.required("fields", k.fields, List<DateTextPair>{});
  }
};

template <>
struct Fields<page_op::Insert> : PageOpVariant {
  static constexpr std::string_view name = "Insert";
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("container", k.container, ExGuidText{});
    v.optional("before", k.before, ExGuidText{});
    v.required("paragraphs", k.paragraphs, List<Record<PageParagraph>>{});
  }
};

template <>
struct Fields<page_op::Split> : PageOpVariant {
  static constexpr std::string_view name = "Split";
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("text", k.text, ExGuidText{});
    v.required("at", k.at, U32{});
    v.required("paragraph", k.paragraph, ExGuidText{});
    v.required("right", k.right, ExGuidText{});
    v.required("lists", k.lists, List<ExGuidText>{});
  }
};

template <>
struct Fields<page_op::Join> : PageOpVariant {
  static constexpr std::string_view name = "Join";
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("left", k.left, ExGuidText{});
    v.required("right", k.right, ExGuidText{});
  }
};

template <>
struct Fields<page_op::Move> : PageOpVariant {
  static constexpr std::string_view name = "Move";
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("object", k.object, ExGuidText{});
    v.optional("parent", k.parent, ExGuidText{});
    v.optional("before", k.before, ExGuidText{});
  }
};

template <>
struct Fields<page_op::Delete> : PageOpVariant {
  static constexpr std::string_view name = "Delete";
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("object", k.object, ExGuidText{});
  }
};

template <>
struct Fields<page_op::Level> : PageOpVariant {
  static constexpr std::string_view name = "Level";
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("paragraph", k.paragraph, ExGuidText{});
    v.required("level", k.level, U32{});
  }
};

template <>
struct Fields<page_op::Outline> : PageOpVariant {
  static constexpr std::string_view name = "Outline";
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("object", k.object, ExGuidText{});
    v.required("edit", k.edit, Enum<OutlineEdit>{});
  }
};

template <>
struct Fields<page_op::Paragraph> : PageOpVariant {
  static constexpr std::string_view name = "Paragraph";
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("paragraph", k.paragraph, ExGuidText{});
    v.optional("alignment", k.alignment, U8{});
    v.optional("rtl", k.rtl, Bool{});
    v.optional("space_before", k.space_before, F32{});
    v.optional("space_after", k.space_after, F32{});
    v.optional("line_spacing", k.line_spacing, F32{});
    v.optional("language", k.language, U32{});
  }
};

template <>
struct Fields<page_op::Style> : PageOpVariant {
  static constexpr std::string_view name = "Style";
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("paragraph", k.paragraph, ExGuidText{});
    v.required("style", k.style, ExGuidText{});
    v.required("definition", k.definition, Record<Definition>{});
  }
};

template <>
struct Fields<page_op::Unstyle> : PageOpVariant {
  static constexpr std::string_view name = "Unstyle";
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("paragraph", k.paragraph, ExGuidText{});
  }
};

template <>
struct Fields<page_op::Restyle> : PageOpVariant {
  static constexpr std::string_view name = "Restyle";
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("style", k.style, ExGuidText{});
    v.required("into", k.into, ExGuidText{});
    v.required("definition", k.definition, Record<Definition>{});
  }
};

template <>
struct Fields<page_op::Media> : PageOpVariant {
  static constexpr std::string_view name = "Media";
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("paragraph", k.paragraph, ExGuidText{});
    v.required("media", k.media, Record<MediaIndex>{});
  }
};

template <>
struct Fields<page_op::List> : PageOpVariant {
  static constexpr std::string_view name = "List";
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("paragraph", k.paragraph, ExGuidText{});
    v.required("lists", k.lists, List<DefinitionPair>{});
  }
};

template <>
struct Fields<page_op::Tags> : PageOpVariant {
  static constexpr std::string_view name = "Tags";
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("target", k.target, ExGuidText{});
    v.required("tags", k.tags, List<Record<Tag>>{});
    v.required("definitions", k.definitions, List<DefinitionPair>{});
  }
};

template <>
struct Fields<page_op::Add> : PageOpVariant {
  static constexpr std::string_view name = "Add";
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("object", k.object, Enum<PageObject>{});
    v.optional("before", k.before, ExGuidText{});
  }
};

template <>
struct Fields<page_op::Picture> : PageOpVariant {
  static constexpr std::string_view name = "Picture";
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("picture", k.picture, ExGuidText{});
    v.required("layout", k.layout, Record<Layout>{});
    v.optional("alt", k.alt, Text{});
  }
};

template <>
struct Fields<page_op::Attachment> : PageOpVariant {
  static constexpr std::string_view name = "Attachment";
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("attachment", k.attachment, ExGuidText{});
    v.required("filename", k.filename, Text{});
    v.optional("source_path", k.source_path, Text{});
    v.optional("size", k.size, PointXY{});
  }
};

template <>
struct Fields<page_op::Strokes> : PageOpVariant {
  static constexpr std::string_view name = "Strokes";
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("ink", k.ink, ExGuidText{});
    v.required("add", k.add, List<Record<InkStroke>>{});
    v.required("remove", k.remove, List<ExGuidText>{});
  }
};

template <>
struct Fields<page_op::Table> : PageOpVariant {
  static constexpr std::string_view name = "Table";
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("table", k.table, ExGuidText{});
    v.required("edit", k.edit, Enum<TableEdit>{});
  }
};

template <>
struct Fields<outline_edit::Position> : OutlineEditVariant {
  static constexpr std::string_view name = "Position";
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("x", k.x, F32{});
    v.required("y", k.y, F32{});
  }
};

template <>
struct Fields<outline_edit::Width> : OutlineEditVariant {
  static constexpr std::string_view name = "Width";
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("points", k.points, F32{});
    v.required("user_set", k.user_set, Bool{});
  }
};

template <>
struct Fields<table_edit::Rows> : TableEditVariant {
  static constexpr std::string_view name = "Rows";
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.optional("before", k.before, ExGuidText{});
    v.required("rows", k.rows, List<Record<TableRow>>{});
  }
};

template <>
struct Fields<table_edit::Column> : TableEditVariant {
  static constexpr std::string_view name = "Column";
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("at", k.at, U32{});
    v.required("width", k.width, F32{});
    v.required("cells", k.cells, List<Record<TableCell>>{});
  }
};

template <>
struct Fields<table_edit::Cell> : TableEditVariant {
  static constexpr std::string_view name = "Cell";
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("cell", k.cell, ExGuidText{});
    v.optional("shading", k.shading, U32{});
    v.required("indents", k.indents, List<F32>{});
  }
};

template <>
struct Fields<PageCreation> : JournalRecord {
  static constexpr std::string_view name = "PageCreation";
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("guid", k.guid, Guid16{});
    v.required("series_guid", k.series_guid, Guid16{});
    v.optional("before", k.before, ExGuidText{});
    v.optional("title", k.title, Text{});
    v.required("author", k.author, Text{});
    v.required("created", k.created, U32{});
    v.omitted("date", k.date, (Pair<Text, Text, ArrayOfTwo>{}));
    v.omitted("kept", k.kept, (Pair<Guid16, U64, TupleOfTwo>{}));
    v.omitted("title_font", k.title_font, Text{});
    v.omitted("title_color", k.title_color, U32{});
  }
};

template <>
struct Fields<PageEdit> : JournalRecord {
  static constexpr std::string_view name = "PageEdit";
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("guid", k.guid, Guid16{});
    v.required("space", k.space, ExGuidText{});
    v.required("level", k.level, U32{});
    v.required("position", k.position, Enum<PagePosition>{});
  }
};

template <>
struct Fields<PageEdits> : JournalRecord {
  static constexpr std::string_view name = "PageEdits";
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("edits", k.edits, List<Record<PageEdit>>{});
    v.required("observed", k.observed, List<ExGuidText>{});
  }
};

template <>
struct Fields<PageIntent> {
  static constexpr std::string_view name = "PageIntent";
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("before", k.before, Record<Page>{});
    v.required("after", k.after, Record<Page>{});
    v.required("author", k.author, Text{});
  }
};

template <>
struct Fields<section_op::Import> : SectionOpVariant {
  static constexpr std::string_view name = "Import";
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("creation", k.creation, Record<PageCreation>{});
    v.required("page", k.page, Record<Page>{});
  }
};

template <>
struct Fields<section_op::Conflict> : SectionOpVariant {
  static constexpr std::string_view name = "Conflict";
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("of", k.of, ExGuidText{});
    v.required("creation", k.creation, Record<PageCreation>{});
    v.required("page", k.page, Record<Page>{});
    v.required("objects", k.objects, List<ExGuidText>{});
  }
};

template <>
struct Fields<section_op::RestoreVersion> : SectionOpVariant {
  static constexpr std::string_view name = "RestoreVersion";
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("page", k.page, ExGuidText{});
    v.required("version", k.version, ExGuidText{});
    v.required("guid", k.guid, Guid16{});
  }
};

template <>
struct Fields<section_op::DeleteVersions> : SectionOpVariant {
  static constexpr std::string_view name = "DeleteVersions";
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("page", k.page, ExGuidText{});
    v.required("versions", k.versions, List<ExGuidText>{});
  }
};

template <>
struct Variants<Op> {
  static constexpr std::array<std::string_view, 2> names = {"Page", "Section"};
  using Payloads = std::tuple<StructPayload, Newtype<&op::Section::op, Enum<SectionOp>>>;
};

template <>
struct Variants<PageOp> {
  static constexpr std::array<std::string_view, 26> names = {
      "Text",  "Format",  "Link",      "Equation", "Date",    "Color",   "RuleLines", "Insert",  "Split",
      "Join",  "Move",    "Delete",    "Level",    "Outline", "Paragraph", "Style",   "Unstyle", "Restyle",
      "Media", "List",    "Tags",      "Add",      "Picture", "Attachment", "Strokes", "Table"};
  using Payloads =
      std::tuple<StructPayload, StructPayload, StructPayload, StructPayload, StructPayload,
                 Newtype<&page_op::Color::value, Optional<U32>>,
                 Newtype<&page_op::RuleLines::value, Optional<Record<RuleLines>>>, StructPayload, StructPayload,
                 StructPayload, StructPayload, StructPayload, StructPayload, StructPayload, StructPayload,
                 StructPayload, StructPayload, StructPayload, StructPayload, StructPayload, StructPayload,
                 StructPayload, StructPayload, StructPayload, StructPayload, StructPayload>;
};

template <>
struct Variants<FormatValue> {
  static constexpr std::array<std::string_view, 15> names = {
      "Bold", "Italic",    "Underline", "Strike", "Superscript",    "Subscript", "Font", "FontSize",
      "Color", "Highlight", "Language", "Hidden", "Hyperlink", "HyperlinkLabel", "Math"};
  using Payloads = std::tuple<
      Newtype<&format_value::Bold::value, Bool>, Newtype<&format_value::Italic::value, Bool>,
      Newtype<&format_value::Underline::value, Bool>, Newtype<&format_value::Strike::value, Bool>,
      Newtype<&format_value::Superscript::value, Bool>, Newtype<&format_value::Subscript::value, Bool>,
      Newtype<&format_value::Font::value, Text>, Newtype<&format_value::FontSize::value, F32>,
      Newtype<&format_value::Color::value, Optional<Fixed<U8, 3>>>,
      Newtype<&format_value::Highlight::value, Optional<Fixed<U8, 3>>>,
      Newtype<&format_value::Language::value, U32>, Newtype<&format_value::Hidden::value, Bool>,
      Newtype<&format_value::Hyperlink::value, Bool>, Newtype<&format_value::HyperlinkLabel::value, Bool>,
      Newtype<&format_value::Math::value, Bool>>;
};

template <>
struct Variants<FormatAttribute> {
  static constexpr std::array<std::string_view, 14> names = {
      "Bold", "Italic", "Underline", "Strike", "Superscript", "Subscript", "Hidden",
      "Hyperlink", "HyperlinkLabel", "Math", "Font", "FontSize", "Color", "Highlight"};
};

template <>
struct Variants<OutlineEdit> {
  static constexpr std::array<std::string_view, 3> names = {"Position", "Width", "Collapsed"};
  using Payloads = std::tuple<StructPayload, StructPayload, Newtype<&outline_edit::Collapsed::value, Bool>>;
};

template <>
struct Variants<TableEdit> {
  static constexpr std::array<std::string_view, 7> names = {"Rows",    "Column",  "DeleteRow", "DeleteColumn",
                                                            "Columns", "Borders", "Cell"};
  using Payloads = std::tuple<StructPayload, StructPayload, Newtype<&table_edit::DeleteRow::row, ExGuidText>,
                              Newtype<&table_edit::DeleteColumn::index, U32>,
                              Newtype<&table_edit::Columns::columns, List<Record<TableColumn>>>,
                              Newtype<&table_edit::Borders::value, Bool>, StructPayload>;
};

template <>
struct Variants<SectionOp> {
  static constexpr std::array<std::string_view, 8> names = {"Create", "Import", "Conflict",       "Pages",
                                                            "Delete", "Color",  "RestoreVersion", "DeleteVersions"};
  using Payloads = std::tuple<Newtype<&section_op::Create::creation, Record<PageCreation>>, StructPayload,
                              StructPayload, Newtype<&section_op::Pages::edits, List<Record<PageEdit>>>,
                              Newtype<&section_op::Delete::pages, List<ExGuidText>>,
                              Newtype<&section_op::Color::value, Optional<U32>>, StructPayload, StructPayload>;
};

template <>
struct Variants<PagePosition> {
  static constexpr std::array<std::string_view, 2> names = {"Before", "Keep"};
  // The cache's text form lists them the other way round.
  static constexpr std::array<std::string_view, 2> text_listing = {"Keep", "Before"};
  using Payloads = std::tuple<Newtype<&page_position::Before::page, Optional<ExGuidText>>, Unit>;
};

// The codecs of the records and enumerations declared above, instantiated once, in page/json/edit.cpp.
extern template struct Record<Edit>;
extern template struct Record<op::Page>;
extern template struct Record<Utf16Range>;
extern template struct Record<page_op::Text>;
extern template struct Record<page_op::Format>;
extern template struct Record<page_op::Link>;
extern template struct Record<page_op::Equation>;
extern template struct Record<page_op::Date>;
extern template struct Record<page_op::Insert>;
extern template struct Record<page_op::Split>;
extern template struct Record<page_op::Join>;
extern template struct Record<page_op::Move>;
extern template struct Record<page_op::Delete>;
extern template struct Record<page_op::Level>;
extern template struct Record<page_op::Outline>;
extern template struct Record<page_op::Paragraph>;
extern template struct Record<page_op::Style>;
extern template struct Record<page_op::Unstyle>;
extern template struct Record<page_op::Restyle>;
extern template struct Record<page_op::Media>;
extern template struct Record<page_op::List>;
extern template struct Record<page_op::Tags>;
extern template struct Record<page_op::Add>;
extern template struct Record<page_op::Picture>;
extern template struct Record<page_op::Attachment>;
extern template struct Record<page_op::Strokes>;
extern template struct Record<page_op::Table>;
extern template struct Record<outline_edit::Position>;
extern template struct Record<outline_edit::Width>;
extern template struct Record<table_edit::Rows>;
extern template struct Record<table_edit::Column>;
extern template struct Record<table_edit::Cell>;
extern template struct Record<PageCreation>;
extern template struct Record<PageEdit>;
extern template struct Record<PageEdits>;
extern template struct Record<PageIntent>;
extern template struct Record<section_op::Import>;
extern template struct Record<section_op::Conflict>;
extern template struct Record<section_op::RestoreVersion>;
extern template struct Record<section_op::DeleteVersions>;
extern template struct Enum<Op>;
extern template struct Enum<PageOp>;
extern template struct Enum<FormatValue>;
extern template struct Enum<FormatAttribute>;
extern template struct Enum<OutlineEdit>;
extern template struct Enum<TableEdit>;
extern template struct Enum<SectionOp>;
extern template struct Enum<PagePosition>;

}  // namespace onestore::json
