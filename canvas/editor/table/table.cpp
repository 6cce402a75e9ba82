// Tables found in an outline and the small builders of new tables, rows and cells.
#include "canvas/editor/table/table.hpp"

#include <map>
#include <utility>

#include "canvas/document/walk.hpp"
#include "onestore/onestore.hpp"

namespace canvas {

std::optional<ElementRef> find_table(const OutlineDocument& document, const ExGuid& table) {
  ElementWalk walk = outline_elements(document);
  while (auto element = walk.next()) {
    const onestore::Table* found = table_of(*element->paragraph);
    if (found && found->id == table) return element;
  }
  return std::nullopt;
}

std::optional<TableLocation> find_table_cell(const OutlineDocument& document, std::span<const float> indents,
                                             const ExGuid& cell) {
  // The indents and depth of every cell list met so far; a table's cells are met before their content.
  struct CellList {
    std::span<const float> indents;
    std::uint32_t depth = 0;
  };
  std::map<ExGuid, CellList> lists;
  ElementWalk walk = outline_elements(document);
  while (auto element = walk.next()) {
    const onestore::Table* table = table_of(*element->paragraph);
    if (!table) continue;
    CellList container{indents, 0};
    if (const auto* in_cell = std::get_if<container::Cell>(&element->container)) {
      const auto found = lists.find(in_cell->id);
      if (found == lists.end()) continue;  // the walk meets a cell's table only after the cell
      container = found->second;
    }
    for (std::uint64_t r = 0; r < table->rows.size(); ++r) {
      const auto& cells = table->rows[r].cells;
      for (std::uint64_t c = 0; c < cells.size(); ++c) {
        if (cells[c].id == cell) {
          return TableLocation{element->container, container.indents, element->position, element->paragraph, r, c,
                               container.depth + 1};
        }
        lists.insert_or_assign(cells[c].id, CellList{cells[c].indents, container.depth + 1});
      }
    }
  }
  return std::nullopt;
}

EditResult<PageParagraph> new_table_element(const PageParagraph& model, std::uint64_t columns,
                                            std::vector<onestore::TableRow> rows) {
  auto table_id = onestore::new_ex_guid();
  if (!table_id) return std::unexpected(table_id.error());
  auto element_id = onestore::new_ex_guid();
  if (!element_id) return std::unexpected(element_id.error());
  onestore::Table table;
  table.id = *table_id;
  table.columns.assign(columns, onestore::TableColumn{kTableColumnWidth, false});
  table.rows = std::move(rows);
  table.borders = true;
  PageParagraph out;
  out.id = *element_id;
  out.level = model.level;
  out.parent = model.parent;
  out.format = model.format;
  out.content = std::move(table);
  return out;
}

EditResult<onestore::TableCell> new_table_cell(std::vector<float> indents, std::optional<std::uint32_t> shading,
                                               std::vector<PageParagraph> paragraphs) {
  auto id = onestore::new_ex_guid();
  if (!id) return std::unexpected(id.error());
  onestore::TableCell cell;
  cell.id = *id;
  cell.indents = std::move(indents);
  cell.shading = shading;
  cell.paragraphs = std::move(paragraphs);
  return cell;
}

EditResult<std::vector<onestore::TableCell>> single_element_cells(std::vector<PageParagraph> elements,
                                                                  std::span<const float> indents) {
  std::vector<onestore::TableCell> out;
  out.reserve(elements.size());
  for (PageParagraph& element : elements) {
    std::vector<PageParagraph> alone;
    alone.push_back(std::move(element));
    auto cell = new_table_cell({indents.begin(), indents.end()}, std::nullopt, std::move(alone));
    if (!cell) return std::unexpected(cell.error());
    out.push_back(std::move(*cell));
  }
  return out;
}

EditResult<onestore::TableRow> new_table_row(std::vector<onestore::TableCell> cells) {
  auto id = onestore::new_ex_guid();
  if (!id) return std::unexpected(id.error());
  return onestore::TableRow{*id, std::move(cells)};
}

EditResult<onestore::TableCell> empty_cell_like(const onestore::TableCell& model) {
  Format format;
  ElementWalk walk = paragraph_elements(model.paragraphs);
  while (auto element = walk.next()) {
    const auto* text = text_object(*element->paragraph);
    if (!text) continue;
    auto run = onestore::run_at(text->text, 0);
    if (!run) return std::unexpected(run.error());
    format = (*run)->format;
    break;
  }
  auto paragraph = with_new_identity(onestore::rich_text_with_format("", std::move(format)), Format{});
  if (!paragraph) return std::unexpected(paragraph.error());
  std::vector<PageParagraph> paragraphs;
  paragraphs.push_back(std::move(*paragraph));
  return new_table_cell(model.indents, model.shading, std::move(paragraphs));
}

EditResult<OutlineSelection> cell_content_selection(const OutlineDocument& document, const onestore::TableCell& cell) {
  // The cell's text paragraphs, first and last, in document order.
  const PageParagraph* first = nullptr;
  const PageParagraph* last = nullptr;
  ElementWalk inner = paragraph_elements(cell.paragraphs);
  while (auto element = inner.next()) {
    if (!text_object(*element->paragraph)) continue;
    if (!first) first = element->paragraph;
    last = element->paragraph;
  }
  if (!first) return std::unexpected(EditError::InvalidRange);
  std::optional<std::uint64_t> anchor;
  std::optional<std::uint64_t> focus;
  std::uint64_t index = 0;
  ElementWalk walk = outline_elements(document);
  while (auto element = walk.next()) {
    if (!text_object(*element->paragraph)) continue;
    if (element->paragraph->id == first->id) anchor = index;
    if (element->paragraph->id == last->id) focus = index;
    ++index;
  }
  if (!anchor || !focus) return std::unexpected(EditError::InvalidRange);
  const std::uint32_t end = leaf_length(leaf_text(*last));
  return OutlineSelection{*anchor, 0, *focus, end, 0, 0};
}

float stored_table_width(float width) {
  const float units = width / 36.0f;
  return units * 36.0f;
}

}  // namespace canvas
