// Tables on a stored page: the table, row and cell objects written from the table's shape, new tables in
// new paragraphs, and the table edits.
//
// A stored table is a table object whose child list holds its rows, each row's child list its cells and
// each cell's child list its paragraphs; the table carries the column widths, which columns are locked
// and whether its borders show (the reader's layouts are in document/content.cpp). What the writer puts
// into the objects it writes, every one stamped with the same edit time (Time32):
//   table  0x00060022: 0x14001D7A time; 0x14001D57 row count u32; 0x14001D58 column count u32;
//          0x1C001D66 widths (a count byte, then each width / 36 as f32); 0x1C001D7D locks (a count
//          byte, then ceil(count / 8) bytes, column i in bit i mod 8 of byte i / 8); 0x08001D5E borders
//          (shown when the plan leaves them open); a new table also 0x14001C3E = 1 and 0x14001C84 = 1;
//          then 0x24001C20 the rows. The locks and borders are removed before they are written again,
//          so they follow the other properties of a rewritten table.
//   row    0x00060023: a new row starts with 0x14001D7A alone; every row of the plan then gets
//          0x24001C20 its cells and 0x14001D7A.
//   cell   0x00060024, new cells only: 0x14001D7A; 0x0C001C13 = 0; 0x0C001C03 = 1; 0x88001C91 (true);
//          0x1C001C12 indents (a count byte, three zero bytes, then each indent / 36 as f32);
//          0x14001E26 shading u32, when the cell has one.
//   paragraph holding a new table: 0x24001C1F the table alone, 0x14001D7A.
// References are CompactIDs of the holder's own global ID table. Rows and cells a table edit removes are
// only dropped from their parents' child lists: the commit lets go of what nothing reaches any more.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <span>
#include <vector>

#include "onestore/op/apply.hpp"
#include "onestore/op/insertion.hpp"
#include "onestore/op/properties.hpp"
#include "onestore/page/op/edit.hpp"
#include "onestore/page/page.hpp"

namespace onestore {

inline constexpr const char* kSelectTable = "Select a table";
inline constexpr const char* kSelectTableCell = "Select a table cell";
inline constexpr const char* kAnchorRowMissing = "The anchor row is not in the table";
inline constexpr const char* kRowShape = "Every table row has one cell per column";
inline constexpr const char* kColumnShape = "A new column has one cell per row";
inline constexpr const char* kTableKeepsRow = "A table keeps a row; delete the table instead";
inline constexpr const char* kTableKeepsColumn = "Choose a column of a table with several";
inline constexpr const char* kColumnCount = "Give every column its width";
inline constexpr const char* kTableShape = "A table needs at least one row and one column";
inline constexpr const char* kCellNeedsIndents = "A table cell needs an indentation table";
// A stored table whose rows do not all reach its column count cannot be written back as it is; deleting
// such a row is still allowed, since it mends the table.
inline constexpr const char* kStoredRowShape = "This table has a row without one cell per column";
// The writer's own guard: a plan listing a row or cell twice would store a table no reader accepts.
inline constexpr const char* kRepeatedTablePart = "A table lists a row or cell twice";

// One row of a table's shape: its identity and its cells' identities, in order.
struct StoredTableRow {
  ExGuid id;
  std::vector<ExGuid> cells;
  friend bool operator==(const StoredTableRow&, const StoredTableRow&) = default;
};

// What a new cell is written with: its indentation table (points) and its shading.
struct NewCellFormat {
  std::vector<float> indents;
  std::optional<std::uint32_t> shading;
  friend bool operator==(const NewCellFormat&, const NewCellFormat&) = default;
};

// The shape a table is written with. Rows and cells not named among the new ones must be stored objects.
struct StoredTablePlan {
  std::vector<StoredTableRow> rows;
  std::vector<TableColumn> columns;
  std::set<ExGuid> new_rows;
  std::map<ExGuid, NewCellFormat> new_cells;
  std::optional<bool> borders;
};

// The objects that give `table` the shape of `plan`: without `paragraph` the stored table is rewritten;
// with it the table is created with that identity and becomes the paragraph's only content. Failures:
// those of edit_time_now and encode_measurements (a width or indent not finite, over 255 of them),
// kRepeatedTablePart, "Page content is unavailable" for a stored table, row or paragraph the revision
// lacks, "Object does not contain editable properties", and those of the property editors.
Result<ObjectChanges> write_stored_table(const WorkingRevision& working, const ExGuid& table,
                                         const std::optional<ExGuid>& paragraph, const StoredTablePlan& plan);

// Gives a stored cell `shading` and `indents` (points), given what it stores now; only what differs is
// written, and the cell alone gets the edit time. kCellNeedsIndents for an indentation table that would
// become empty; the other failures are bare.
OpResult edit_table_cell(const PageOpContext& context, const ExGuid& cell, const std::optional<std::uint32_t>& stored_shading,
                         std::span<const float> stored_indents, const std::optional<std::uint32_t>& shading,
                         std::span<const float> indents);

// Rewrites the stored table `table` to `plan` and applies the changes.
OpResult apply_table_edit_op(const PageOpContext& context, const ExGuid& table, const StoredTablePlan& plan);

// Creates the new `table` with the shape of `plan` as the content of the stored paragraph `paragraph`.
OpResult insert_table_op(const PageOpContext& context, const Table& table, const ExGuid& paragraph,
                         const StoredTablePlan& plan);

// Whether every column is at least 36 points wide, its width finite.
bool columns_wide_enough(std::span<const TableColumn> columns);

// Each identity new to the page and used once among `identities`: not repeated, not the zero GUID and not
// an object of the page, else AlreadyExists of the first that is not.
OpResult require_new_identities(const PageOpContext& context, std::span<const ExGuid> identities);

// The format a new cell is written with: its own indents, else `default_indents`, and its own shading.
NewCellFormat new_cell_format(const TableCell& cell, std::span<const float> default_indents);

// The shape check of a page-model table, nested tables included: none when it is well formed, else one
// of kTableShape, kTableColumnWidth (insertion.hpp) and kRowShape.
std::optional<const char*> check_table(const Table& table);

// Creates `table` (rows, cells and their paragraphs) as the content of the new paragraph `paragraph`.
// The shape (check_table) and cells without paragraphs (kCellNeedsParagraph) are refused, and the table,
// its rows, its cells and everything in them need new identities, each used once (AlreadyExists), before
// anything is written.
OpResult add_table_content(const PageOpContext& context, const Table& table, const ExGuid& paragraph);

// Carries one table edit out on the stored table `table`: the new shape is checked, written, and the new
// cells are filled with their paragraphs. Failures as their messages above say; Rows and Column edits
// write the table before they fill its cells, so a failure there leaves the rewritten table for the edit
// applier to take back.
OpResult apply_table_edit(const PageOpContext& context, const ExGuid& table, const TableEdit& edit);

OpResult apply_table(const PageOpContext& context, const page_op::Table& op);

}  // namespace onestore
