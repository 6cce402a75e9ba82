// Moving the caret with the keyboard, and extending the selection with Shift; and the editor's smaller
// keyboard operations: leaving a focused object, placing the caret at a point, whole-outline selections
// and focus cycling. Within a paragraph the text layout's cursor operations decide (caret_layout.hpp);
// between paragraphs, outlines and at an outline's edges the rules are the editor's own: leaving the top
// of an outline starts a new outline above it, leaving the bottom appends an empty paragraph or starts a
// new outline below, Left and Right at an outline's ends jump to the nearest outline beside it, and
// arrow keys move a new, still empty outline over the page in steps of 18 points.
//
// Laid-out paragraph indices (positions in the outline layout's paragraph list) and element indices
// usually coincide; the lookups below translate by identity where they do not (hidden paragraphs).
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "canvas/document/extent.hpp"
#include "canvas/editor/records.hpp"
#include "ui/text/selection.hpp"

namespace canvas {

enum class CaretMotion : std::uint8_t {
  Left, Right, Up, Down, WordLeft, WordRight, LineStart, LineEnd, ParagraphUp, ParagraphDown, OutlineStart,
  OutlineEnd,
};

// Moves the active outline's focus (and without `extend` its anchor), or the active new, still empty
// outline. A refusal is Edit: InvalidRange when there is nothing to move to, else the failed offset
// conversion's code; nothing changes then.
[[nodiscard]] EditorStatus move_caret(PageEditor& editor, const LayoutContext& context, CaretMotion motion,
                                      bool extend);

// The collapsed selection of the caret-mode hit of a point (the active outline's units), set with
// set_selection; its refusal is Edit InvalidRange.
[[nodiscard]] EditorStatus place_caret_at(PageEditor& editor, float x, float y);

// The caret beside a focused picture or attachment: after it (`forward`) or before it. True when the
// caret was placed, false when there is nowhere to go.
[[nodiscard]] std::expected<bool, EditorError> caret_beside_object(PageEditor& editor, const LayoutContext& context,
                                                                  const ExGuid& object, bool forward);

// --- Whole-outline selections ---

// From the first element's start to the end of the last laid-out paragraph.
OutlineSelection whole_outline_selection(const EditableOutline& outline);
// False when set_selection refuses.
bool select_whole_outline(PageEditor& editor);
// The outline focused and selected whole, recorded as the whole-outline select-all; false when refused.
bool select_outline(PageEditor& editor, const ExGuid& outline);
// The last body outline focused and selected whole, recorded as the whole-page select-all; true without
// doing anything when the page has no body outline.
bool select_page_body(PageEditor& editor);

// --- Focus cycling (the editable outlines, then the focusable objects) ---

// The placeholders among the objects.
std::uint64_t placeholder_count(std::span<const CanvasObject> objects);
// The placeholder objects of the editor's list.
std::uint64_t focusable_object_count(const PageEditor& editor);
// `focused_object`: the index among the focusable objects of the one holding the focus.
std::optional<std::uint64_t> focus_cycle_index(const PageEditor& editor, std::optional<std::uint64_t> focused_object);
// The position Ctrl+Tab (forward) or Ctrl+Shift+Tab moves to; none with nothing to cycle.
std::optional<std::uint64_t> next_focus_position(std::optional<std::uint64_t> current, std::uint64_t total,
                                                 bool forward);

// --- Geometry of the caret and the outlines beside it ---

// The caret of the active outline's focus in its units, at a caret width of 1.
[[nodiscard]] std::expected<PageRect, EditError> focus_caret_rect(const PageEditor& editor);

struct OutlineBeside {
  float distance = 0;
  ExGuid identity;
  std::optional<float> x;
  std::optional<float> y;
};
// The nearest outline (other than `active`) to the left or right of a page point whose band holds the
// point's height; the earlier in the list on a tie.
std::optional<OutlineBeside> nearest_outline_beside(std::span<const EditableOutline> outlines, const ExGuid& active,
                                                    float x, float y, bool leftwards);

// --- Paragraphs of an outline's layout ---

// The element index of a laid-out paragraph; a laid-out paragraph without its text leaf ends the program.
std::uint64_t flat_index_of_layout(const EditableOutline& outline, std::uint64_t layout_index);
// None when the element is not laid out.
std::optional<std::uint64_t> layout_index_of_flat(const EditableOutline& outline, std::uint64_t element);
// The element index of the next laid-out paragraph when it directly follows in the same container.
std::optional<std::uint64_t> next_paragraph_in_container(const EditableOutline& outline, std::uint64_t layout_index);

// The first or last line of a laid-out paragraph; none past the list.
std::optional<TextLine> paragraph_edge_line(const EditableOutline& outline, std::uint64_t layout_index, bool last);
// The position on a line of the paragraph (its top and height in the paragraph) nearest the goal x
// (outline units).
ui::TextPosition position_on_line(const EditableOutline& outline, std::uint64_t layout_index, float goal_x,
                                  float line_top, float line_height);

// The laid-out paragraphs in the order Up and Down pass them: document order, but each table gives one
// cell per row, the cell of the column nearest the goal x, and the caret's own cell in its row.
// InvalidStructure when a laid-out table does not match its rows.
[[nodiscard]] EditResult<std::vector<std::uint64_t>> vertical_paragraph_order(const EditableOutline& outline,
                                                                              const ExGuid& paragraph, float goal_x);

// The laid-out paragraph under a point (outline units): the last element whose top is at or above the
// point, descending into the table cell under it. InvalidRange when the outline lays out no paragraph.
[[nodiscard]] EditResult<std::uint64_t> paragraph_at_point(const EditableOutline& outline, float x, float y);

// --- Conversions between stored offsets and the layout's positions ---

// A stored UTF-16 offset with its affinity byte (1 upstream) as a position of the laid-out paragraph.
[[nodiscard]] EditResult<ui::TextPosition> layout_position(const ParagraphLayout& paragraph, std::uint32_t offset,
                                                           std::uint8_t affinity);
struct StoredPosition {
  std::uint32_t offset = 0;
  std::uint8_t affinity = 0;
  friend bool operator==(const StoredPosition&, const StoredPosition&) = default;
};
// A layout position as a stored offset: at hidden text, after it unless the position is upstream.
[[nodiscard]] EditResult<StoredPosition> stored_position(const ParagraphLayout& paragraph, ui::TextPosition position);

// --- New paragraphs ---

// The format of text in a paragraph of no style. The store gives what a new run leaves open the default
// style's Calibri 11, where the text layout draws an open family as Arial; such text takes what the
// paragraph sets, else the font new text gets, so that it is drawn as it reads back.
[[nodiscard]] onestore::Format unstyled_text_format(const PageParagraph& paragraph, const DefaultFont& fallback,
                                                    onestore::Format format);

// An empty text paragraph modelled on `source`: its style (whose format becomes the run's), level and
// paragraph format, the language of the style or of the source's first run, fresh identities; without a
// style its run's font is `unstyled_text_format`'s. InvalidStructure when the style is not a paragraph
// style of the definitions.
[[nodiscard]] EditResult<PageParagraph> paragraph_like(const Definitions& definitions, const PageParagraph& source,
                                                       const DefaultFont& fallback);

// Typed text is inserted only when it is not empty and holds no control character.
bool printable_text(std::string_view text);

}  // namespace canvas
