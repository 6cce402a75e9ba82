// The page model: the editable picture of one page as plain owned records, built from the stored objects
// of a decoded page (build.hpp), changed in place by page operations (op/resolve.hpp).
//
// A `Page` owns its objects, an outline its paragraphs, a table its rows and cells; nothing points back into
// the store. Objects are named by the `ExGuid` of the stored object they were built from. Texts are UTF-8
// `Paragraph`s addressed from outside by UTF-16 offsets (text/text.hpp). Picture and file bytes are shared
// immutable buffers: a copy of a record shares them. Lengths are points. Field and variant orders are
// binding: they are the orders of the JSON keys, of the positional form and of the variant tables.
//
// A built model keeps these invariants, and edits keep them:
//   1. no ExGuid occurs twice among the page's objects, outlines, paragraphs, contents, tables, rows, cells;
//   2. a paragraph's `parent` names an earlier paragraph of the same outline or cell;
//   3. a table has at least one row and one column, and every row one cell per column;
//   4. every list, style and tag-definition identity on the page is a key of `definitions`;
//   5. a title's `date` is the id of one of its outlines.
// `Format`, `Tag`, `Layout`, `MathObject` and `TextRun` are the typed document's records, held unchanged,
// except that a built model's tags keep no `extra_set`: where a tag's property set lies is the store's.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "onestore/document/definition.hpp"
#include "onestore/document/kinds.hpp"
#include "onestore/page/text/text.hpp"
#include "onestore/support/error.hpp"
#include "onestore/support/identity.hpp"

namespace onestore {

// An immutable, reference-counted byte buffer; copies share the bytes, equality compares them.
class SharedBytes {
 public:
  SharedBytes() : bytes_(std::make_shared<const std::vector<std::uint8_t>>()) {}
  explicit SharedBytes(std::vector<std::uint8_t> bytes)
      : bytes_(std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes))) {}
  explicit SharedBytes(ByteView bytes) : SharedBytes(std::vector<std::uint8_t>(bytes.begin(), bytes.end())) {}

  ByteView view() const { return *bytes_; }
  std::size_t size() const { return bytes_->size(); }
  bool shares(const SharedBytes& other) const { return bytes_ == other.bytes_; }
  friend bool operator==(const SharedBytes& a, const SharedBytes& b) {
    return a.bytes_ == b.bytes_ || *a.bytes_ == *b.bytes_;
  }

 private:
  std::shared_ptr<const std::vector<std::uint8_t>> bytes_;
};

using Point = std::pair<float, float>;  // x, y

// A stored property kept for writing back: its whole 32-bit word and its value bytes as stored.
struct StoredProperty {
  std::uint32_t id = 0;
  std::vector<std::uint8_t> value;
  friend bool operator==(const StoredProperty&, const StoredProperty&) = default;
};

struct Unsupported {
  ExGuid id;
  std::uint32_t jcid = 0;
  Layout layout;
  friend bool operator==(const Unsupported&, const Unsupported&) = default;
};

enum class DateField : std::uint8_t { Date, Time };

struct TextObject {
  ExGuid id;
  std::optional<DateField> date_field;
  Paragraph text;
  std::vector<Tag> tags;
  friend bool operator==(const TextObject&, const TextObject&) = default;
};

struct Printout {
  std::uint32_t page = 0;
  std::vector<StoredProperty> stored;
  friend bool operator==(const Printout&, const Printout&) = default;
};

struct Recognized {
  std::string text;
  std::vector<StoredProperty> stored;
  friend bool operator==(const Recognized&, const Recognized&) = default;
};

struct Image {
  ExGuid id;
  Layout layout;
  std::optional<Point> size;  // width, height
  std::optional<SharedBytes> bytes;
  std::optional<SharedBytes> display;
  std::optional<std::string> alt;
  bool background = false;
  std::optional<Printout> printout;
  std::vector<Tag> tags;
  std::optional<std::string> link;
  std::optional<Recognized> text;
  friend bool operator==(const Image&, const Image&) = default;
};

struct Recording {
  Guid id;
  std::uint32_t kind = 0;  // 1 audio, 2 video
  std::optional<std::uint32_t> duration_ms;
  friend bool operator==(const Recording&, const Recording&) = default;
};

struct Attachment {
  ExGuid id;
  std::string filename;
  std::optional<std::string> source_path;
  std::optional<Point> size;  // icon width, height
  Layout layout;
  std::optional<SharedBytes> bytes;
  std::optional<SharedBytes> preview;
  std::optional<Recording> recording;
  std::vector<Tag> tags;
  friend bool operator==(const Attachment&, const Attachment&) = default;
};

struct MediaIndex {
  std::vector<Guid> recordings;
  std::optional<std::uint32_t> time_ms;
  friend bool operator==(const MediaIndex&, const MediaIndex&) = default;
};

// Ink in points (ink/ink.hpp decodes it).
struct InkStroke {
  ExGuid id;
  std::vector<Point> points;
  float width = 0;
  float height = 0;
  std::optional<std::uint32_t> color;
  std::optional<std::uint8_t> transparency;
  std::optional<std::uint8_t> pen_tip;
  std::optional<std::uint8_t> raster_operation;
  std::vector<float> pressure;  // one per point, or none
  friend bool operator==(const InkStroke&, const InkStroke&) = default;
};

namespace ink_shape {
struct Line {
  Point from;
  Point to;
  friend bool operator==(const Line&, const Line&) = default;
};
struct Closed {
  std::array<float, 6> transform{};  // points
  std::vector<Point> anchors;         // the shape's own units
  friend bool operator==(const Closed&, const Closed&) = default;
};
}  // namespace ink_shape
using InkShape = std::variant<ink_shape::Line, ink_shape::Closed>;

struct Ink {
  ExGuid id;
  Layout layout;
  std::vector<InkStroke> strokes;
  std::vector<Ink> groups;  // nested drawings
  std::optional<InkShape> shape;
  friend bool operator==(const Ink&, const Ink&) = default;
};

struct PageParagraph;

struct TableColumn {
  float width = 0;
  bool locked = false;
  friend bool operator==(const TableColumn&, const TableColumn&) = default;
};

struct TableCell {
  ExGuid id;
  Layout layout;
  std::vector<float> indents;
  std::optional<std::uint32_t> shading;
  std::vector<PageParagraph> paragraphs;
  std::vector<Unsupported> unsupported;
  friend bool operator==(const TableCell&, const TableCell&);
};

struct TableRow {
  ExGuid id;
  std::vector<TableCell> cells;
  friend bool operator==(const TableRow&, const TableRow&) = default;
};

struct Table {
  ExGuid id;
  std::vector<TableColumn> columns;
  std::vector<TableRow> rows;
  std::optional<bool> borders;
  Layout layout;
  std::vector<Tag> tags;
  friend bool operator==(const Table&, const Table&) = default;
};

// The single content object of a paragraph; the alternatives in their binding order.
using ParagraphContent = std::variant<TextObject, Table, Image, Attachment, Ink, Unsupported>;

struct PageParagraph {
  ExGuid id;
  std::optional<ExGuid> parent;
  std::uint32_t level = 0;
  std::optional<ExGuid> style;
  Format format;
  ParagraphContent content;
  std::vector<ExGuid> lists;
  std::vector<Tag> tags;
  MediaIndex media;
  bool collapsed = false;
  friend bool operator==(const PageParagraph&, const PageParagraph&) = default;
};

inline bool operator==(const TableCell& a, const TableCell& b) {
  return a.id == b.id && a.layout == b.layout && a.indents == b.indents && a.shading == b.shading &&
         a.paragraphs == b.paragraphs && a.unsupported == b.unsupported;
}

struct Outline {
  ExGuid id;
  bool title = false;
  std::optional<float> min_width;
  Layout layout;
  std::vector<float> indents;
  std::vector<PageParagraph> paragraphs;  // nested ones included, in document order
  std::vector<Unsupported> unsupported;
  friend bool operator==(const Outline&, const Outline&) = default;
};

struct Title {
  ExGuid id;
  std::optional<ExGuid> date;  // the outline holding the page date and time
  Layout layout;
  std::vector<Outline> outlines;
  friend bool operator==(const Title&, const Title&) = default;
};

using PageObject = std::variant<Outline, Title, Image, Attachment, Ink, Unsupported>;

// The identity of a page object: the id of its record.
const ExGuid& page_object_id(const PageObject& object);

namespace vertical_rule {
struct Margin {
  std::uint32_t color = 0;  // 0xRRGGBB
  friend bool operator==(const Margin&, const Margin&) = default;
};
struct Grid {
  float spacing = 0;
  std::uint32_t color = 0;
  friend bool operator==(const Grid&, const Grid&) = default;
};
}  // namespace vertical_rule
using VerticalRule = std::variant<vertical_rule::Margin, vertical_rule::Grid>;

struct RuleLines {
  float spacing = 0;
  std::uint32_t color = 0;  // 0xRRGGBB
  VerticalRule vertical;
  friend bool operator==(const RuleLines&, const RuleLines&) = default;
};

struct Page {
  std::string title;
  std::optional<Guid> identity;
  std::optional<std::uint64_t> created;  // FILETIME
  Point margin_origin{36.0f, 14.4f};
  bool rtl = false;
  std::optional<std::uint32_t> color;  // as stored
  std::optional<RuleLines> rule_lines;
  std::vector<PageObject> objects;
  std::map<ExGuid, Definition> definitions;
  friend bool operator==(const Page&, const Page&) = default;
};

// 1 (audio) for wma, mp3, wav; 2 (video) for wmv, avi, mpg; the extension after the last "." compared
// after ASCII lower-casing; none otherwise.
std::optional<std::uint32_t> recording_kind(std::string_view filename);

}  // namespace onestore
