// Row, column, width, border and cell changes of tables as table operations.
//
// A table that stands in a paragraph on both pages is reconciled by identity: rows and cells keep their
// order, and a column is added or removed at the same index in every kept row. Rows and columns go
// first (removed rows, removed columns from the right, added columns from the left, added rows before
// the kept row that follows them), then the column list, the borders and each kept cell's shading and
// indents. New tables arrive whole with their paragraph; tables that go, go with theirs.
//
// What the stored applier would refuse is refused here too, with its message, so that a recorded edit
// never fails when it is published: new cells without paragraphs, identities the page already has, an
// indentation table that would become empty or hold what cannot be stored, narrow columns and rows that
// miss cells.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <span>
#include <vector>

#include "onestore/op/lower/lower.hpp"

namespace onestore {

Result<void> lower_table_edits(LoweringContext& context, const IndexedPage& before, const IndexedPage& after);

// Records one Rows operation inserting `pending` (gathered from the last row to the first) in document
// order before `before`, or at the end without it; nothing for an empty list. The new cells' paragraph
// identities join the context's created set. The list is emptied.
Result<void> emit_new_rows(LoweringContext& context, const ExGuid& table, const std::optional<ExGuid>& before,
                           std::vector<TableRow>& pending);

// For each kept row in order, a new cell copied from that row's cell at `column` in `after`, its
// paragraphs bare. Every kept row is a row of `after` that reaches `column`.
std::vector<TableCell> new_column_cells(std::span<const ExGuid> kept_rows, const Table& after, std::size_t column);

}  // namespace onestore
