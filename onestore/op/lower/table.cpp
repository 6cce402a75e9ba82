#include "onestore/op/lower/table.hpp"

#include <algorithm>

#include "onestore/op/table.hpp"
#include "onestore/page/op/resolve.hpp"
#include "onestore/section/edits.hpp"

namespace onestore {

namespace {

constexpr const char* kKeepOrder = "Table rows and cells keep their order; add or remove them";
constexpr const char* kTableMissing = "A table is missing after row edits";
constexpr const char* kReusedIdentity = "New table rows and cells need identities of their own";

struct TableStep {
  LoweringContext& context;
  const Page& before_page;
  // Identities a new row or cell may not take: those of the page before (a stored page still holds what
  // an edit removed) and of the working page, then each one handed out. Gathered when first needed.
  std::optional<std::set<ExGuid>> taken;
};

void add_ink_identities(const Ink& ink, std::set<ExGuid>& out) {
  out.insert(ink.id);
  for (const InkStroke& stroke : ink.strokes) out.insert(stroke.id);
  for (const Ink& group : ink.groups) add_ink_identities(group, out);
}

void add_paragraph_identities(std::span<const PageParagraph> paragraphs, std::set<ExGuid>& out) {
  for (const ExGuid& id : paragraph_object_ids(paragraphs)) out.insert(id);
}

void add_page_identities(const Page& page, std::set<ExGuid>& out) {
  for (const PageObject& object : page.objects) {
    out.insert(page_object_id(object));
    if (const auto* outline = std::get_if<Outline>(&object)) {
      add_paragraph_identities(outline->paragraphs, out);
    } else if (const auto* title = std::get_if<Title>(&object)) {
      for (const Outline& inner : title->outlines) {
        out.insert(inner.id);
        add_paragraph_identities(inner.paragraphs, out);
      }
    } else if (const auto* ink = std::get_if<Ink>(&object)) {
      add_ink_identities(*ink, out);
    }
  }
}

std::vector<ExGuid> row_ids(const Table& table) {
  std::vector<ExGuid> ids;
  for (const TableRow& row : table.rows) ids.push_back(row.id);
  return ids;
}

std::vector<ExGuid> cell_ids(const TableRow& row) {
  std::vector<ExGuid> ids;
  for (const TableCell& cell : row.cells) ids.push_back(cell.id);
  return ids;
}

// Whether the identities both lists hold stand in the same order in each (and as often).
bool same_order(std::span<const ExGuid> before, std::span<const ExGuid> after) {
  const std::set<ExGuid> in_before(before.begin(), before.end());
  const std::set<ExGuid> in_after(after.begin(), after.end());
  std::vector<ExGuid> common_before;
  std::vector<ExGuid> common_after;
  for (const ExGuid& id : before)
    if (in_after.contains(id)) common_before.push_back(id);
  for (const ExGuid& id : after)
    if (in_before.contains(id)) common_after.push_back(id);
  return common_before == common_after;
}

// The indices in `of` of the identities `other` lacks, ascending.
std::vector<std::size_t> missing_indices(std::span<const ExGuid> of, std::span<const ExGuid> other) {
  const std::set<ExGuid> present(other.begin(), other.end());
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < of.size(); ++i)
    if (!present.contains(of[i])) out.push_back(i);
  return out;
}

TableCell bare_cell(const TableCell& cell) {
  TableCell copy = cell;
  for (PageParagraph& paragraph : copy.paragraphs) paragraph = bare_paragraph(paragraph);
  return copy;
}

void add_created(LoweringContext& context, std::span<const TableCell> cells) {
  for (const TableCell& cell : cells)
    for (const ExGuid& id : paragraph_object_ids(cell.paragraphs)) context.created.insert(id);
}

// What the stored applier checks of the cells an edit brings in, before it writes anything: a cell with
// an indentation table of its own must be able to store it, and every cell must bring a paragraph.
Result<void> check_new_cells(std::span<const TableCell> cells) {
  for (const TableCell& cell : cells) {
    if (cell.indents.empty()) continue;
    if (auto encoded = encode_measurements(cell.indents, 4); !encoded) return std::unexpected(encoded.error());
  }
  for (const TableCell& cell : cells)
    if (cell.paragraphs.empty()) return fail(kCellNeedsParagraph, 0);
  return {};
}

// New cells (each with everything in its paragraphs), then new rows, must bring identities the page has
// never held. A cell of the table before that turns up as new has moved, which no table edit expresses.
Result<void> claim_identities(TableStep& step, const Table& before, std::span<const TableCell> cells,
                              std::span<const TableRow> rows) {
  if (cells.empty() && rows.empty()) return {};
  if (!step.taken) {
    step.taken.emplace();
    add_page_identities(step.before_page, *step.taken);
    add_page_identities(step.context.page, *step.taken);
  }
  std::set<ExGuid> cells_before;
  for (const TableRow& row : before.rows)
    for (const TableCell& cell : row.cells) cells_before.insert(cell.id);
  const auto claim = [&](const ExGuid& id) -> Result<void> {
    if (cells_before.contains(id)) return fail(kKeepOrder, 0);
    if (id.guid.is_zero() || !step.taken->insert(id).second) return fail(kReusedIdentity, 0);
    return {};
  };
  for (const TableCell& cell : cells) {
    if (auto r = claim(cell.id); !r) return r;
    for (const ExGuid& id : paragraph_object_ids(cell.paragraphs))
      if (auto r = claim(id); !r) return r;
  }
  std::vector<ExGuid> new_rows;
  for (const TableRow& row : rows) new_rows.push_back(row.id);
  std::ranges::sort(new_rows);
  for (const ExGuid& id : new_rows)
    if (auto r = claim(id); !r) return r;
  return {};
}

// The working page's table of that identity, null when it has none.
const Table* working_table(LoweringContext& context, const ExGuid& id) { return WorkingLookup(context).table(id); }

// Records a table operation. Every edit but a cell's leaves a table the stored applier checks whole: each
// row with one cell per column, each column at least 36 points wide; the working page must pass the same.
Result<void> push_table_edit(LoweringContext& context, const ExGuid& table, TableEdit edit) {
  const bool whole = !std::holds_alternative<table_edit::Cell>(edit);
  if (auto pushed = push_page_op(context, page_op::Table{table, std::move(edit)}); !pushed) return pushed;
  if (!whole) return {};
  const Table* now = working_table(context, table);
  if (!now) return fail(kTableMissing, 0);
  const bool rows_whole = std::ranges::all_of(
      now->rows, [&](const TableRow& row) { return row.cells.size() == now->columns.size(); });
  if (!rows_whole) return fail(kStoredRowShape, 0);
  if (!columns_wide_enough(now->columns)) return fail(kTableColumnWidth, 0);
  return {};
}

Result<void> push_columns(LoweringContext& context, const Table& after) {
  const Table* now = working_table(context, after.id);
  if (!now) return fail(kTableMissing, 0);
  if (now->columns.size() != after.columns.size()) return fail(kColumnCount, 0);
  return push_table_edit(context, after.id, table_edit::Columns{after.columns});
}

// The shading and indents a kept cell takes, as the stored applier would write them.
Result<void> push_cell(LoweringContext& context, const ExGuid& table, const TableCell& before, const TableCell& after) {
  const bool indents_change = before.indents != after.indents;
  if (before.shading == after.shading && !indents_change) return {};
  if (indents_change) {
    if (after.indents.empty()) return fail(kCellNeedsIndents, 0);
    if (auto encoded = encode_measurements(after.indents, 4); !encoded) return std::unexpected(encoded.error());
  }
  return push_table_edit(context, table, table_edit::Cell{after.id, after.shading, after.indents});
}

// The columns before, each that stays taking the width and lock of its column after (the columns after
// that are not added, in order), each that goes kept when wide enough, else at the least width.
std::vector<TableColumn> widened_columns(std::span<const TableColumn> before, std::span<const std::size_t> removed,
                                         std::span<const std::size_t> added, std::span<const TableColumn> after) {
  constexpr float kLeastWidth = 36.0f;
  std::vector<TableColumn> out;
  std::size_t j = 0;
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (std::ranges::find(removed, i) != removed.end()) {
      const TableColumn column = before[i];
      out.push_back(columns_wide_enough(std::span(&column, 1)) ? column : TableColumn{kLeastWidth, column.locked});
      continue;
    }
    while (std::ranges::find(added, j) != added.end()) ++j;
    out.push_back(j < after.size() ? after[j] : before[i]);
    ++j;
  }
  return out;
}

Result<void> reconcile_table(TableStep& step, const Table& before, const Table& after) {
  LoweringContext& context = step.context;
  const std::vector<ExGuid> rows_before = row_ids(before);
  const std::vector<ExGuid> rows_after = row_ids(after);
  if (!same_order(rows_before, rows_after)) return fail(kKeepOrder, 0);
  const std::set<ExGuid> in_before(rows_before.begin(), rows_before.end());
  const std::set<ExGuid> in_after(rows_after.begin(), rows_after.end());
  std::vector<ExGuid> kept;
  for (const ExGuid& id : rows_before)
    if (in_after.contains(id)) kept.push_back(id);

  std::map<ExGuid, const TableRow*> after_rows;
  for (const TableRow& row : after.rows) after_rows.emplace(row.id, &row);
  // The cell indices removed from and added to a kept row, which every kept row must share: columns.
  std::vector<std::size_t> removed;
  std::vector<std::size_t> added;
  bool first = true;
  for (const TableRow& row : before.rows) {
    const auto found = after_rows.find(row.id);
    if (found == after_rows.end()) continue;
    const std::vector<ExGuid> cells_before = cell_ids(row);
    const std::vector<ExGuid> cells_after = cell_ids(*found->second);
    if (!same_order(cells_before, cells_after)) return fail(kKeepOrder, 0);
    std::vector<std::size_t> row_removed = missing_indices(cells_before, cells_after);
    std::vector<std::size_t> row_added = missing_indices(cells_after, cells_before);
    if (first) {
      removed = std::move(row_removed);
      added = std::move(row_added);
      first = false;
    } else if (row_removed != removed || row_added != added) {
      return fail(kKeepOrder, 0);
    }
  }
  if (kept.empty() && before.columns.size() != after.columns.size()) return fail(kKeepOrder, 0);

  // A stored table with a column too narrow refuses every edit but a cell's until its columns are wide
  // enough, so they are widened first: each column that stays to its width after, each that goes to the
  // least width (it is about to be removed).
  if (!columns_wide_enough(before.columns)) {
    const std::vector<TableColumn> widened = widened_columns(before.columns, removed, added, after.columns);
    if (widened != before.columns) {
      if (auto r = push_table_edit(context, after.id, table_edit::Columns{widened}); !r) return r;
    }
  }

  if (!kept.empty()) {
    for (const ExGuid& id : rows_before) {
      if (in_after.contains(id)) continue;
      if (auto r = push_table_edit(context, after.id, table_edit::DeleteRow{id}); !r) return r;
    }
  }
  for (auto index = removed.rbegin(); index != removed.rend(); ++index) {
    const auto at = static_cast<std::uint32_t>(*index);
    if (auto r = push_table_edit(context, after.id, table_edit::DeleteColumn{at}); !r) return r;
  }
  for (const std::size_t index : added) {
    // One cell per column in every row after, which the acceptance checks hold the page after to.
    if (index >= after.columns.size()) return fail(kRowShape, 0);
    std::vector<TableCell> cells = new_column_cells(kept, after, index);
    if (auto r = check_new_cells(cells); !r) return r;
    if (auto r = claim_identities(step, before, cells, {}); !r) return r;
    add_created(context, cells);
    table_edit::Column column{static_cast<std::uint32_t>(index), after.columns[index].width, std::move(cells)};
    if (auto r = push_table_edit(context, after.id, std::move(column)); !r) return r;
  }

  // New rows, gathered from the last to the first, each run going in before the kept row that follows it.
  std::vector<TableRow> pending;
  std::optional<ExGuid> anchor;
  const auto flush = [&]() -> Result<void> {
    if (pending.empty()) return {};
    std::vector<TableCell> cells;
    for (auto row = pending.rbegin(); row != pending.rend(); ++row)
      cells.insert(cells.end(), row->cells.begin(), row->cells.end());
    if (auto r = check_new_cells(cells); !r) return r;
    if (auto r = claim_identities(step, before, cells, pending); !r) return r;
    return emit_new_rows(context, after.id, anchor, pending);
  };
  for (auto row = after.rows.rbegin(); row != after.rows.rend(); ++row) {
    if (!in_before.contains(row->id)) {
      TableRow copy{row->id, {}};
      for (const TableCell& cell : row->cells) copy.cells.push_back(bare_cell(cell));
      pending.push_back(std::move(copy));
      continue;
    }
    if (auto r = flush(); !r) return r;
    anchor = row->id;
  }
  if (auto r = flush(); !r) return r;

  if (kept.empty()) {
    for (const ExGuid& id : rows_before)
      if (auto r = push_table_edit(context, after.id, table_edit::DeleteRow{id}); !r) return r;
  }

  const Table* now = working_table(context, after.id);
  if (!now) return fail(kTableMissing, 0);
  if (now->columns != after.columns) {
    if (auto r = push_columns(context, after); !r) return r;
    now = working_table(context, after.id);
    if (!now) return fail(kTableMissing, 0);
  }
  if (after.borders && now->borders != after.borders) {
    if (auto r = push_table_edit(context, after.id, table_edit::Borders{*after.borders}); !r) return r;
  }

  std::map<ExGuid, const TableCell*> cells_before;
  for (const TableRow& row : before.rows)
    for (const TableCell& cell : row.cells) cells_before.emplace(cell.id, &cell);
  for (const TableRow& row : after.rows) {
    for (const TableCell& cell : row.cells) {
      const auto found = cells_before.find(cell.id);
      if (found == cells_before.end()) continue;
      if (auto r = push_cell(context, after.id, *found->second, cell); !r) return r;
    }
  }
  return {};
}

}  // namespace

Result<void> emit_new_rows(LoweringContext& context, const ExGuid& table, const std::optional<ExGuid>& before,
                           std::vector<TableRow>& pending) {
  if (pending.empty()) return {};
  std::vector<TableRow> rows(std::make_move_iterator(pending.rbegin()), std::make_move_iterator(pending.rend()));
  pending.clear();
  for (const TableRow& row : rows) add_created(context, row.cells);
  return push_table_edit(context, table, table_edit::Rows{before, std::move(rows)});
}

std::vector<TableCell> new_column_cells(std::span<const ExGuid> kept_rows, const Table& after, std::size_t column) {
  std::map<ExGuid, const TableRow*> rows;
  for (const TableRow& row : after.rows) rows.emplace(row.id, &row);
  std::vector<TableCell> cells;
  for (const ExGuid& id : kept_rows) {
    const auto row = rows.find(id);
    if (row == rows.end() || column >= row->second->cells.size()) end_on_broken("new column cells", "a kept row misses the cell");
    cells.push_back(bare_cell(row->second->cells[column]));
  }
  return cells;
}

Result<void> lower_table_edits(LoweringContext& context, const IndexedPage& before, const IndexedPage& after) {
  std::map<ExGuid, const Table*> tables_before;
  for (const auto& [id, paragraph] : before.paragraphs)
    if (const auto* table = std::get_if<Table>(&paragraph->content)) tables_before.emplace(table->id, table);
  if (tables_before.empty()) return {};
  TableStep step{context, *before.page, std::nullopt};
  for (const auto& [id, paragraph] : compared_paragraphs(context, after)) {
    const auto* table = std::get_if<Table>(&paragraph->content);
    if (!table) continue;
    const auto found = tables_before.find(table->id);
    if (found == tables_before.end()) continue;
    if (auto r = reconcile_table(step, *found->second, *table); !r) return r;
  }
  return {};
}

}  // namespace onestore
