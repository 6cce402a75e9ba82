// Table edits on a stored page: the stored table read into its shape (rows of cell identities, columns,
// borders, the indentation new cells default to), the edit carried out on that shape and checked, the
// table written back in one batch, then the new cells filled with their paragraphs. A cell edit changes
// the one cell and nothing else.
//
// Every check that needs no written object comes before the table is written, so a refused edit leaves
// the page as it was; only a new cell without paragraphs is found after the write, which the edit applier
// takes back with the rest of the edit.
#include <algorithm>

#include "onestore/op/apply_entries.hpp"
#include "onestore/op/structure.hpp"
#include "onestore/op/table.hpp"
#include "onestore/page/op/resolve.hpp"
#include "onestore/support/overloaded.hpp"

namespace onestore {

namespace {

// The shape an edit works on: the stored table's, then the edit's, with what the edit brings in.
struct TableShape {
  StoredTablePlan plan;
  std::vector<float> default_indents;
  std::vector<const TableCell*> new_cells;  // in the order the edit meets them
  std::vector<ExGuid> new_rows;             // in edit order, repeats kept so that they can be refused
};

Result<TableShape> stored_shape(const DecodedRevision& decoded, const DocumentObject& object, const kind::Table& table) {
  TableShape shape;
  for (std::size_t i = 0; i < table.widths.size(); ++i) {
    shape.plan.columns.push_back(TableColumn{table.widths[i], i < table.locked.size() && table.locked[i]});
  }
  auto rows = child_lists(object.children, decoded);
  if (!rows) return std::unexpected(rows.error());
  for (auto& [row, cells] : *rows) shape.plan.rows.push_back(StoredTableRow{row, std::move(cells)});
  shape.plan.borders = table.borders;
  shape.default_indents = default_cell_indents();
  if (!shape.plan.rows.empty() && !shape.plan.rows.front().cells.empty()) {
    const auto* first = kind_of<kind::Cell>(decoded.objects, shape.plan.rows.front().cells.front());
    if (first && !first->indents.empty()) shape.default_indents = first->indents;
  }
  return shape;
}

void add_new_cell(TableShape& shape, const TableCell& cell) {
  shape.plan.new_cells.insert_or_assign(cell.id, new_cell_format(cell, shape.default_indents));
  shape.new_cells.push_back(&cell);
}

bool every_row_reaches(const TableShape& shape, std::size_t cells) {
  return std::ranges::all_of(shape.plan.rows, [&](const StoredTableRow& row) { return row.cells.size() >= cells; });
}

OpResult insert_rows(TableShape& shape, const table_edit::Rows& edit) {
  auto& rows = shape.plan.rows;
  std::size_t at = rows.size();
  if (edit.before) {
    const auto anchor = std::ranges::find(rows, *edit.before, &StoredTableRow::id);
    if (anchor == rows.end()) return refuse(kAnchorRowMissing);
    at = static_cast<std::size_t>(anchor - rows.begin());
  }
  std::vector<StoredTableRow> added;
  for (const TableRow& row : edit.rows) {
    if (row.cells.size() != shape.plan.columns.size()) return refuse(kRowShape);
    shape.plan.new_rows.insert(row.id);
    shape.new_rows.push_back(row.id);
    StoredTableRow& stored = added.emplace_back(StoredTableRow{row.id, {}});
    for (const TableCell& cell : row.cells) {
      add_new_cell(shape, cell);
      stored.cells.push_back(cell.id);
    }
  }
  rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(at), std::make_move_iterator(added.begin()),
              std::make_move_iterator(added.end()));
  return {};
}

OpResult insert_column(TableShape& shape, const table_edit::Column& edit) {
  auto& rows = shape.plan.rows;
  if (edit.at > shape.plan.columns.size() || edit.cells.size() != rows.size()) return refuse(kColumnShape);
  if (!every_row_reaches(shape, edit.at)) return refuse(kStoredRowShape);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const TableCell& cell = edit.cells[i];
    rows[i].cells.insert(rows[i].cells.begin() + edit.at, cell.id);
    add_new_cell(shape, cell);
  }
  shape.plan.columns.insert(shape.plan.columns.begin() + edit.at, TableColumn{edit.width, false});
  return {};
}

OpResult delete_row(TableShape& shape, const table_edit::DeleteRow& edit) {
  if (std::erase_if(shape.plan.rows, [&](const StoredTableRow& row) { return row.id == edit.row; }) == 0) {
    return not_on_page(edit.row);
  }
  if (shape.plan.rows.empty()) return refuse(kTableKeepsRow);
  return {};
}

OpResult delete_column(TableShape& shape, const table_edit::DeleteColumn& edit) {
  auto& columns = shape.plan.columns;
  if (edit.index >= columns.size() || columns.size() == 1) return refuse(kTableKeepsColumn);
  if (!every_row_reaches(shape, std::size_t{edit.index} + 1)) return refuse(kStoredRowShape);
  columns.erase(columns.begin() + edit.index);
  for (StoredTableRow& row : shape.plan.rows) row.cells.erase(row.cells.begin() + edit.index);
  return {};
}

OpResult set_columns(TableShape& shape, const table_edit::Columns& edit) {
  if (edit.columns.size() != shape.plan.columns.size()) return refuse(kColumnCount);
  shape.plan.columns = edit.columns;
  return {};
}

OpResult edit_cell(const PageOpContext& context, const DecodedRevision& decoded, const TableShape& shape,
                   const table_edit::Cell& edit) {
  const bool listed = std::ranges::any_of(shape.plan.rows, [&](const StoredTableRow& row) {
    return std::ranges::find(row.cells, edit.cell) != row.cells.end();
  });
  if (!listed) return not_on_page(edit.cell);
  const auto* stored = kind_of<kind::Cell>(decoded.objects, edit.cell);
  if (!stored) return refuse(kSelectTableCell);
  // Copies: the cell edit applies changes, which may replace the decoded objects these come from.
  const std::optional<std::uint32_t> shading = stored->shading;
  const std::vector<float> indents = stored->indents;
  return edit_table_cell(context, edit.cell, shading, indents, edit.shading, edit.indents);
}

// The identities the edit brings in: each new cell's and everything in its paragraphs, then the new rows
// in identity order.
std::vector<ExGuid> new_identities(const TableShape& shape) {
  std::vector<ExGuid> out;
  for (const TableCell* cell : shape.new_cells) {
    out.push_back(cell->id);
    const std::vector<ExGuid> nested = paragraph_object_ids(cell->paragraphs);
    out.insert(out.end(), nested.begin(), nested.end());
  }
  std::vector<ExGuid> rows = shape.new_rows;
  std::ranges::sort(rows);
  out.insert(out.end(), rows.begin(), rows.end());
  return out;
}

}  // namespace

OpResult apply_table_edit(const PageOpContext& context, const ExGuid& table, const TableEdit& edit) {
  auto working = working_revision_for(context);
  if (!working) return std::unexpected(working.error());
  const DecodedRevision& decoded = (*working)->view.decoded;
  const auto object = decoded.objects.find(table);
  const auto* stored = object == decoded.objects.end() ? nullptr : kind_of<kind::Table>(object->second);
  if (!stored) return refuse(kSelectTable);
  auto read = stored_shape(decoded, object->second, *stored);
  if (!read) return bare(read.error());
  TableShape& shape = *read;

  if (const auto* cell = std::get_if<table_edit::Cell>(&edit)) return edit_cell(context, decoded, shape, *cell);
  OpResult shaped = std::visit(overloaded{
                                   [&](const table_edit::Rows& e) { return insert_rows(shape, e); },
                                   [&](const table_edit::Column& e) { return insert_column(shape, e); },
                                   [&](const table_edit::DeleteRow& e) { return delete_row(shape, e); },
                                   [&](const table_edit::DeleteColumn& e) { return delete_column(shape, e); },
                                   [&](const table_edit::Columns& e) { return set_columns(shape, e); },
                                   [&](const table_edit::Borders& e) -> OpResult {
                                     shape.plan.borders = e.value;
                                     return {};
                                   },
                                   [](const table_edit::Cell&) -> OpResult { return {}; },  // handled above
                               },
                               edit);
  if (!shaped) return shaped;
  // A stored row that misses cells (or has extra ones) would be written back as it stands.
  const std::size_t columns = shape.plan.columns.size();
  if (!std::ranges::all_of(shape.plan.rows, [&](const StoredTableRow& row) { return row.cells.size() == columns; })) {
    return refuse(kStoredRowShape);
  }
  if (auto fresh = require_new_identities(context, new_identities(shape)); !fresh) return fresh;
  if (!columns_wide_enough(shape.plan.columns)) return refuse(kTableColumnWidth);

  if (auto written = apply_table_edit_op(context, table, shape.plan); !written) return written;
  for (const TableCell* cell : shape.new_cells) {
    if (cell->paragraphs.empty()) return refuse(kCellNeedsParagraph);
    if (auto filled = insert_paragraphs(context, cell->id, std::nullopt, cell->paragraphs); !filled) return filled;
  }
  return {};
}

OpResult apply_table(const PageOpContext& context, const page_op::Table& op) {
  return apply_table_edit(context, op.table, op.edit);
}

}  // namespace onestore
