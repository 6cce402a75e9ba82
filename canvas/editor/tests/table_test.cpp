// Tables in the editor: inserted at the caret, made from a paragraph by Tab, walked and grown by Tab and
// Enter, left by Enter, their columns fitted after edits and set by a border drag. Every change is one
// undo step that undoes and redoes exactly and whose page operations give the store the editor's page.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "canvas/editor/deletion.hpp"
#include "canvas/editor/edits.hpp"
#include "canvas/editor/journal.hpp"
#include "canvas/editor/table/table.hpp"
#include "canvas/editor/tests/editor_store_fixture.hpp"
#include "canvas/editor/tests/editor_typing_fixture.hpp"
#include "canvas/editor/typing.hpp"

namespace {
namespace table_test {

using namespace canvas;
using namespace canvas::testing;

std::string outcome_text(const TableStatus& status) {
  if (!status) return debug_text(status.error());
  return *status == TableOutcome::Changed ? "changed" : "unchanged";
}

// The n-th table of the active outline in document order.
const onestore::Table* nth_table(const PageEditor& editor, std::size_t n = 0) {
  ElementWalk walk = outline_elements(active_outline(editor).document);
  while (auto element = walk.next()) {
    if (const onestore::Table* table = table_of(*element->paragraph)) {
      if (n-- == 0) return table;
    }
  }
  return nullptr;
}

std::vector<float> widths(const onestore::Table& table) {
  std::vector<float> out;
  for (const onestore::TableColumn& column : table.columns) out.push_back(column.width);
  return out;
}

// The texts of each cell's paragraphs, row by row, a cell's paragraphs joined by "|".
std::vector<std::vector<std::string>> cell_texts(const onestore::Table& table) {
  std::vector<std::vector<std::string>> out;
  for (const onestore::TableRow& row : table.rows) {
    std::vector<std::string> cells;
    for (const onestore::TableCell& cell : row.cells) {
      std::string joined;
      for (const PageParagraph& p : cell.paragraphs) {
        if (&p != &cell.paragraphs.front()) joined += "|";
        if (const auto* text = text_object(p)) joined += text->text.text;
      }
      cells.push_back(joined);
    }
    out.push_back(cells);
  }
  return out;
}

void expect_changed(const TableStatus& status) { EXPECT_EQ(outcome_text(status), "changed"); }

// --- Inserting ---

struct InsertCase {
  const char* name;
  std::vector<std::string> texts;
  bool child = false;  // the first paragraph has a child
  OutlineSelection caret;
  std::vector<std::string> leaves_after;  // "" for the table's one cell
  std::uint64_t table_position = 0;
};

TEST(Table, InsertedAtTheCaretByItsPlaceInTheParagraph) {
  const std::vector<InsertCase> cases = {
      {"an empty paragraph is replaced", {"", "After"}, false, caret_at(0, 0), {"", "After"}, 0},
      {"an empty parent keeps its place", {"", "After"}, true, caret_at(0, 0), {"", "", "Child", "After"}, 1},
      {"in front at the start", {"Text"}, false, caret_at(0, 0), {"", "Text"}, 0},
      {"after at the end", {"Text"}, false, caret_at(0, 4), {"Text", ""}, 1},
      {"between the halves in the middle", {"Text"}, false, caret_at(0, 2), {"Te", "", "xt"}, 1},
      {"at the selection's earlier end", {"Text", "More"}, false, range_of(1, 2, 0, 2), {"Te", "", "xt", "More"}, 1},
  };
  for (const InsertCase& c : cases) {
    SCOPED_TRACE(c.name);
    Ids ids;
    std::vector<PageParagraph> paragraphs = text_paragraphs(ids, c.texts);
    if (c.child) paragraphs.insert(paragraphs.begin() + 1, text_paragraph(ids, "Child", 2, paragraphs.front().id));
    PageEditor editor = opened_paragraphs(ids, std::move(paragraphs));
    select(editor, c.caret);
    const EditorSnapshot before = snapshot(editor);
    expect_changed(insert_table_at_caret(editor, editor_context(), 1, 1));
    EXPECT_EQ(texts(editor), c.leaves_after);
    const auto& document = active_outline(editor).document;
    ASSERT_LT(c.table_position, document.paragraphs.size());
    const onestore::Table* table = table_of(document.paragraphs[c.table_position]);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(widths(*table), std::vector<float>{kTableColumnWidth});
    EXPECT_TRUE(table->borders.value_or(false));
    // The caret stands in the first cell.
    const std::uint64_t first_cell = c.table_position == 0 ? 0 : 1;
    EXPECT_EQ(active_outline(editor).selection, caret_at(first_cell, 0));
    EXPECT_EQ(editor.undo.size(), 1u);
    undo_once(editor);
    expect_restored(editor, before);
  }
}

TEST(Table, NothingIsInsertedWithoutRowsOrColumnsOrInTheTitle) {
  Ids ids;
  PageEditor editor = opened(page_of({title_object(ids, "Title"), text_outline(ids, {"Body"})}));
  for (const auto& [rows, columns] : std::vector<std::pair<std::uint64_t, std::uint64_t>>{{0, 2}, {2, 0}}) {
    expect_nothing_changes(editor, [&](PageEditor& e) -> EditorStatus {
      EXPECT_EQ(outcome_text(insert_table_at_caret(e, editor_context(), rows, columns)), "unchanged");
      return {};
    });
  }
  for (std::uint64_t i = 0; i < editor.outlines.size(); ++i) {
    if (editor.outlines[i].title) editor.active = active_outline_kind::Listed{i};
  }
  ASSERT_TRUE(active_outline(editor).title);
  expect_nothing_changes(editor, [&](PageEditor& e) -> EditorStatus {
    EXPECT_EQ(outcome_text(insert_table_at_caret(e, editor_context(), 2, 2)), "unchanged");
    return {};
  });
}

TEST(Table, NewCellsTakeTheCharacterFormatAtTheCaret) {
  Ids ids;
  FormattedText text = onestore::rich_text_with_format("Bold", Format{});
  text.spans.front().format.bold = true;
  PageEditor editor = opened_paragraphs(ids, {text_paragraph(ids, std::move(text))});
  select(editor, caret_at(0, 4));
  expect_changed(insert_table_at_caret(editor, editor_context(), 2, 3));
  const onestore::Table* table = nth_table(editor);
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->rows.size(), 2u);
  for (const onestore::TableRow& row : table->rows) {
    ASSERT_EQ(row.cells.size(), 3u);
    for (const onestore::TableCell& cell : row.cells) {
      EXPECT_EQ(cell.indents, active_outline(editor).indents);
      ASSERT_EQ(cell.paragraphs.size(), 1u);
      EXPECT_EQ(leaf_text(cell.paragraphs[0]).spans.front().format.bold, true);
    }
  }
}

// --- Tab ---

// An outline of "Before", a one-row table of the cells and "After".
PageEditor table_page(Ids& ids, std::vector<std::vector<std::string>> rows) {
  std::vector<std::vector<std::vector<PageParagraph>>> cells;
  for (const auto& row : rows) {
    std::vector<std::vector<PageParagraph>> built;
    for (const std::string& text : row) built.push_back({text_paragraph(ids, text)});
    cells.push_back(std::move(built));
  }
  std::vector<PageParagraph> paragraphs = text_paragraphs(ids, {"Before"});
  paragraphs.push_back(table_paragraph(ids, std::move(cells), 40.0f));
  paragraphs.push_back(text_paragraph(ids, "After"));
  return opened_paragraphs(ids, std::move(paragraphs));
}

TEST(Table, TabSelectsTheNextCellAndShiftTabThePreviousOne) {
  Ids ids;
  PageEditor editor = table_page(ids, {{"a", "bb"}, {"ccc", "d"}});
  // Leaves: 0 Before, 1 a, 2 bb, 3 ccc, 4 d, 5 After.
  select(editor, caret_at(1, 0));
  expect_changed(tab_key(editor, editor_context(), false));
  EXPECT_EQ(active_outline(editor).selection, range_of(2, 0, 2, 2));
  expect_changed(tab_key(editor, editor_context(), false));
  EXPECT_EQ(active_outline(editor).selection, range_of(3, 0, 3, 3));
  expect_changed(tab_key(editor, editor_context(), true));
  EXPECT_EQ(active_outline(editor).selection, range_of(2, 0, 2, 2));
  EXPECT_TRUE(editor.undo.empty()) << "moving between cells is no edit";
  select(editor, caret_at(1, 1));
  expect_nothing_changes(editor, [](PageEditor& e) -> EditorStatus {
    EXPECT_EQ(outcome_text(tab_key(e, editor_context(), true)), "unchanged");
    return {};
  });
}

TEST(Table, TabInTheLastCellOfOneRowAddsAColumn) {
  struct Grow {
    const char* name;
    std::uint32_t offset;
    std::vector<std::string> cells;
  };
  for (const Grow& g : std::vector<Grow>{{"at the end", 4, {"left", "Four", ""}},
                                         {"in the middle", 2, {"left", "Fo", "ur"}},
                                         {"at the start", 0, {"left", "", "Four"}}}) {
    SCOPED_TRACE(g.name);
    Ids ids;
    PageEditor editor = table_page(ids, {{"left", "Four"}});
    select(editor, caret_at(2, g.offset));
    const EditorSnapshot before = snapshot(editor);
    expect_changed(tab_key(editor, editor_context(), false));
    const onestore::Table* table = nth_table(editor);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(cell_texts(*table), std::vector<std::vector<std::string>>{g.cells});
    ASSERT_EQ(table->columns.size(), 3u);
    EXPECT_FALSE(table->columns[2].locked);
    // Each column fitted to its text, an empty one to the smallest width.
    const WalkInputs inputs{editor_context(), editor.definitions, {}};
    for (std::size_t c = 0; c < 3; ++c) {
      const float natural = *cell_content_width(table->rows[0].cells[c], 1, inputs);
      EXPECT_EQ(table->columns[c].width, stored_table_width(std::max(natural + 4.347f, kTableColumnWidth))) << c;
    }
    if (g.offset == 4) {
      EXPECT_EQ(table->columns[2].width, kTableColumnWidth);
    }
    EXPECT_EQ(active_outline(editor).selection, caret_at(3, 0));
    undo_once(editor);
    expect_restored(editor, before);
  }
}

TEST(Table, TabInTheLastCellOfMoreRowsAddsARowLikeTheLast) {
  Ids ids;
  PageEditor editor = table_page(ids, {{"a", "b"}, {"c", "d"}});
  // The last row's cells start in italic and bold.
  {
    onestore::Table& table = std::get<onestore::Table>(editor.outlines[0].document.paragraphs[1].content);
    text_object(table.rows[1].cells[0].paragraphs[0])->text.spans.front().format.italic = true;
    text_object(table.rows[1].cells[1].paragraphs[0])->text.spans.front().format.bold = true;
  }
  select(editor, caret_at(4, 0));
  expect_changed(tab_key(editor, editor_context(), false));
  const onestore::Table* table = nth_table(editor);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(cell_texts(*table), (std::vector<std::vector<std::string>>{{"a", "b"}, {"c", "d"}, {"", ""}}));
  EXPECT_EQ(leaf_text(table->rows[2].cells[0].paragraphs[0]).spans.front().format.italic, true);
  EXPECT_EQ(leaf_text(table->rows[2].cells[1].paragraphs[0]).spans.front().format.bold, true);
  EXPECT_NE(table->rows[2].id, table->rows[1].id);
  EXPECT_EQ(active_outline(editor).selection, caret_at(5, 0));
}

TEST(Table, TabInsideAParagraphMakesATableOfItsTwoHalves) {
  Ids ids;
  std::vector<PageParagraph> paragraphs = text_paragraphs(ids, {"abcdef"});
  paragraphs.push_back(text_paragraph(ids, "child", 2, paragraphs.front().id));
  PageEditor editor = opened_paragraphs(ids, std::move(paragraphs));
  select(editor, caret_at(0, 3));
  const EditorSnapshot before = snapshot(editor);
  expect_changed(tab_key(editor, editor_context(), false));
  const auto& document = active_outline(editor).document;
  ASSERT_EQ(document.paragraphs.size(), 2u);
  const onestore::Table* table = table_of(document.paragraphs[0]);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(cell_texts(*table), (std::vector<std::vector<std::string>>{{"abc", "def"}}));
  EXPECT_EQ(document.paragraphs[1].parent, document.paragraphs[0].id) << "the child hangs under the table";
  EXPECT_EQ(active_outline(editor).selection, caret_at(1, 0));
  undo_once(editor);
  expect_restored(editor, before);

  // At the paragraph's start Tab indents instead.
  select(editor, caret_at(1, 0));
  expect_changed(tab_key(editor, editor_context(), false));
  EXPECT_EQ(nth_table(editor), nullptr);
  EXPECT_EQ(active_outline(editor).document.paragraphs[1].level, 3u);
}

// --- Enter ---

TEST(Table, EnterAtTheEndOfTheLastCellAddsARow) {
  Ids ids;
  PageEditor editor = table_page(ids, {{"a", "b"}});
  select(editor, caret_at(2, 1));
  expect_changed(enter_key(editor, editor_context(), false));
  EXPECT_EQ(cell_texts(*nth_table(editor)), (std::vector<std::vector<std::string>>{{"a", "b"}, {"", ""}}));
  EXPECT_EQ(active_outline(editor).selection, caret_at(3, 0));

  // At the start of that empty last row Enter leaves the table: the row goes, two paragraphs follow.
  const EditorSnapshot before = snapshot(editor);
  expect_changed(enter_key(editor, editor_context(), false));
  EXPECT_EQ(cell_texts(*nth_table(editor)), (std::vector<std::vector<std::string>>{{"a", "b"}}));
  EXPECT_EQ(texts(editor), (std::vector<std::string>{"Before", "a", "b", "", "", "After"}));
  EXPECT_EQ(active_outline(editor).selection, caret_at(4, 0));
  const auto& paragraphs = active_outline(editor).document.paragraphs;
  EXPECT_EQ(paragraphs[2].level, paragraphs[1].level);
  undo_once(editor);
  expect_restored(editor, before);
}

TEST(Table, EnterInAnEmptyFirstRowIsNoWayOut) {
  Ids ids;
  // One column: the caret at the start of the empty cell is also at the end of the last cell.
  PageEditor editor = table_page(ids, {{""}});
  select(editor, caret_at(1, 0));
  expect_changed(enter_key(editor, editor_context(), false));
  EXPECT_EQ(cell_texts(*nth_table(editor)), (std::vector<std::vector<std::string>>{{""}, {""}}));

  // Two columns: Enter in the first empty cell splits its paragraph.
  Ids more;
  PageEditor two = table_page(more, {{"", ""}});
  select(two, caret_at(1, 0));
  expect_changed(enter_key(two, editor_context(), false));
  EXPECT_EQ(cell_texts(*nth_table(two)), (std::vector<std::vector<std::string>>{{"|", ""}}));
}

TEST(Table, ShiftEnterInsertsALineBreak) {
  Ids ids;
  PageEditor editor = table_page(ids, {{"ab"}});
  select(editor, caret_at(1, 1));
  expect_changed(enter_key(editor, editor_context(), true));
  EXPECT_EQ(cell_texts(*nth_table(editor)), (std::vector<std::vector<std::string>>{{"a\vb"}}));
}

// --- Fitting ---

TEST(Table, TableOffsetsCountTheContainersIndents) {
  const std::vector<float> outline_indents{18.0f, 0.0f, 27.0f, 27.0f};
  EXPECT_EQ(table_offset(outline_indents, 3), 54.0f);
  EXPECT_EQ(table_offset({}, 3), 81.0f);
  EXPECT_EQ(table_offset(outline_indents, 1), 0.0f);
  EXPECT_EQ(table_offset(outline_indents, 6), 54.0f + 27.0f * 3);
  EXPECT_EQ(table_offset(outline_indents, 0), std::unexpected(LayoutError::InvalidIndentation));
  EXPECT_EQ(table_offset(std::vector<float>{0.0f, -1.0f}, 1), std::unexpected(LayoutError::InvalidIndentation));
  EXPECT_EQ(table_offset(std::vector<float>{0.0f, NAN}, 1), std::unexpected(LayoutError::InvalidIndentation));
}

TEST(Table, StoredWidthsSurviveUnitsOf36) {
  for (const float width : {37.11f, 40.0f, 72.5f, 123.456f, 1000.3f}) {
    const float stored = stored_table_width(width);
    EXPECT_EQ(stored_table_width(stored), stored);
    EXPECT_NEAR(stored, width, 1e-4f);
  }
}

TEST(Table, TypingWidensAColumnToItsTextAndDeletingNarrowsIt) {
  Ids ids;
  PageEditor editor = table_page(ids, {{"a", "b"}});
  select(editor, caret_at(1, 1));
  ASSERT_TRUE(insert_text_at_selection(editor, editor_context(), " longer words than fit"));
  const onestore::Table* table = nth_table(editor);
  const float natural = *cell_content_width(table->rows[0].cells[0], 1, WalkInputs{editor_context(), editor.definitions, {}});
  EXPECT_EQ(table->columns[0].width, stored_table_width(natural + 4.347f));
  EXPECT_GT(table->columns[0].width, 60.0f);
  EXPECT_EQ(table->columns[1].width, 40.0f) << "the other column is not touched";

  // The whole text deleted: back to the smallest width.
  select(editor, range_of(1, 0, 1, 23));
  ASSERT_TRUE(delete_character(editor, editor_context(), true));
  EXPECT_EQ(nth_table(editor)->columns[0].width, kTableColumnWidth);
  // Undone step by step, the widths come back.
  undo_once(editor);
  EXPECT_EQ(nth_table(editor)->columns[0].width, stored_table_width(natural + 4.347f));
  undo_once(editor);
  EXPECT_EQ(nth_table(editor)->columns[0].width, 40.0f);
}

TEST(Table, AColumnNeverTakesMoreThanTheRoomTheOthersLeave) {
  Ids ids;
  PageEditor editor = table_page(ids, {{"a", "b"}});
  select(editor, caret_at(1, 1));
  const std::string words(400, 'w');
  ASSERT_TRUE(insert_text_at_selection(editor, editor_context(), words));
  const onestore::Table* table = nth_table(editor);
  // The outline is 400 wide; the other column takes 40 + 4.98, this one its spacing, less the slack.
  const float room = 400.0f - (40.0f + 4.98f + 4.98f - 1.83f);
  EXPECT_EQ(table->columns[0].width, stored_table_width(room));
}

TEST(Table, ADraggedColumnIsLockedAndStaysAsDragged) {
  Ids ids;
  PageEditor editor = table_page(ids, {{"a", "b"}});
  const ExGuid table_id = nth_table(editor)->id;
  select(editor, caret_at(1, 1));
  // The preview lays the width out and changes nothing.
  const EditorSnapshot before = snapshot(editor);
  auto preview = preview_column_width(editor, editor_context(), table_id, 0, 120.0f);
  ASSERT_TRUE(preview) << debug_text(preview.error());
  EXPECT_NEAR(preview->layout.tables.front().cells[0].right - preview->layout.tables.front().cells[0].left, 120.0f + 4.98f, 0.01f);
  expect_restored(editor, before);
  EXPECT_FALSE(preview_column_width(editor, editor_context(), table_id, 2, 120.0f));

  expect_changed(set_column_width(editor, editor_context(), table_id, 0, 10.0f));
  EXPECT_EQ(nth_table(editor)->columns[0].width, kTableColumnWidth);
  EXPECT_TRUE(nth_table(editor)->columns[0].locked);
  EXPECT_EQ(active_outline(editor).selection, caret_at(1, 1));
  EXPECT_EQ(outcome_text(set_column_width(editor, editor_context(), table_id, 0, 5.0f)), "unchanged");
  // Typing a long text keeps the locked column as it is.
  ASSERT_TRUE(insert_text_at_selection(editor, editor_context(), " a long run of words"));
  EXPECT_EQ(nth_table(editor)->columns[0].width, kTableColumnWidth);

  expect_changed(set_column_width(editor, editor_context(), table_id, 1, 150.0f));
  EXPECT_EQ(nth_table(editor)->columns[1].width, stored_table_width(150.0f));
  EXPECT_EQ(set_column_width(editor, editor_context(), table_id, 1, NAN),
            std::unexpected(EditorError{editor_error::Layout{LayoutError::InvalidWidth}}));
  EXPECT_FALSE(set_column_width(editor, editor_context(), table_id, 9, 50.0f));
}

TEST(Table, ATableWithNoRoomRefusesEveryEdit) {
  Ids ids;
  std::vector<PageParagraph> paragraphs = text_paragraphs(ids, {"Before"});
  paragraphs.push_back(table_paragraph(ids, {{{text_paragraph(ids, "cell")}}}, 40.0f));
  PageEditor editor = opened_paragraphs(ids, std::move(paragraphs));
  // Indents that put the table past the outline's 400 points.
  active_outline(editor).indents = {0.0f, 500.0f};
  select(editor, caret_at(1, 4));
  const EditorSnapshot before = snapshot(editor);
  const EditorStatus typed = insert_text_at_selection(editor, editor_context(), "x");
  EXPECT_FALSE(typed);
  if (!typed) {
    EXPECT_EQ(typed.error(), EditorError{editor_error::Layout{LayoutError::InvalidIndentation}});
  }
  expect_restored(editor, before);
}

TEST(Table, ANestedTableIsFittedWithinTheOutlinesWidth) {
  Ids ids;
  PageParagraph inner = table_paragraph(ids, {{{text_paragraph(ids, "x")}}}, 40.0f);
  std::vector<PageParagraph> paragraphs = text_paragraphs(ids, {"Before"});
  paragraphs.push_back(table_paragraph(ids, {{{text_paragraph(ids, "outer"), std::move(inner)}}}, 60.0f));
  PageEditor editor = opened_paragraphs(ids, std::move(paragraphs));
  // Leaves: 0 Before, 1 outer, 2 x.
  select(editor, caret_at(2, 1));
  ASSERT_TRUE(insert_text_at_selection(editor, editor_context(), std::string(200, 'n')));
  const onestore::Table* outer = nth_table(editor, 0);
  const onestore::Table* nested = nth_table(editor, 1);
  ASSERT_NE(nested, nullptr);
  // Wider than the outer cell was, within the outline's 400 points less the nested table's own spacing.
  EXPECT_GT(nested->columns[0].width, 60.0f);
  // The nested table stands one level (27 points) into its cell, which has no indents.
  EXPECT_EQ(nested->columns[0].width, stored_table_width(400.0f - 27.0f - (4.98f - 1.83f)));
  EXPECT_GT(outer->columns[0].width, nested->columns[0].width);
}

// --- A session on a stored page: each step undone and redone exactly, the store following ---

using Step = std::function<TableStatus(PageEditor&)>;

Step typed(std::string text) {
  return [text](PageEditor& e) -> TableStatus {
    if (auto done = insert_text_at_selection(e, editor_context(), text); !done) return std::unexpected(done.error());
    return TableOutcome::Changed;
  };
}

TEST(Table, ASessionUndoesAndRedoesExactlyWithTheStoreFollowing) {
  Ids ids;
  onestore::Page page = page_of({title_object(ids, "Tables"), text_outline(ids, {"Shopping", "Notes after"})});
  PageEditor editor = opened(page);
  ASSERT_FALSE(editor.outlines.empty());
  for (std::uint64_t i = 0; i < editor.outlines.size(); ++i) {
    if (!editor.outlines[i].title) editor.active = active_outline_kind::Listed{i};
  }
  select(editor, caret_at(0, 8));
  const auto as_opened = outline_documents(editor);
  const std::vector<std::pair<const char*, Step>> steps = {
      {"insert", [](PageEditor& e) { return insert_table_at_caret(e, editor_context(), 1, 2); }},
      {"type", typed("Item")},
      {"tab", [](PageEditor& e) { return tab_key(e, editor_context(), false); }},
      {"type", typed("Amount")},
      {"tab adds a column", [](PageEditor& e) { return tab_key(e, editor_context(), false); }},
      {"type", typed("Note")},
      {"enter adds a row", [](PageEditor& e) { return enter_key(e, editor_context(), false); }},
      {"type", typed("Bread and butter for the week")},
      {"tab", [](PageEditor& e) { return tab_key(e, editor_context(), false); }},
      {"type", typed("2")},
      {"tab", [](PageEditor& e) { return tab_key(e, editor_context(), false); }},
      {"tab adds a row", [](PageEditor& e) { return tab_key(e, editor_context(), false); }},
      {"enter leaves", [](PageEditor& e) { return enter_key(e, editor_context(), false); }},
      {"type after", typed("Done")},
      {"drag", [](PageEditor& e) {
         return set_column_width(e, editor_context(), nth_table(e)->id, 1, 90.0f);
       }},
  };
  onestore::Page stored = page;
  std::vector<std::map<ExGuid, std::vector<PageParagraph>>> states{as_opened};
  for (const auto& [name, step] : steps) {
    SCOPED_TRACE(name);
    const TableStatus status = step(editor);
    ASSERT_TRUE(status) << outcome_text(status);
    // Moving between cells changes the selection alone and journals nothing.
    if (editor.undo.size() == states.size()) states.push_back(outline_documents(editor));
    EXPECT_EQ(editor.undo.size() + 1, states.size());
    stored = resolved(std::move(stored), taken_ops(editor));
    expect_shows(stored, editor);
  }
  const onestore::Table* table = nth_table(editor);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(cell_texts(*table), (std::vector<std::vector<std::string>>{
                                    {"Item", "Amount", "Note"}, {"Bread and butter for the week", "2", ""}}));
  EXPECT_GT(table->columns[0].width, kTableColumnWidth) << "fitted to its longest text";
  EXPECT_TRUE(table->columns[1].locked);
  EXPECT_EQ(texts(editor).back(), "Notes after");

  // Every step back, then forward again, each giving the page it gave before.
  for (std::size_t i = states.size() - 1; i > 0; --i) {
    ASSERT_EQ(undo_edit(editor, editor_context()), Replayed::Entry);
    EXPECT_EQ(outline_documents(editor), states[i - 1]) << "undoing step " << i;
    stored = resolved(std::move(stored), taken_ops(editor));
    expect_shows(stored, editor);
  }
  EXPECT_EQ(outline_documents(editor), as_opened);
  for (std::size_t i = 1; i < states.size(); ++i) {
    ASSERT_EQ(redo_edit(editor, editor_context()), Replayed::Entry);
    // A redo brings back the paragraphs the store was handed under fresh identities (the store keeps
    // what the undo unlinked): the same page up to those.
    EXPECT_EQ(renewals_undone(outline_documents(editor), states[i]), states[i]) << "redoing step " << i;
    stored = resolved(std::move(stored), taken_ops(editor));
    expect_shows(stored, editor);
  }
}

TEST(Table, SingleElementCellsHoldOneElementEachWithTheirOwnIndents) {
  Ids ids;
  const std::vector<PageParagraph> elements = {text_paragraph(ids, "a"), text_paragraph(ids, "b")};
  auto cells = single_element_cells(elements, std::vector<float>{0, 9});
  ASSERT_TRUE(cells);
  ASSERT_EQ(cells->size(), 2u);
  EXPECT_NE((*cells)[0].id, (*cells)[1].id);
  for (std::size_t i = 0; i < cells->size(); ++i) {
    EXPECT_EQ((*cells)[i].paragraphs, std::vector<PageParagraph>{elements[i]}) << i;
    EXPECT_EQ((*cells)[i].indents, (std::vector<float>{0, 9})) << i;
  }
  EXPECT_EQ(single_element_cells({}, std::vector<float>{1})->size(), 0u);
}

}  // namespace table_test
}  // namespace
