// A new table at the caret, and the Tab and Enter keys in and around tables.
#include <algorithm>
#include <set>
#include <utility>

#include "canvas/document/copies.hpp"
#include "canvas/document/edits.hpp"
#include "canvas/document/walk.hpp"
#include "canvas/editor/caret.hpp"
#include "canvas/editor/deletion.hpp"
#include "canvas/editor/edits.hpp"
#include "canvas/editor/equations.hpp"
#include "canvas/editor/insert.hpp"
#include "canvas/editor/links.hpp"
#include "canvas/editor/object_identities.hpp"
#include "canvas/editor/pointer.hpp"
#include "canvas/editor/table/table.hpp"
#include "canvas/editor/typing.hpp"
#include "onestore/onestore.hpp"

namespace canvas {

namespace table_keys_detail {

std::unexpected<EditorError> edit_failure(EditError error) {
  return std::unexpected(EditorError{editor_error::Edit{error}});
}

TableStatus changed(EditorStatus status) {
  if (!status) return std::unexpected(status.error());
  return TableOutcome::Changed;
}

OutlineSelection caret_at(std::uint64_t element) { return OutlineSelection{element, 0, element, 0, 0, 0}; }

// The text leaves before the paragraph in document order (the paragraph must be in the document).
std::uint64_t leaves_before(const OutlineDocument& document, const ExGuid& paragraph) {
  const auto found = element_of_identity(document, paragraph);
  if (!found) onestore::end_on_broken("table location invariant", "the located table is in the document");
  return found->leaves_before;
}

// The character format in force at a caret offset of a text.
EditResult<Format> format_at(const FormattedText& text, std::uint32_t offset) {
  auto run = onestore::run_at(text, offset);
  if (!run) return std::unexpected(run.error());
  return (*run)->format;
}

// The paragraph P split at the caret: the part before (P), the part after (a new paragraph in the
// character format at the caret) and the paragraphs that followed P as its children, now the new one's.
EditResult<DocumentSplice> split_at(const OutlineDocument& document, const TextPosition& caret, const Format& format) {
  std::vector<FormattedText> halves;
  halves.push_back(onestore::rich_text_with_format("", format));
  halves.push_back(onestore::rich_text_with_format("", format));
  // At a caret nothing is joined, so no style is needed.
  return replace_in_document(document, TextRange{caret, caret}, std::move(halves), Format{});
}

// A cell paragraph stands at the top of its cell's list.
PageParagraph at_cell_top(PageParagraph paragraph) {
  paragraph.level = 1;
  paragraph.parent.reset();
  return paragraph;
}

// The paragraphs moved into a list of their own: the first and every one whose parent stays behind go to
// level 1 with no parent, their children moving with them.
std::vector<PageParagraph> as_own_list(std::span<const PageParagraph> moved) {
  std::set<ExGuid> inside;
  std::map<ExGuid, Rebase> instructions;
  for (const PageParagraph& paragraph : moved) {
    if (!paragraph.parent || !inside.contains(*paragraph.parent)) {
      instructions.emplace(paragraph.id, Rebase{std::nullopt, 1 - static_cast<std::int32_t>(paragraph.level)});
    }
    inside.insert(paragraph.id);
  }
  std::map<ExGuid, std::int32_t> shifts;
  std::vector<PageParagraph> out;
  rebase_paragraphs(moved, instructions, {}, {}, shifts, out);
  return out;
}

// The text paragraph with fresh identities for itself and its text.
EditResult<PageParagraph> with_new_identities(PageParagraph paragraph) {
  auto id = onestore::new_ex_guid();
  if (!id) return std::unexpected(id.error());
  auto text_id = onestore::new_ex_guid();
  if (!text_id) return std::unexpected(text_id.error());
  paragraph.id = *id;
  text_object(paragraph)->id = *text_id;
  return paragraph;
}

const onestore::Table& table_at(const TableLocation& location) { return *table_of(*location.element); }

// The table paragraph of the location replaced by `paragraphs`, with the caret at a leaf.
EditorStatus replace_table(PageEditor& editor, const LayoutContext& context, const TableLocation& location,
                           std::vector<PageParagraph> paragraphs, std::uint64_t caret) {
  DocumentSplice splice{std::move(paragraphs), location.container, location.position, location.position + 1, {}};
  return perform_edit(editor, context, std::move(splice), caret_at(caret));
}

// A row of cells each empty like the cell of the table's last row in its column.
EditResult<onestore::TableRow> row_like_last(const onestore::Table& table) {
  std::vector<onestore::TableCell> cells;
  for (const onestore::TableCell& model : table.rows.back().cells) {
    auto cell = empty_cell_like(model);
    if (!cell) return std::unexpected(cell.error());
    cells.push_back(std::move(*cell));
  }
  return new_table_row(std::move(cells));
}

// A row appended like the last one; the caret goes to the new row's first cell.
EditorStatus grow_by_row(PageEditor& editor, const LayoutContext& context, const TableLocation& location) {
  const OutlineDocument& document = active_outline(editor).document;
  const onestore::Table& table = table_at(location);
  auto row = row_like_last(table);
  if (!row) return edit_failure(row.error());
  PageParagraph copy = *location.element;
  std::get<onestore::Table>(copy.content).rows.push_back(std::move(*row));
  const std::uint64_t caret =
      leaves_before(document, location.element->id) + count_leaves(std::span<const PageParagraph>(location.element, 1));
  std::vector<PageParagraph> paragraphs;
  paragraphs.push_back(std::move(copy));
  return replace_table(editor, context, location, std::move(paragraphs), caret);
}

// Tab in the last cell of a one-row table: the text after the caret, and what follows it in the cell,
// moves into a new column's cell.
EditorStatus grow_by_column(PageEditor& editor, const LayoutContext& context, const TableLocation& location,
                            const TextPosition& caret) {
  const OutlineDocument& document = active_outline(editor).document;
  const onestore::TableCell& cell = table_at(location).rows[location.row].cells[location.cell];
  auto text = paragraph_text(document, caret.element);
  if (!text) return edit_failure(EditError::InvalidRange);
  auto format = format_at(*text, caret.offset);
  if (!format) return edit_failure(format.error());
  auto split = split_at(document, caret, *format);
  if (!split) return edit_failure(split.error());
  // The cell's list with the split applied; the part after the caret is at split->start + 1.
  std::vector<PageParagraph> list(cell.paragraphs.begin(), cell.paragraphs.begin() + static_cast<std::ptrdiff_t>(split->start));
  list.insert(list.end(), split->paragraphs.begin(), split->paragraphs.end());
  list.insert(list.end(), cell.paragraphs.begin() + static_cast<std::ptrdiff_t>(split->end), cell.paragraphs.end());
  const std::uint64_t cut = split->start + 1;
  auto moved = as_own_list(std::span<const PageParagraph>(list).subspan(cut));
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(cut), list.end());
  auto fresh = new_table_cell(cell.indents, cell.shading, std::move(moved));
  if (!fresh) return edit_failure(fresh.error());

  PageParagraph copy = *location.element;
  auto& table = std::get<onestore::Table>(copy.content);
  onestore::TableCell& own = table.rows[location.row].cells[location.cell];
  own.paragraphs = std::move(list);
  table.rows[location.row].cells.push_back(std::move(*fresh));
  table.columns.push_back(onestore::TableColumn{kTableColumnWidth, false});
  std::vector<PageParagraph> paragraphs;
  paragraphs.push_back(std::move(copy));
  return replace_table(editor, context, location, std::move(paragraphs), caret.element + 1);
}

// Tab with the caret in a cell: the next or previous cell's content selected, or the table grown.
TableStatus tab_in_cell(PageEditor& editor, const LayoutContext& context, const TableLocation& location,
                        const TextPosition& caret, bool shift) {
  const onestore::Table& table = table_at(location);
  const std::uint64_t columns = table.columns.size();
  const std::uint64_t count = columns * table.rows.size();
  const std::uint64_t i = location.row * columns + location.cell;
  std::uint64_t target = 0;
  if (shift) {
    if (i == 0) return TableOutcome::Unchanged;
    target = i - 1;
  } else if (i + 1 < count) {
    target = i + 1;
  } else if (table.rows.size() == 1) {
    return changed(grow_by_column(editor, context, location, caret));
  } else {
    return changed(grow_by_row(editor, context, location));
  }
  const auto& cells = table.rows[target / columns].cells;
  if (target % columns >= cells.size()) return edit_failure(EditError::InvalidStructure);
  auto selection = cell_content_selection(active_outline(editor).document, cells[target % columns]);
  if (!selection) return edit_failure(selection.error());
  if (!set_selection(editor, *selection)) return edit_failure(EditError::InvalidRange);
  return TableOutcome::Changed;
}

// Tab inside a paragraph's text outside any table: the paragraph becomes a one-row table of the text
// before and the text after the caret.
EditorStatus paragraph_to_table(PageEditor& editor, const LayoutContext& context, const TextPosition& caret) {
  const EditableOutline& outline = active_outline(editor);
  const OutlineDocument& document = outline.document;
  const auto found = find_element(document, caret.element);
  if (!found) return edit_failure(EditError::InvalidRange);
  const PageParagraph model = *found->paragraph;
  auto format = format_at(leaf_text(model), caret.offset);
  if (!format) return edit_failure(format.error());
  auto split = split_at(document, caret, *format);
  if (!split) return edit_failure(split.error());
  std::vector<PageParagraph>& parts = split->paragraphs;
  // The part before goes into a cell under new identities: the store is told of a new table with new
  // paragraphs and of P's removal, never of P inside the table that replaces it.
  if (auto renamed = with_new_identities(std::move(parts[0])); renamed) {
    parts[0] = std::move(*renamed);
  } else {
    return edit_failure(renamed.error());
  }
  std::vector<PageParagraph> halves;
  for (std::size_t i = 0; i < 2; ++i) halves.push_back(at_cell_top(std::move(parts[i])));
  auto cells = single_element_cells(std::move(halves), outline.indents);
  if (!cells) return edit_failure(cells.error());
  const ExGuid after = (*cells)[1].paragraphs.front().id;
  auto row = new_table_row(std::move(*cells));
  if (!row) return edit_failure(row.error());
  std::vector<onestore::TableRow> rows;
  rows.push_back(std::move(*row));
  auto table = new_table_element(model, 2, std::move(rows));
  if (!table) return edit_failure(table.error());
  // What hung under the part that went into the second cell now hangs under the table.
  std::vector<PageParagraph> followers =
      reparent_elements({std::make_move_iterator(parts.begin() + 2), std::make_move_iterator(parts.end())}, after,
                        table->id);
  std::vector<PageParagraph> paragraphs;
  paragraphs.reserve(followers.size() + 1);
  paragraphs.push_back(std::move(*table));
  paragraphs.insert(paragraphs.end(), std::make_move_iterator(followers.begin()),
                    std::make_move_iterator(followers.end()));
  split->paragraphs = std::move(paragraphs);
  return perform_edit(editor, context, std::move(*split), caret_at(caret.element + 1));
}

// Where the collapsed caret stands when it is in a cell; none outside tables.
std::optional<TableLocation> caret_cell(const EditableOutline& outline, const TextPosition& caret) {
  const auto found = find_element(outline.document, caret.element);
  if (!found) return std::nullopt;
  const auto* cell = std::get_if<container::Cell>(&found->container);
  if (!cell) return std::nullopt;
  return find_table_cell(outline.document, outline.indents, cell->id);
}

bool all_empty_paragraphs(const onestore::TableRow& row) {
  return std::ranges::all_of(row.cells, [](const onestore::TableCell& cell) {
    return std::ranges::all_of(cell.paragraphs, [](const PageParagraph& paragraph) {
      const auto* text = text_object(paragraph);
      return text && text->text.text.empty();
    });
  });
}

// The cell's last text leaf, in document order.
const PageParagraph* last_leaf(const onestore::TableCell& cell) {
  const PageParagraph* last = nullptr;
  ElementWalk walk = paragraph_elements(cell.paragraphs);
  while (auto element = walk.next()) {
    if (text_object(*element->paragraph)) last = element->paragraph;
  }
  return last;
}

// Enter in the table's last row: the empty row removed with two paragraphs after the table, or a row
// added at the end of the last cell; none when Enter does neither here.
std::optional<TableStatus> enter_in_last_row(PageEditor& editor, const LayoutContext& context,
                                             const TableLocation& location, const TextPosition& caret) {
  const EditableOutline& outline = active_outline(editor);
  const onestore::Table& table = table_at(location);
  if (location.row + 1 != table.rows.size()) return std::nullopt;
  const onestore::TableRow& row = table.rows.back();
  const auto found = find_element(outline.document, caret.element);
  if (!found) return edit_failure(EditError::InvalidRange);
  const PageParagraph& paragraph = *found->paragraph;

  const bool at_row_start = location.cell == 0 && caret.offset == 0 && !row.cells.empty() &&
                            !row.cells.front().paragraphs.empty() && row.cells.front().paragraphs.front().id == paragraph.id;
  if (location.row != 0 && at_row_start && all_empty_paragraphs(row)) {
    PageParagraph shortened = *location.element;
    std::get<onestore::Table>(shortened.content).rows.pop_back();
    std::vector<PageParagraph> paragraphs;
    paragraphs.push_back(std::move(shortened));
    for (int i = 0; i < 2; ++i) {
      auto fresh = paragraph_like(editor.definitions, paragraph, editor.default_font);
      if (!fresh) return edit_failure(fresh.error());
      fresh->level = location.element->level;
      fresh->parent = location.element->parent;
      fresh->format = location.element->format;
      paragraphs.push_back(std::move(*fresh));
    }
    const std::uint64_t caret_at_second = leaves_before(outline.document, location.element->id) +
                                          count_leaves(std::span<const PageParagraph>(paragraphs.data(), 1)) + 1;
    return changed(replace_table(editor, context, location, std::move(paragraphs), caret_at_second));
  }
  const PageParagraph* last = last_leaf(row.cells[location.cell]);
  const bool at_end = location.cell + 1 == row.cells.size() && last && last->id == paragraph.id &&
                      caret.offset == leaf_length(leaf_text(paragraph));
  if (at_end) return changed(grow_by_row(editor, context, location));
  return std::nullopt;
}

}  // namespace table_keys_detail

TableStatus insert_table_at_caret(PageEditor& editor, const LayoutContext& context, std::uint64_t rows,
                                  std::uint64_t columns) {
  using namespace table_keys_detail;
  if (rows == 0 || columns == 0) return TableOutcome::Unchanged;
  const EditableOutline& outline = active_outline(editor);
  if (outline.title) return TableOutcome::Unchanged;
  const OutlineDocument& document = outline.document;
  const TextPosition caret = ordered_selection(outline.selection).start;
  const auto found = find_element(document, caret.element);
  if (!found) return edit_failure(EditError::InvalidRange);
  const PageParagraph model = *found->paragraph;
  const FormattedText& text = leaf_text(model);
  const std::uint32_t length = leaf_length(text);
  auto format = format_at(text, caret.offset);
  if (!format) return edit_failure(format.error());

  std::vector<onestore::TableRow> table_rows;
  for (std::uint64_t r = 0; r < rows; ++r) {
    std::vector<PageParagraph> empties;
    for (std::uint64_t c = 0; c < columns; ++c) {
      auto paragraph = with_new_identity(onestore::rich_text_with_format("", *format), model.format);
      if (!paragraph) return edit_failure(paragraph.error());
      empties.push_back(std::move(*paragraph));
    }
    auto cells = single_element_cells(std::move(empties), outline.indents);
    if (!cells) return edit_failure(cells.error());
    auto row = new_table_row(std::move(*cells));
    if (!row) return edit_failure(row.error());
    table_rows.push_back(std::move(*row));
  }
  auto table = new_table_element(model, columns, std::move(table_rows));
  if (!table) return edit_failure(table.error());

  auto list = container_paragraphs(document, found->container);
  if (!list) return edit_failure(list.error());
  const bool has_children = std::ranges::any_of(list->paragraphs, [&](const PageParagraph& p) { return p.parent == model.id; });
  const std::uint64_t i = found->position;
  DocumentSplice splice;
  std::uint64_t first_cell = caret.element;
  if (caret.offset == 0 && length == 0 && !has_children) {
    splice = DocumentSplice{{std::move(*table)}, found->container, i, i + 1, {}};
  } else if (caret.offset == 0 && length > 0) {
    splice = DocumentSplice{{std::move(*table)}, found->container, i, i, {}};
  } else if (caret.offset == length) {
    splice = DocumentSplice{{std::move(*table)}, found->container, i + 1, i + 1, {}};
    first_cell = caret.element + 1;
  } else {
    auto split = split_at(document, caret, *format);
    if (!split) return edit_failure(split.error());
    split->paragraphs.insert(split->paragraphs.begin() + 1, std::move(*table));
    splice = std::move(*split);
    first_cell = caret.element + 1;
  }
  return changed(perform_edit(editor, context, std::move(splice), caret_at(first_cell)));
}

TableStatus tab_key(PageEditor& editor, const LayoutContext& context, bool shift) {
  using namespace table_keys_detail;
  if (active_outline(editor).title && !shift) return changed(focus_and_select(editor, context));
  // A Tab ends the word before it as a space does: a web address there becomes a link first.
  if (const OutlineSelection& caret = active_outline(editor).selection; !shift && caret.collapsed()) {
    auto linked = link_after_typing(editor, context, caret.focus_element, caret.focus_offset);
    if (!linked) return std::unexpected(linked.error());
  }
  const EditableOutline& outline = active_outline(editor);
  const OutlineSelection& selection = outline.selection;
  const TextPosition focus{selection.focus_element, selection.focus_offset};
  if (const auto location = caret_cell(outline, focus)) return tab_in_cell(editor, context, *location, focus, shift);
  if (shift || !selection.collapsed() || selection.focus_offset == 0) {
    return changed(change_indent(editor, context, shift));
  }
  return changed(paragraph_to_table(editor, context, focus));
}

TableStatus enter_key(PageEditor& editor, const LayoutContext& context, bool shift) {
  using namespace table_keys_detail;
  // A caret at a link's label start goes in front of the whole link first, so that the split (or the
  // line break) leaves the link whole on one line.
  settle_caret_at_link(editor);
  {
    // Inside a link, between its start and its end, Enter does nothing.
    const OutlineSelection& selection = active_outline(editor).selection;
    if (selection.collapsed()) {
      if (const auto link = caret_link(editor, selection.focus_element, selection.focus_offset)) {
        const std::uint32_t start = link->field_range ? link->field_range->first : link->label_start;
        if (start < selection.focus_offset && selection.focus_offset < link->label_end) return TableOutcome::Unchanged;
      }
    }
  }
  if (shift) return changed(insert_text_at_selection(editor, context, "\v"));
  if (auto adjusted = adjust_selection_for_equations(editor); !adjusted) return edit_failure(adjusted.error());
  if (active_outline(editor).title) return changed(focus_and_select(editor, context));
  if (const OutlineSelection& selection = active_outline(editor).selection; selection.collapsed()) {
    auto linked = link_after_typing(editor, context, selection.focus_element, selection.focus_offset);
    if (!linked) return std::unexpected(linked.error());
    auto broken = equation_line_break(editor, context);
    if (!broken) return std::unexpected(broken.error());
    if (*broken) return TableOutcome::Changed;
  }
  const EditableOutline& outline = active_outline(editor);
  if (outline.selection.collapsed()) {
    const TextPosition caret{outline.selection.focus_element, outline.selection.focus_offset};
    if (const auto location = caret_cell(outline, caret)) {
      if (auto done = enter_in_last_row(editor, context, *location, caret)) return std::move(*done);
    }
  }
  return changed(split_paragraph(editor, context));
}

}  // namespace canvas
