// The stored-table writer, cell edits, the two table entries, the shape check of a page-model table and
// new tables in new paragraphs (the objects written are laid out in table.hpp).
#include "onestore/op/table.hpp"

#include <algorithm>
#include <cmath>

#include "onestore/edit/paragraph.hpp"
#include "onestore/op/apply_entries.hpp"
#include "onestore/op/structure.hpp"
#include "onestore/page/op/resolve.hpp"
#include "onestore/read/schema.hpp"
#include "onestore/section/edits.hpp"
#include "onestore/section/pages/stored.hpp"

namespace onestore {

namespace {

constexpr std::uint32_t kTrueBit = 0x80000000u;

// The count byte, then one bit per column, least significant first.
std::vector<std::uint8_t> locked_columns_value(std::span<const TableColumn> columns) {
  std::vector<std::uint8_t> out(1 + (columns.size() + 7) / 8, 0);
  out[0] = static_cast<std::uint8_t>(columns.size());  // the widths' encoding refused more than 255
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (columns[i].locked) out[1 + i / 8] |= static_cast<std::uint8_t>(1u << (i % 8));
  }
  return out;
}

std::vector<float> column_widths(std::span<const TableColumn> columns) {
  std::vector<float> out;
  out.reserve(columns.size());
  for (const TableColumn& column : columns) out.push_back(column.width);
  return out;
}

// Every row and cell once, the table itself included.
bool lists_each_part_once(const ExGuid& table, const StoredTablePlan& plan) {
  std::set<ExGuid> seen{table};
  for (const StoredTableRow& row : plan.rows) {
    if (!seen.insert(row.id).second) return false;
    for (const ExGuid& cell : row.cells) {
      if (!seen.insert(cell).second) return false;
    }
  }
  return true;
}

Result<void> add_new_cell(const ExGuid& cell, const NewCellFormat& format, const std::vector<std::uint8_t>& time,
                          ObjectChanges& changes) {
  auto indents = encode_measurements(format.indents, 4);
  if (!indents) return std::unexpected(indents.error());
  std::vector<PropertyUpdate> values{
      {kModifiedPid, time},
      {kBodyTextAlignmentPid, {0}},
      {kLevelPid, {1}},
      {kEnforceOutlineStructureFlag, {}},
      {kIndentsPid, std::move(*indents)},
  };
  if (format.shading) values.push_back({kCellShadingPid, le_value(*format.shading, 4)});
  return add_new_object(cell, kCellJcid, values, changes);
}

// Sets `list` (object references) and the edit time on `object` in one update.
Result<void> set_children_and_time(EditableObject& object, std::uint32_t list_id, std::span<const ExGuid> list,
                                   const std::vector<std::uint8_t>& time) {
  auto references = references_value(object, list);
  if (!references) return std::unexpected(references.error());
  const PropertyUpdateView updates[] = {{list_id, *references}, {kModifiedPid, time}};
  return patch_properties(object.bytes, updates);
}

}  // namespace

bool columns_wide_enough(std::span<const TableColumn> columns) {
  return std::ranges::all_of(columns, [](const TableColumn& c) { return std::isfinite(c.width) && c.width >= 36.0f; });
}

Result<ObjectChanges> write_stored_table(const WorkingRevision& working, const ExGuid& table,
                                         const std::optional<ExGuid>& paragraph, const StoredTablePlan& plan) {
  auto now = edit_stamp();
  if (!now) return std::unexpected(now.error());
  const std::vector<std::uint8_t> time = le_value(*now, 4);
  if (!lists_each_part_once(table, plan)) return fail(kRepeatedTablePart, 0);

  ObjectChanges changes;
  for (const StoredTableRow& row : plan.rows) {
    for (const ExGuid& cell : row.cells) {
      const auto format = plan.new_cells.find(cell);
      if (format == plan.new_cells.end()) continue;
      if (auto added = add_new_cell(cell, format->second, time, changes); !added) return std::unexpected(added.error());
    }
    if (plan.new_rows.contains(row.id)) {
      const PropertyUpdate stamp{kModifiedPid, time};
      if (auto added = add_new_object(row.id, kRowJcid, std::span(&stamp, 1), changes); !added) {
        return std::unexpected(added.error());
      }
    }
  }
  if (paragraph) {
    if (auto added = add_new_object(table, kTableJcid, {}, changes); !added) return std::unexpected(added.error());
  }

  auto widths = encode_measurements(column_widths(plan.columns), 1);
  if (!widths) return std::unexpected(widths.error());
  std::vector<PropertyUpdate> table_values{
      {kModifiedPid, time},
      {kRowCountPid, le_value(plan.rows.size(), 4)},
      {kColumnCountPid, le_value(plan.columns.size(), 4)},
      {kColumnWidthsPid, std::move(*widths)},
      {kColumnsLockedPid, locked_columns_value(plan.columns)},
      {plan.borders.value_or(true) ? (kBordersVisiblePid | kTrueBit) : kBordersVisiblePid, {}},
  };
  if (paragraph) {
    table_values.push_back({kAlignmentInParentPid, le_value(1, 4)});
    table_values.push_back({kAlignmentSelfPid, le_value(1, 4)});
  }

  std::vector<ExGuid> rows;
  rows.reserve(plan.rows.size());
  for (const StoredTableRow& row : plan.rows) {
    rows.push_back(row.id);
    auto entry = change_entry(changes, working, row.id);
    if (!entry) return std::unexpected(entry.error());
    if (auto set = set_children_and_time(**entry, kChildrenPid, row.cells, time); !set) return std::unexpected(set.error());
  }

  auto entry = change_entry(changes, working, table);
  if (!entry) return std::unexpected(entry.error());
  EditableObject& stored_table = **entry;
  auto row_references = references_value(stored_table, rows);
  if (!row_references) return std::unexpected(row_references.error());
  const std::uint32_t rewritten[] = {kColumnsLockedPid, kBordersVisiblePid};
  if (auto removed = replace_properties(stored_table.bytes, rewritten); !removed) return std::unexpected(removed.error());
  if (auto patched = patch_properties(stored_table.bytes, property_update_views(table_values)); !patched) {
    return std::unexpected(patched.error());
  }
  const PropertyUpdateView children{kChildrenPid, *row_references};
  if (auto patched = patch_properties(stored_table.bytes, std::span(&children, 1)); !patched) {
    return std::unexpected(patched.error());
  }

  if (paragraph) {
    auto holder = change_entry(changes, working, *paragraph);
    if (!holder) return std::unexpected(holder.error());
    if (auto set = set_children_and_time(**holder, kContentsPid, std::span(&table, 1), time); !set) {
      return std::unexpected(set.error());
    }
  }
  return changes;
}

OpResult edit_table_cell(const PageOpContext& context, const ExGuid& cell, const std::optional<std::uint32_t>& stored_shading,
                         std::span<const float> stored_indents, const std::optional<std::uint32_t>& shading,
                         std::span<const float> indents) {
  if (auto working = working_revision_for(context); !working) return std::unexpected(working.error());
  auto now = edit_stamp();
  if (!now) return bare(now.error());
  std::vector<PropertyUpdate> updates{{kModifiedPid, le_value(*now, 4)}};
  std::vector<std::uint32_t> removed;
  if (!shading && stored_shading) removed.push_back(kCellShadingPid);
  if (shading && shading != stored_shading) updates.push_back({kCellShadingPid, le_value(*shading, 4)});
  // Floats compare as floats: a NaN always counts as a change.
  if (!std::ranges::equal(indents, stored_indents)) {
    if (indents.empty()) return bare(Error{0, kCellNeedsIndents});
    auto encoded = encode_measurements(indents, 4);
    if (!encoded) return bare(encoded.error());
    updates.push_back({kIndentsPid, std::move(*encoded)});
  }
  return apply_own_properties(context, cell, removed, updates);
}

OpResult apply_table_edit_op(const PageOpContext& context, const ExGuid& table, const StoredTablePlan& plan) {
  return apply_command(context, [&](const WorkingRevision& working) {
    return write_stored_table(working, table, std::nullopt, plan);
  });
}

OpResult insert_table_op(const PageOpContext& context, const Table& table, const ExGuid& paragraph,
                         const StoredTablePlan& plan) {
  return apply_command(context, [&](const WorkingRevision& working) {
    return write_stored_table(working, table.id, paragraph, plan);
  });
}

std::optional<const char*> check_table(const Table& table) {
  if (table.rows.empty() || table.columns.empty()) return kTableShape;
  if (!columns_wide_enough(table.columns)) return kTableColumnWidth;
  for (const TableRow& row : table.rows) {
    if (row.cells.size() != table.columns.size()) return kRowShape;
    for (const TableCell& cell : row.cells) {
      for (const PageParagraph& paragraph : cell.paragraphs) {
        if (const auto* inner = std::get_if<Table>(&paragraph.content)) {
          if (auto message = check_table(*inner)) return message;
        }
      }
    }
  }
  return std::nullopt;
}

OpResult require_new_identities(const PageOpContext& context, std::span<const ExGuid> identities) {
  auto working = working_revision_for(context);
  if (!working) return std::unexpected(working.error());
  const auto& index = (*working)->objects.revision.objects;
  std::set<ExGuid> seen;
  for (const ExGuid& id : identities) {
    if (!seen.insert(id).second || id.guid.is_zero() || index.contains(id)) return already_exists(id);
  }
  return {};
}

NewCellFormat new_cell_format(const TableCell& cell, std::span<const float> default_indents) {
  const auto& indents = cell.indents.empty() ? default_indents : std::span<const float>(cell.indents);
  return NewCellFormat{{indents.begin(), indents.end()}, cell.shading};
}

OpResult add_table_content(const PageOpContext& context, const Table& table, const ExGuid& paragraph) {
  const std::vector<float> default_indents = default_cell_indents();
  std::vector<ExGuid> identities{table.id};
  StoredTablePlan plan;
  plan.columns = table.columns;
  plan.borders = table.borders;
  for (const TableRow& row : table.rows) {
    identities.push_back(row.id);
    plan.new_rows.insert(row.id);
    StoredTableRow& stored = plan.rows.emplace_back(StoredTableRow{row.id, {}});
    for (const TableCell& cell : row.cells) {
      identities.push_back(cell.id);
      const std::vector<ExGuid> nested = paragraph_object_ids(cell.paragraphs);
      identities.insert(identities.end(), nested.begin(), nested.end());
      stored.cells.push_back(cell.id);
      plan.new_cells.insert_or_assign(cell.id, new_cell_format(cell, default_indents));
    }
  }
  if (auto message = check_table(table)) return refuse(*message);
  for (const TableRow& row : table.rows) {
    for (const TableCell& cell : row.cells) {
      if (cell.paragraphs.empty()) return refuse(kCellNeedsParagraph);
    }
  }
  if (auto fresh = require_new_identities(context, identities); !fresh) return fresh;
  if (auto written = insert_table_op(context, table, paragraph, plan); !written) return written;
  for (const TableRow& row : table.rows) {
    for (const TableCell& cell : row.cells) {
      if (auto filled = insert_paragraphs(context, cell.id, std::nullopt, cell.paragraphs); !filled) return filled;
    }
  }
  return {};
}

}  // namespace onestore
