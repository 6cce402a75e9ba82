// Outline layout: every paragraph of an outline (text, table, picture, attached file, ink drawing,
// content the canvas cannot show) placed top to bottom in the outline's coordinates, points, top-left
// (0, 0). One walk serves every form: collapsed paragraphs hide their descendants, list numbering is
// carried per level, paragraphs are separated by the larger of the previous space after and their own
// space before, tables walk their cells with the same walk (one level deeper) and are moved into place,
// objects become boxes, and at the end the tag pictures of siblings share one column.
//
// Table geometry: a column takes its width + 4.98, a row its tallest cell + 4.98; a cell's content starts
// at its column's left and 3.54 below its row's top; its rectangle runs from 3.6 left of the content and
// 1.86 below the row's top to 1.38 right of the column width, and neighbours share their edges.
//
// Everything is validated: a number that cannot be used gives a LayoutError, never non-finite geometry.
#pragma once

#include <cstdint>
#include <limits>
#include <expected>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <variant>
#include <vector>

#include "canvas/document/document.hpp"
#include "canvas/document/walk.hpp"
#include "canvas/outline/paragraph.hpp"
#include "canvas/outline/reuse.hpp"

namespace canvas {

struct Box {
  float left = 0;
  float top = 0;
  float right = 0;
  float bottom = 0;
  friend bool operator==(const Box&, const Box&) = default;
};

// The tag pictures of a table's or an object's paragraph.
struct ObjectTags {
  std::vector<TagIcon> icons;
  std::optional<ExGuid> parent;  // the group of the tag column
  ExGuid paragraph;
  float x = 0;  // the table's or object's left edge
};

namespace object_kind {
struct Image {};
struct Attachment {
  ParagraphLayout label;
};
struct Ink {
  std::vector<onestore::InkStroke> strokes;
  std::vector<onestore::Ink> groups;
  std::optional<onestore::InkShape> shape;
  onestore::Layout layout;
};
struct Unsupported {
  ParagraphLayout label;
};
}  // namespace object_kind
using ObjectKind = std::variant<object_kind::Image, object_kind::Attachment, object_kind::Ink, object_kind::Unsupported>;

struct ObjectLayout {
  ObjectKind kind;
  std::optional<ObjectTags> tags;
  Box box;  // for an attached file its icon
  ExGuid id;  // of the content object
  float bottom = 0;  // of the whole object, label included
};

struct CellBox {
  float left = 0;
  float top = 0;
  float right = 0;
  float bottom = 0;
  std::uint64_t first_paragraph = 0;
  std::uint64_t end_paragraph = 0;
  ExGuid cell;
  std::optional<std::uint32_t> shading;  // COLORREF of the cell's background
};

struct TableLayout {
  std::vector<CellBox> cells;
  std::optional<ObjectTags> tags;
  ExGuid id;
  bool borders = true;
};

// The walk's state after one top-level paragraph, enough to resume the walk after it.
struct ElementRecord {
  std::vector<float> item_positions;  // tables: paragraph tops, cell tops and bottoms, from the table's top
  std::uint32_t shown = 0;
  float space_before = 0;
  float space_after = 0;
  float height = 0;
  double y_after = 0;
  std::uint32_t shown_precedes = 0;
  float carried_space_after = 0;
  std::uint64_t paragraphs_before = 0;
  std::uint64_t tables_before = 0;
  std::uint64_t objects_before = 0;
  float right = -std::numeric_limits<float>::infinity();
  float text_right = -std::numeric_limits<float>::infinity();
  std::optional<ListCounter> list_state;
};

struct OutlineLayout {
  std::vector<ParagraphLayout> paragraphs;  // every text paragraph, those of cells included, in walk order
  std::vector<TableLayout> tables;          // outer tables before the tables of their cells
  std::vector<ObjectLayout> objects;
  std::vector<ElementRecord> elements;  // one per top-level paragraph, hidden ones included
  float width = 0;
  float height = 0;
  float content_width = 36;
  float text_right = -std::numeric_limits<float>::infinity();
};

// How a walk lays out text paragraphs (and the labels and tag paragraphs of its objects): always anew,
// only by reusing a previous layout (anything else fails with UnsupportedContent), or reusing where it
// can.
enum class ParagraphStrategy : std::uint8_t { LayOut, ReuseOnly, Reuse };

struct WalkOptions {
  ParagraphStrategy strategy = ParagraphStrategy::LayOut;
  const PreviousLayouts* previous = nullptr;
  // A pending splice: the walk reads the list or cell it names as if it were applied, and the tables it
  // names in its column widths at those widths.
  const DocumentSplice* splice = nullptr;
};

// What every walk reads beside its paragraphs.
struct WalkInputs {
  const LayoutContext& context;
  const Definitions& definitions;
  WalkOptions options;
};

[[nodiscard]] std::expected<OutlineLayout, LayoutError> lay_out_outline(const onestore::Outline& outline,
                                                                        const LayoutContext& context,
                                                                        const Definitions& definitions, float width);

[[nodiscard]] std::expected<OutlineLayout, LayoutError> walk_outline(const SplicedRuns& paragraphs,
                                                                     std::span<const float> indents, bool fixed_width,
                                                                     std::uint32_t depth, const WalkInputs& inputs,
                                                                     float width);
inline SplicedRuns plain_runs(std::span<const onestore::PageParagraph> paragraphs) {
  return {std::span<const onestore::PageParagraph>(), std::span<const onestore::PageParagraph>(), paragraphs};
}

struct TableResult {
  OutlineLayout layout;
  float width = 0;
  float height = 0;
};
[[nodiscard]] std::expected<TableResult, LayoutError> lay_out_table(const onestore::Table& table, std::uint32_t depth,
                                                                    const WalkInputs& inputs);

// The natural width of a cell's content (its lists walked at `depth`): laid out without a width limit,
// the right edge of its farthest paragraph, table or object, 0 when nothing is shown. A pending splice of
// `inputs` is read where it names the cell or a cell inside it.
[[nodiscard]] std::expected<float, LayoutError> cell_content_width(const onestore::TableCell& cell, std::uint32_t depth,
                                                                   const WalkInputs& inputs);

// Moves every position of `moved` by (dx, dy) and appends its paragraphs, tables and objects; its element
// records are dropped.
void place_sub_layout(OutlineLayout& target, OutlineLayout moved, float dx, float dy);

// The text paragraph an attached file or unsupported object is labelled with: level 1, one run.
onestore::PageParagraph make_placeholder_paragraph(const ExGuid& paragraph, const ExGuid& content, std::string text,
                                                   onestore::Format format);

// An attached file's label: its name's last path component, as a file manager shows it; the whole
// name when it has none or that is not UTF-8.
std::string attachment_label(std::string_view filename);

// An attached file's cell: 54 points wide, its icon 6 points below the cell's top, its caption 10.5
// points below the icon, and 9 points of the cell below the caption's last line.
inline constexpr float kAttachmentCellWidth = 54.0f;
inline constexpr float kAttachmentIconTop = 6.0f;
inline constexpr float kAttachmentCaptionGap = 10.5f;
inline constexpr float kAttachmentCellBottom = 9.0f;

struct AttachmentParts {
  ParagraphLayout label;
  Box icon;  // horizontal; vertically 0 to the icon's height
  ExGuid id;
};
[[nodiscard]] std::expected<AttachmentParts, LayoutError> lay_out_attachment(const onestore::Attachment& attachment,
                                                                             const ExGuid& paragraph,
                                                                             const onestore::Format& format, float x,
                                                                             const WalkInputs& inputs);

[[nodiscard]] std::expected<std::optional<ObjectTags>, LayoutError> lay_out_object_tags(
    const onestore::PageParagraph& paragraph, std::span<const onestore::Tag> own_tags, float x,
    const WalkInputs& inputs);

// The state kept at a level after a paragraph: its own state when it left one and either there was
// none or it is a text paragraph with text; otherwise the state found there.
std::optional<ListCounter> carry_list_state(const std::optional<ListCounter>& left,
                                            const std::optional<ListCounter>& found, bool text_with_content);

// The tag pictures of every paragraph, table and object placed again in one column per parent group.
void align_tag_columns(OutlineLayout& layout);

// The object geometry at a top: a picture or ink from its box's height, an attached file from its
// icon and label, a placeholder from its height and label; tag pictures centred on the object.
void place_object_at(ObjectLayout& object, float top);

}  // namespace canvas
