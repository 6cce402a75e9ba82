// Tables in the active outline: a new table at the caret, a paragraph turned into a table by Tab, Tab and
// Enter moving between cells, growing a table and leaving it, the columns fitted to their content after
// every edit, and a column's width set by dragging its border.
//
// A table is one paragraph of its container whose content is a table; its cells hold paragraph lists of
// their own, to any depth. Every change is built on copies and made by perform_edit, so each is one
// invertible edit with its page operations recorded; perform_edit fits the columns the edit touches
// (fit_columns_for_edit) before it checks and applies it.
//
// Widths are points. A width that fitting or a finished drag stores is first divided by 36 and
// multiplied by 36 again in single precision, so that it survives the store's conversion to units of 36
// points and back unchanged.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <vector>

#include "canvas/editor/records.hpp"

namespace canvas {

// The width of every column made here and the smallest width fitting or dragging gives.
inline constexpr float kTableColumnWidth = 37.11f;

// What a table operation did: nothing, or an edit (or a selection change) was made.
enum class TableOutcome : std::uint8_t { Unchanged, Changed };
using TableStatus = std::expected<TableOutcome, EditorError>;

// --- Finding tables ---

// Where a cell lies: the container of its table (with that container's indents), the table paragraph's
// position in it, the table paragraph, and the cell's row and column. Valid while the document stays.
struct TableLocation {
  Container container;
  std::span<const float> indents;
  std::uint64_t position = 0;
  const PageParagraph* element = nullptr;
  std::uint64_t row = 0;
  std::uint64_t cell = 0;
  // The nesting depth of the table's cells' lists: 1 for a table at the outline's top level.
  std::uint32_t depth = 1;
};

// The first table paragraph in document order whose table has this identity, with its place.
std::optional<ElementRef> find_table(const OutlineDocument& document, const ExGuid& table);
// The cell of this identity anywhere in the outline; the outline's own indents are the top level's.
std::optional<TableLocation> find_table_cell(const OutlineDocument& document, std::span<const float> indents,
                                             const ExGuid& cell);

// --- Small operations ---

// A table paragraph taking `model`'s level, parent and paragraph format: n unlocked columns of
// kTableColumnWidth, the rows, borders shown, no layout values and no tags; fresh identities for the
// paragraph and the table.
[[nodiscard]] EditResult<PageParagraph> new_table_element(const PageParagraph& model, std::uint64_t columns,
                                                          std::vector<onestore::TableRow> rows);
// A cell of the paragraphs with a fresh identity, no unsupported content and no layout values.
[[nodiscard]] EditResult<onestore::TableCell> new_table_cell(std::vector<float> indents,
                                                             std::optional<std::uint32_t> shading,
                                                             std::vector<PageParagraph> paragraphs);
// An empty cell shaped like `model`: its indents and shading, one empty paragraph in the character
// format at the start of its first paragraph.
[[nodiscard]] EditResult<onestore::TableCell> empty_cell_like(const onestore::TableCell& model);
// One new cell per element, holding that element alone and its own copy of the indents.
[[nodiscard]] EditResult<std::vector<onestore::TableCell>> single_element_cells(std::vector<PageParagraph> elements,
                                                                                std::span<const float> indents);
// A row of the cells with a fresh identity.
[[nodiscard]] EditResult<onestore::TableRow> new_table_row(std::vector<onestore::TableCell> cells);
// The selection from the start of the cell's first text paragraph to the end of its last; InvalidRange
// when it has none or they are not in the document.
[[nodiscard]] EditResult<OutlineSelection> cell_content_selection(const OutlineDocument& document,
                                                                  const onestore::TableCell& cell);

// --- Fitting columns ---

// What measuring a cell reads: the layout context, the page's definitions and the edit about to be
// performed, whose cell is measured with the content the edit gives it.
struct CellMeasure {
  const LayoutContext& context;
  const Definitions& definitions;
  const DocumentSplice* edit = nullptr;
};

// New widths for the columns: each unlocked column (with `only_one`, column j0 alone) takes the widest
// natural width of its cells + 4.347, no more than the room the other columns leave of `room`, never
// less than kTableColumnWidth. A row without that column gives InvalidWidth. `depth` is the depth of
// the table's cells' lists.
[[nodiscard]] std::expected<std::vector<float>, LayoutError> fitted_column_widths(const onestore::Table& table,
                                                                                 bool only_one, std::uint64_t j0,
                                                                                 const CellMeasure& measure,
                                                                                 float room, std::uint32_t depth);
// The unlocked columns of every table of the list fitted, the tables of cells first; `indents` are the
// list's container's and `width` the outline's. `depth` is the depth of the list (0 for the top level).
[[nodiscard]] std::expected<void, LayoutError> fit_tables(std::vector<PageParagraph>& paragraphs,
                                                          std::span<const float> indents, const CellMeasure& measure,
                                                          float width, std::uint32_t depth);
// The offset of a table at `level` in a container with these indents: the indents of levels 1 to m and
// 27 points for each level past them; InvalidIndentation for a bad indent or level 0.
[[nodiscard]] std::expected<float, LayoutError> table_offset(std::span<const float> indents, std::uint32_t level);

// The columns the edit affects fitted: the tables the edit puts in place, and each table around the
// edited cell (innermost first) whose column widths change, recorded in the edit's map of widths.
// Nothing in the page title.
[[nodiscard]] EditorStatus fit_columns_for_edit(const PageEditor& editor, const LayoutContext& context,
                                                DocumentSplice& edit);

// --- Commands and keys ---

// A table of `rows` × `columns` empty cells at the caret (the selection's earlier end), the caret in its
// first cell. Nothing for 0 rows or columns or in the page title.
[[nodiscard]] TableStatus insert_table_at_caret(PageEditor& editor, const LayoutContext& context,
                                                 std::uint64_t rows, std::uint64_t columns);
// Tab (with Shift backwards): at a collapsed caret without Shift a web address ending there becomes a
// link first (link_after_typing); then to the next or previous cell, selecting its content; in the last cell a new
// column (one-row table, the text after the caret moving into it) or a new row; outside a table, with a
// collapsed caret inside a paragraph's text, the paragraph becomes a table of two cells split at the
// caret; otherwise the paragraphs are indented or outdented.
[[nodiscard]] TableStatus tab_key(PageEditor& editor, const LayoutContext& context, bool shift);
// Enter: a line break with Shift; in the last row of a table, at the start of an all-empty row that is
// not the first the row goes and two empty paragraphs follow the table, at the end of the last cell a row
// is added; anywhere else the paragraph is split.
[[nodiscard]] TableStatus enter_key(PageEditor& editor, const LayoutContext& context, bool shift);

// --- Dragging a column border ---

// A detached copy of the active outline laid out with the column at max(width, kTableColumnWidth); the
// document is unchanged.
[[nodiscard]] std::expected<EditableOutline, EditorError> preview_column_width(const PageEditor& editor,
                                                                               const LayoutContext& context,
                                                                               const ExGuid& table,
                                                                               std::uint64_t column, float width);
// The column takes max(width, kTableColumnWidth) as a stored width and is locked, as one edit keeping the
// selection; nothing when it already has that width and is locked.
[[nodiscard]] TableStatus set_column_width(PageEditor& editor, const LayoutContext& context, const ExGuid& table,
                                            std::uint64_t column, float width);

// A width as the store keeps it: divided by 36 and multiplied by 36 again in single precision.
float stored_table_width(float width);

}  // namespace canvas
