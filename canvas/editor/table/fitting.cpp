// Column widths: fitted to the cells' content after an edit, and set by dragging a column border.
#include <algorithm>
#include <cmath>
#include <utility>

#include "canvas/document/walk.hpp"
#include "canvas/editor/edits.hpp"
#include "canvas/editor/table/table.hpp"
#include "canvas/outline/outline.hpp"

namespace canvas {

namespace table_fitting_detail {

constexpr float kCellPadding = 4.347f;  // added to a cell's content width
constexpr float kColumnSpacing = 4.98f;  // counted once per column in a table's width
constexpr float kTableSlack = 1.83f;     // added to the room a column may take
constexpr float kLevelIndent = 27.0f;    // a level without a stored indent

std::unexpected<EditorError> layout_failure(LayoutError error) {
  return std::unexpected(EditorError{editor_error::Layout{error}});
}
std::unexpected<EditorError> edit_failure(EditError error) {
  return std::unexpected(EditorError{editor_error::Edit{error}});
}

std::vector<float> widths_of(const onestore::Table& table) {
  std::vector<float> out;
  for (const onestore::TableColumn& column : table.columns) out.push_back(column.width);
  return out;
}

// The room a table has in an outline `width` wide: InvalidIndentation when its offset leaves none.
std::expected<float, LayoutError> table_room(std::span<const float> indents, std::uint32_t level, float width) {
  auto offset = table_offset(indents, level);
  if (!offset) return std::unexpected(offset.error());
  if (!(*offset < width)) return std::unexpected(LayoutError::InvalidIndentation);
  return width - *offset;
}

}  // namespace table_fitting_detail

std::expected<float, LayoutError> table_offset(std::span<const float> indents, std::uint32_t level) {
  for (const float indent : indents) {
    if (!std::isfinite(indent) || indent < 0) return std::unexpected(LayoutError::InvalidIndentation);
  }
  if (level == 0) return std::unexpected(LayoutError::InvalidIndentation);
  const std::size_t m = indents.empty() ? 0 : std::min<std::size_t>(indents.size() - 1, level);
  float offset = 0;
  for (std::size_t i = 1; i <= m; ++i) offset += indents[i];
  offset += table_fitting_detail::kLevelIndent * static_cast<float>(level - m);
  if (!std::isfinite(offset)) return std::unexpected(LayoutError::InvalidIndentation);
  return offset;
}

std::expected<std::vector<float>, LayoutError> fitted_column_widths(const onestore::Table& table, bool only_one,
                                                                   std::uint64_t j0, const CellMeasure& measure,
                                                                   float room, std::uint32_t depth) {
  using namespace table_fitting_detail;
  std::vector<float> w = widths_of(table);
  const WalkInputs inputs{measure.context, measure.definitions, {ParagraphStrategy::LayOut, nullptr, measure.edit}};
  for (std::size_t j = 0; j < w.size(); ++j) {
    if (table.columns[j].locked || (only_one && j != j0)) continue;
    float content = 0;
    for (const onestore::TableRow& row : table.rows) {
      if (j >= row.cells.size()) return std::unexpected(LayoutError::InvalidWidth);
      auto width = cell_content_width(row.cells[j], depth, inputs);
      if (!width) return std::unexpected(width.error());
      content = std::max(content, *width);
    }
    float sum = 0;
    for (const float k : w) sum += k + kColumnSpacing;
    const float fitted = std::max(std::min(content + kCellPadding, room - (sum - w[j] - kTableSlack)), kTableColumnWidth);
    w[j] = stored_table_width(fitted);
  }
  return w;
}

std::expected<void, LayoutError> fit_tables(std::vector<PageParagraph>& paragraphs, std::span<const float> indents,
                                            const CellMeasure& measure, float width, std::uint32_t depth) {
  for (PageParagraph& paragraph : paragraphs) {
    auto* table = std::get_if<onestore::Table>(&paragraph.content);
    if (!table) continue;
    for (onestore::TableRow& row : table->rows) {
      for (onestore::TableCell& cell : row.cells) {
        // Nesting is bounded by the document's 64 table levels.
        if (auto inner = fit_tables(cell.paragraphs, cell.indents, measure, width, depth + 1); !inner) return inner;
      }
    }
    auto room = table_fitting_detail::table_room(indents, paragraph.level, width);
    if (!room) return std::unexpected(room.error());
    auto widths = fitted_column_widths(*table, false, 0, measure, *room, depth + 1);
    if (!widths) return std::unexpected(widths.error());
    for (std::size_t j = 0; j < widths->size(); ++j) table->columns[j].width = (*widths)[j];
  }
  return {};
}

EditorStatus fit_columns_for_edit(const PageEditor& editor, const LayoutContext& context, DocumentSplice& edit) {
  using namespace table_fitting_detail;
  const EditableOutline& outline = active_outline(editor);
  if (outline.title) return {};
  const float width = outline_layout_width(outline);

  std::optional<ExGuid> cell;
  std::span<const float> indents = outline.indents;
  std::uint32_t depth = 0;
  if (const auto* in_cell = std::get_if<container::Cell>(&edit.container)) {
    const auto location = find_table_cell(outline.document, outline.indents, in_cell->id);
    if (!location) return edit_failure(EditError::InvalidRange);
    indents = table_of(*location->element)->rows[location->row].cells[location->cell].indents;
    depth = location->depth;
    cell = in_cell->id;
  }
  // The new paragraphs are measured as they are.
  const CellMeasure as_given{context, editor.definitions, nullptr};
  if (auto fitted = fit_tables(edit.paragraphs, indents, as_given, width, depth); !fitted) {
    return layout_failure(fitted.error());
  }

  // Each table around the edited cell, innermost first, measured with the edit's content and with the
  // widths it already gives the tables inside (the layout reads both from the pending edit).
  const CellMeasure with_edit{context, editor.definitions, &edit};
  while (cell) {
    const auto location = find_table_cell(outline.document, outline.indents, *cell);
    if (!location) return edit_failure(EditError::InvalidRange);
    const PageParagraph& element = *location->element;
    const onestore::Table& table = *table_of(element);
    if (!edit.column_widths.contains(table.id)) {
      auto room = table_room(location->indents, element.level, width);
      if (!room) return layout_failure(room.error());
      auto widths = fitted_column_widths(table, true, location->cell, with_edit, *room, location->depth);
      if (!widths) return layout_failure(widths.error());
      if (*widths != widths_of(table)) edit.column_widths.insert_or_assign(table.id, std::move(*widths));
    }
    const auto* outer = std::get_if<container::Cell>(&location->container);
    cell = outer ? std::optional<ExGuid>(outer->id) : std::nullopt;
  }
  return {};
}

// ---- Dragging a column border ----

namespace table_fitting_detail {

struct FoundColumn {
  ElementRef element;
  const onestore::Table* table = nullptr;
};

std::expected<FoundColumn, EditorError> column_of(const EditableOutline& outline, const ExGuid& table,
                                                  std::uint64_t column) {
  const auto element = find_table(outline.document, table);
  if (!element) return edit_failure(EditError::InvalidRange);
  const onestore::Table* found = table_of(*element->paragraph);
  if (column >= found->columns.size()) return edit_failure(EditError::InvalidRange);
  return FoundColumn{*element, found};
}

}  // namespace table_fitting_detail

std::expected<EditableOutline, EditorError> preview_column_width(const PageEditor& editor, const LayoutContext& context,
                                                                 const ExGuid& table, std::uint64_t column,
                                                                 float width) {
  using namespace table_fitting_detail;
  const EditableOutline& outline = active_outline(editor);
  auto found = column_of(outline, table, column);
  if (!found) return std::unexpected(found.error());
  // The paragraphs with the one table's widths changed; the outline's document stays as it is.
  std::vector<PageParagraph> shown = outline.document.paragraphs;
  std::vector<PageParagraph*> pending;
  for (PageParagraph& paragraph : shown) pending.push_back(&paragraph);
  while (!pending.empty()) {
    PageParagraph* paragraph = pending.back();
    pending.pop_back();
    auto* at = std::get_if<onestore::Table>(&paragraph->content);
    if (!at) continue;
    if (at->id == table) {
      at->columns[column].width = std::max(width, kTableColumnWidth);
      break;
    }
    for (onestore::TableRow& row : at->rows) {
      for (onestore::TableCell& cell : row.cells) {
        for (PageParagraph& inner : cell.paragraphs) pending.push_back(&inner);
      }
    }
  }
  const WalkInputs inputs{context, editor.definitions, {}};
  auto laid = walk_outline(plain_runs(shown), outline.indents, outline.width_set_by_user, 0, inputs,
                           outline_layout_width(outline));
  if (!laid) return layout_failure(laid.error());
  EditableOutline preview = outline;
  preview.layout = std::move(*laid);
  return preview;
}

TableStatus set_column_width(PageEditor& editor, const LayoutContext& context, const ExGuid& table,
                             std::uint64_t column, float width) {
  using namespace table_fitting_detail;
  if (!std::isfinite(width)) return layout_failure(LayoutError::InvalidWidth);
  finish_provisional_edit(editor);
  const EditableOutline& outline = active_outline(editor);
  auto found = column_of(outline, table, column);
  if (!found) return std::unexpected(found.error());
  const float stored = stored_table_width(std::max(width, kTableColumnWidth));
  const onestore::TableColumn& present = found->table->columns[column];
  if (present.width == stored && present.locked) return TableOutcome::Unchanged;
  PageParagraph copy = *found->element.paragraph;
  onestore::TableColumn& changed = std::get<onestore::Table>(copy.content).columns[column];
  changed.width = stored;
  changed.locked = true;
  const std::uint64_t position = found->element.position;
  const OutlineSelection kept = outline.selection;
  DocumentSplice splice{{std::move(copy)}, found->element.container, position, position + 1, {}};
  if (auto done = perform_edit(editor, context, std::move(splice), kept); !done) {
    return std::unexpected(done.error());
  }
  return TableOutcome::Changed;
}

}  // namespace canvas
