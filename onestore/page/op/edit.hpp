// The edit records: the one vocabulary in which every change of a page or a section is expressed, queued,
// stored and replayed. The canvas produces page operations, the application wraps them into an `Edit`
// stamped with its time, the notebook cache keeps them, and both the store-side appliers and the page-model
// resolver (resolve.hpp) apply them.
//
// Records are plain owned values; copying one copies its texts, lists and page objects (picture and file
// bytes stay shared). Field and variant orders are binding (JSON keys, positional form, variant tables).
// Positions are UTF-16 offsets; lengths points; times FILETIME unless a field says Time32.
// Producers keep: identities an operation introduces are fresh (new_ex_guid); a range's start is not after
// its end; a Media operation names recordings exactly when it gives a time.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "onestore/document/placement.hpp"
#include "onestore/page/page.hpp"
#include "onestore/support/identity.hpp"

namespace onestore {

using Rgb = std::array<std::uint8_t, 3>;  // b0 + 256·b1 + 65536·b2

namespace format_value {
struct Bold { bool value = false; friend bool operator==(const Bold&, const Bold&) = default; };
struct Italic { bool value = false; friend bool operator==(const Italic&, const Italic&) = default; };
struct Underline { bool value = false; friend bool operator==(const Underline&, const Underline&) = default; };
struct Strike { bool value = false; friend bool operator==(const Strike&, const Strike&) = default; };
struct Superscript { bool value = false; friend bool operator==(const Superscript&, const Superscript&) = default; };
struct Subscript { bool value = false; friend bool operator==(const Subscript&, const Subscript&) = default; };
struct Font { std::string value; friend bool operator==(const Font&, const Font&) = default; };
struct FontSize { float value = 0; friend bool operator==(const FontSize&, const FontSize&) = default; };
// Absent: the explicit no-colour value 0xFF000000.
struct Color { std::optional<Rgb> value; friend bool operator==(const Color&, const Color&) = default; };
struct Highlight { std::optional<Rgb> value; friend bool operator==(const Highlight&, const Highlight&) = default; };
struct Language { std::uint32_t value = 0; friend bool operator==(const Language&, const Language&) = default; };
struct Hidden { bool value = false; friend bool operator==(const Hidden&, const Hidden&) = default; };
struct Hyperlink { bool value = false; friend bool operator==(const Hyperlink&, const Hyperlink&) = default; };
struct HyperlinkLabel {
  bool value = false;
  friend bool operator==(const HyperlinkLabel&, const HyperlinkLabel&) = default;
};
struct Math { bool value = false; friend bool operator==(const Math&, const Math&) = default; };
}  // namespace format_value

using FormatValue = std::variant<format_value::Bold, format_value::Italic, format_value::Underline,
                                 format_value::Strike, format_value::Superscript, format_value::Subscript,
                                 format_value::Font, format_value::FontSize, format_value::Color,
                                 format_value::Highlight, format_value::Language, format_value::Hidden,
                                 format_value::Hyperlink, format_value::HyperlinkLabel, format_value::Math>;

// Attributes that can be cleared (a language cannot); its own order, unlike FormatValue's.
enum class FormatAttribute : std::uint8_t {
  Bold, Italic, Underline, Strike, Superscript, Subscript, Hidden, Hyperlink, HyperlinkLabel, Math, Font,
  FontSize, Color, Highlight,
};

// A title date or time text object and its new text.
using DateText = std::pair<ExGuid, std::string>;
// A definition key and its definition.
using DefinitionEntry = std::pair<ExGuid, Definition>;

namespace outline_edit {
struct Position {
  float x = 0, y = 0;
  friend bool operator==(const Position&, const Position&) = default;
};
struct Width {
  float points = 0;
  bool user_set = false;
  friend bool operator==(const Width&, const Width&) = default;
};
struct Collapsed {
  bool value = false;
  friend bool operator==(const Collapsed&, const Collapsed&) = default;
};
}  // namespace outline_edit
using OutlineEdit = std::variant<outline_edit::Position, outline_edit::Width, outline_edit::Collapsed>;

namespace table_edit {
struct Rows {
  std::optional<ExGuid> before;
  std::vector<TableRow> rows;
  friend bool operator==(const Rows&, const Rows&) = default;
};
struct Column {
  std::uint32_t at = 0;
  float width = 0;
  std::vector<TableCell> cells;
  friend bool operator==(const Column&, const Column&) = default;
};
struct DeleteRow {
  ExGuid row;
  friend bool operator==(const DeleteRow&, const DeleteRow&) = default;
};
struct DeleteColumn {
  std::uint32_t index = 0;
  friend bool operator==(const DeleteColumn&, const DeleteColumn&) = default;
};
struct Columns {
  std::vector<TableColumn> columns;
  friend bool operator==(const Columns&, const Columns&) = default;
};
struct Borders {
  bool value = false;
  friend bool operator==(const Borders&, const Borders&) = default;
};
struct Cell {
  ExGuid cell;
  std::optional<std::uint32_t> shading;
  std::vector<float> indents;
  friend bool operator==(const Cell&, const Cell&) = default;
};
}  // namespace table_edit
using TableEdit = std::variant<table_edit::Rows, table_edit::Column, table_edit::DeleteRow,
                               table_edit::DeleteColumn, table_edit::Columns, table_edit::Borders, table_edit::Cell>;

namespace page_op {
struct Text {
  ExGuid text;
  Utf16Range range;
  std::string with;
  friend bool operator==(const Text&, const Text&) = default;
};
struct Format {
  ExGuid text;
  Utf16Range range;
  std::vector<FormatValue> set;
  std::vector<FormatAttribute> clear;
  friend bool operator==(const Format&, const Format&) = default;
};
struct Link {
  ExGuid text;
  Utf16Range range;
  std::optional<std::string> target;
  friend bool operator==(const Link&, const Link&) = default;
};
struct Equation {
  ExGuid text;
  Paragraph math;
  friend bool operator==(const Equation&, const Equation&) = default;
};
struct Date {
  std::uint64_t created = 0;
  std::vector<DateText> fields;
  friend bool operator==(const Date&, const Date&) = default;
};
struct Color {
  std::optional<std::uint32_t> value;
  friend bool operator==(const Color&, const Color&) = default;
};
struct RuleLines {
  std::optional<onestore::RuleLines> value;
  friend bool operator==(const RuleLines&, const RuleLines&) = default;
};
struct Insert {
  ExGuid container;
  std::optional<ExGuid> before;
  std::vector<PageParagraph> paragraphs;
  friend bool operator==(const Insert&, const Insert&) = default;
};
struct Split {
  ExGuid text;
  std::uint32_t at = 0;
  ExGuid paragraph;
  ExGuid right;
  std::vector<ExGuid> lists;
  friend bool operator==(const Split&, const Split&) = default;
};
struct Join {
  ExGuid left;
  ExGuid right;
  friend bool operator==(const Join&, const Join&) = default;
};
struct Move {
  ExGuid object;
  std::optional<ExGuid> parent;
  std::optional<ExGuid> before;
  friend bool operator==(const Move&, const Move&) = default;
};
struct Delete {
  ExGuid object;
  friend bool operator==(const Delete&, const Delete&) = default;
};
struct Level {
  ExGuid paragraph;
  std::uint32_t level = 0;
  friend bool operator==(const Level&, const Level&) = default;
};
struct Outline {
  ExGuid object;
  OutlineEdit edit;
  friend bool operator==(const Outline&, const Outline&) = default;
};
struct Paragraph {
  ExGuid paragraph;
  std::optional<std::uint8_t> alignment;
  std::optional<bool> rtl;
  std::optional<float> space_before;
  std::optional<float> space_after;
  std::optional<float> line_spacing;
  std::optional<std::uint32_t> language;
  friend bool operator==(const Paragraph&, const Paragraph&) = default;
};
struct Style {
  ExGuid paragraph;
  ExGuid style;
  Definition definition;
  friend bool operator==(const Style&, const Style&) = default;
};
struct Unstyle {
  ExGuid paragraph;
  friend bool operator==(const Unstyle&, const Unstyle&) = default;
};
struct Restyle {
  ExGuid style;
  ExGuid into;
  Definition definition;
  friend bool operator==(const Restyle&, const Restyle&) = default;
};
struct Media {
  ExGuid paragraph;
  MediaIndex media;
  friend bool operator==(const Media&, const Media&) = default;
};
struct List {
  ExGuid paragraph;
  std::vector<DefinitionEntry> lists;
  friend bool operator==(const List&, const List&) = default;
};
struct Tags {
  ExGuid target;
  std::vector<Tag> tags;
  std::vector<DefinitionEntry> definitions;
  friend bool operator==(const Tags&, const Tags&) = default;
};
struct Add {
  PageObject object;
  std::optional<ExGuid> before;
  friend bool operator==(const Add&, const Add&) = default;
};
struct Picture {
  ExGuid picture;
  onestore::Layout layout;
  std::optional<std::string> alt;
  friend bool operator==(const Picture&, const Picture&) = default;
};
struct Attachment {
  ExGuid attachment;
  std::string filename;
  std::optional<std::string> source_path;
  std::optional<Point> size;
  friend bool operator==(const Attachment&, const Attachment&) = default;
};
struct Strokes {
  ExGuid ink;
  std::vector<InkStroke> add;
  std::vector<ExGuid> remove;
  friend bool operator==(const Strokes&, const Strokes&) = default;
};
struct Table {
  ExGuid table;
  TableEdit edit;
  friend bool operator==(const Table&, const Table&) = default;
};
}  // namespace page_op

// The 26 page operations, in their binding order.
using PageOp = std::variant<page_op::Text, page_op::Format, page_op::Link, page_op::Equation, page_op::Date,
                            page_op::Color, page_op::RuleLines, page_op::Insert, page_op::Split, page_op::Join,
                            page_op::Move, page_op::Delete, page_op::Level, page_op::Outline,
                            page_op::Paragraph, page_op::Style, page_op::Unstyle, page_op::Restyle,
                            page_op::Media, page_op::List, page_op::Tags, page_op::Add, page_op::Picture,
                            page_op::Attachment, page_op::Strokes, page_op::Table>;

// The page records of section operations (PageCreation, PageEdit) are the document layer's
// (document/placement.hpp), below the section layer that builds and places them.
struct PageEdits {
  std::vector<PageEdit> edits;
  std::vector<ExGuid> observed;
  friend bool operator==(const PageEdits&, const PageEdits&) = default;
};

namespace section_op {
struct Create {
  PageCreation creation;
  friend bool operator==(const Create&, const Create&) = default;
};
struct Import {
  PageCreation creation;
  onestore::Page page;
  friend bool operator==(const Import&, const Import&) = default;
};
struct Conflict {
  ExGuid of;
  PageCreation creation;
  onestore::Page page;
  std::vector<ExGuid> objects;
  friend bool operator==(const Conflict&, const Conflict&) = default;
};
struct Pages {
  std::vector<PageEdit> edits;
  friend bool operator==(const Pages&, const Pages&) = default;
};
struct Delete {
  std::vector<ExGuid> pages;
  friend bool operator==(const Delete&, const Delete&) = default;
};
struct Color {
  std::optional<std::uint32_t> value;
  friend bool operator==(const Color&, const Color&) = default;
};
struct RestoreVersion {
  ExGuid page;
  ExGuid version;
  Guid guid;
  friend bool operator==(const RestoreVersion&, const RestoreVersion&) = default;
};
struct DeleteVersions {
  ExGuid page;
  std::vector<ExGuid> versions;
  friend bool operator==(const DeleteVersions&, const DeleteVersions&) = default;
};
}  // namespace section_op

using SectionOp = std::variant<section_op::Create, section_op::Import, section_op::Conflict, section_op::Pages,
                               section_op::Delete, section_op::Color, section_op::RestoreVersion,
                               section_op::DeleteVersions>;

namespace op {
struct Page {
  ExGuid space;
  PageOp op;
  friend bool operator==(const Page&, const Page&) = default;
};
struct Section {
  SectionOp op;
  friend bool operator==(const Section&, const Section&) = default;
};
}  // namespace op
using Op = std::variant<op::Page, op::Section>;

// One queued change of a section.
struct Edit {
  std::uint64_t at = 0;  // FILETIME; the edit time of the revision it is applied in
  std::vector<Op> ops;
  friend bool operator==(const Edit&, const Edit&) = default;
};

// A page edit as two whole page models, from which the stored changes are lowered.
struct PageIntent {
  onestore::Page before;
  onestore::Page after;
  std::string author;
  friend bool operator==(const PageIntent&, const PageIntent&) = default;
};

}  // namespace onestore
