#include "onestore/op/lower/table.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "onestore/op/apply.hpp"
#include "onestore/op/tests/lower_fixture.hpp"
#include "onestore/op/tests/table_fixture.hpp"
#include "onestore/page/open.hpp"

namespace onestore {
namespace {
namespace lower_table_test {

using namespace testing;

// Widths and indents that survive the stored precision (points / 36 as a 32-bit float) unchanged, so that
// the page after compares equal to the page the operations build.
const std::vector<float> kIndents = {18, 0, 27, 27};

// A cell `id` holding one text paragraph `id + 100` (its text object `id + 1100`).
TableCell cell(std::uint32_t id) {
  TableCell c;
  c.id = lid(id);
  c.indents = kIndents;
  c.paragraphs = {text_para(id + 100, "cell " + std::to_string(id))};
  return c;
}

// A cell as a table edit brings it in: its paragraph as inserted paragraphs stand on the page.
TableCell new_cell(std::uint32_t id) {
  TableCell c = cell(id);
  for (PageParagraph& p : c.paragraphs) p = normalize_inserted_paragraph(p);
  return c;
}

// Row `id` with the cells `cells`; new_row with new cells.
TableRow row(std::uint32_t id, std::vector<std::uint32_t> cells) {
  TableRow r;
  r.id = lid(id);
  for (std::uint32_t c : cells) r.cells.push_back(cell(c));
  return r;
}
TableRow new_row(std::uint32_t id, std::vector<std::uint32_t> cells) {
  TableRow r;
  r.id = lid(id);
  for (std::uint32_t c : cells) r.cells.push_back(new_cell(c));
  return r;
}

// Table 50 in paragraph 40 of outline 1, after a text paragraph 2.
Page table_page(std::vector<float> widths, std::vector<TableRow> rows) {
  Table table;
  table.id = lid(50);
  for (float w : widths) table.columns.push_back(TableColumn{w, false});
  table.rows = std::move(rows);
  PageParagraph paragraph;
  paragraph.id = lid(40);
  paragraph.level = 1;
  paragraph.content = std::move(table);
  return page_of({outline_of(1, {text_para(2, "above"), std::move(paragraph)})});
}

Table& table_in(Page& page) { return std::get<Table>(first_paragraphs(page)[1].content); }

// Three columns of 72, 108 and 144 points; rows 60 (cells 61-63) and 70 (cells 71-73).
Page base_page() {
  return table_page({72, 108, 144}, {row(60, {61, 62, 63}), row(70, {71, 72, 73})});
}

PageOp edit(TableEdit e) { return page_op::Table{lid(50), std::move(e)}; }

std::vector<TableColumn> columns(std::vector<float> widths) {
  std::vector<TableColumn> out;
  for (float w : widths) out.push_back(TableColumn{w, false});
  return out;
}

struct Case {
  const char* name;
  std::function<void(Table&)> change;
  std::vector<PageOp> ops;
};

TEST(LowerTables, RowsColumnsAndCellsBecomeTableEdits) {
  const auto cells_of = [](std::vector<std::uint32_t> ids) {
    std::vector<TableCell> out;
    for (std::uint32_t id : ids) out.push_back(new_cell(id));
    return out;
  };
  const std::vector<Case> cases = {
      {"a row at the end",
       [](Table& t) { t.rows.push_back(new_row(80, {81, 82, 83})); },
       {edit(table_edit::Rows{std::nullopt, {new_row(80, {81, 82, 83})}})}},
      {"two rows in front, in their order",
       [](Table& t) { t.rows.insert(t.rows.begin(), {new_row(80, {81, 82, 83}), new_row(90, {91, 92, 93})}); },
       {edit(table_edit::Rows{lid(60), {new_row(80, {81, 82, 83}), new_row(90, {91, 92, 93})}})}},
      {"rows between and after, the last run first",
       [](Table& t) {
         t.rows.insert(t.rows.begin() + 1, new_row(80, {81, 82, 83}));
         t.rows.push_back(new_row(90, {91, 92, 93}));
       },
       {edit(table_edit::Rows{std::nullopt, {new_row(90, {91, 92, 93})}}),
        edit(table_edit::Rows{lid(70), {new_row(80, {81, 82, 83})}})}},
      {"a row removed", [](Table& t) { t.rows.pop_back(); }, {edit(table_edit::DeleteRow{lid(70)})}},
      {"every row replaced: the new rows go in before the old ones go",
       [](Table& t) { t.rows = {new_row(80, {81, 82, 83}), new_row(90, {91, 92, 93})}; },
       {edit(table_edit::Rows{std::nullopt, {new_row(80, {81, 82, 83}), new_row(90, {91, 92, 93})}}),
        edit(table_edit::DeleteRow{lid(60)}), edit(table_edit::DeleteRow{lid(70)})}},
      {"the middle column removed, the widths left as stored",
       [](Table& t) {
         t.columns.erase(t.columns.begin() + 1);
         for (auto& r : t.rows) r.cells.erase(r.cells.begin() + 1);
       },
       {edit(table_edit::DeleteColumn{1})}},
      {"the middle column removed and the others widened",
       [](Table& t) {
         t.columns = columns({90, 180});
         for (auto& r : t.rows) r.cells.erase(r.cells.begin() + 1);
       },
       {edit(table_edit::DeleteColumn{1}), edit(table_edit::Columns{columns({90, 180})})}},
      {"the outer columns removed, the right one first",
       [](Table& t) {
         t.columns = columns({108});
         for (auto& r : t.rows) r.cells = {r.cells[1]};
       },
       {edit(table_edit::DeleteColumn{2}), edit(table_edit::DeleteColumn{0})}},
      {"a column added in the middle",
       [](Table& t) {
         t.columns.insert(t.columns.begin() + 1, TableColumn{90, false});
         t.rows[0].cells.insert(t.rows[0].cells.begin() + 1, new_cell(64));
         t.rows[1].cells.insert(t.rows[1].cells.begin() + 1, new_cell(74));
       },
       {edit(table_edit::Column{1, 90, cells_of({64, 74})})}},
      {"a locked column appended: added unlocked, then locked with the column list",
       [](Table& t) {
         t.columns.push_back(TableColumn{90, true});
         t.rows[0].cells.push_back(new_cell(64));
         t.rows[1].cells.push_back(new_cell(74));
       },
       {edit(table_edit::Column{3, 90, cells_of({64, 74})}),
        edit(table_edit::Columns{{{72, false}, {108, false}, {144, false}, {90, true}}})}},
      {"a column swapped for a new one at the same place",
       [](Table& t) {
         t.columns[0] = TableColumn{54, false};
         t.rows[0].cells[0] = new_cell(64);
         t.rows[1].cells[0] = new_cell(74);
       },
       {edit(table_edit::DeleteColumn{0}), edit(table_edit::Column{0, 54, cells_of({64, 74})})}},
      {"widths and locks", [](Table& t) { t.columns = {{72, true}, {90, false}, {144, false}}; },
       {edit(table_edit::Columns{{{72, true}, {90, false}, {144, false}}})}},
      {"borders hidden where none were stored", [](Table& t) { t.borders = false; },
       {edit(table_edit::Borders{false})}},
      {"a cell shaded", [](Table& t) { t.rows[1].cells[2].shading = 0x00FF00; },
       {edit(table_edit::Cell{lid(73), 0x00FF00, kIndents})}},
      {"a cell's indents", [](Table& t) { t.rows[0].cells[1].indents = {36, 0, 27, 27}; },
       {edit(table_edit::Cell{lid(62), std::nullopt, {36, 0, 27, 27}})}},
      {"everything at once, in the order rows, columns, new rows, column list, borders, cells",
       [](Table& t) {
         t.rows.pop_back();
         t.columns.push_back(TableColumn{90, false});
         t.columns[0].width = 36;
         t.rows[0].cells.push_back(new_cell(64));
         TableRow added = new_row(80, {81, 82, 83, 84});
         t.rows.push_back(added);
         t.borders = true;
         t.rows[0].cells[0].shading = 0x0000FF;
       },
       {edit(table_edit::DeleteRow{lid(70)}), edit(table_edit::Column{3, 90, cells_of({64})}),
        edit(table_edit::Rows{std::nullopt, {new_row(80, {81, 82, 83, 84})}}),
        edit(table_edit::Columns{columns({36, 108, 144, 90})}), edit(table_edit::Borders{true}),
        edit(table_edit::Cell{lid(61), 0x0000FF, kIndents})}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Page before = base_page();
    Page after = before;
    c.change(table_in(after));
    expect_lowering(before, after, c.ops);
  }
}

TEST(LowerTables, ShadingRemovedKeepsTheIndents) {
  Page before = base_page();
  table_in(before).rows[0].cells[0].shading = 0xFF0000;
  Page after = base_page();
  expect_lowering(before, after, {edit(table_edit::Cell{lid(61), std::nullopt, kIndents})});
}

TEST(LowerTables, NewRowsAndColumnsTakeBareParagraphsAndCountAsCreated) {
  const Page before = base_page();
  Page after = before;
  TableRow added = new_row(80, {81, 82, 83});
  added.cells[0].paragraphs[0].lists = {lid(500)};
  table_in(after).rows.push_back(added);
  auto before_index = index_page_model(before, false);
  auto after_index = index_page_model(after, false);
  ASSERT_TRUE(before_index && after_index);
  LoweringContext context;
  context.page = before;
  ASSERT_TRUE(lower_table_edits(context, *before_index, *after_index));
  ASSERT_EQ(context.ops.size(), 1u);
  const auto& rows = std::get<table_edit::Rows>(std::get<page_op::Table>(context.ops[0]).edit);
  EXPECT_TRUE(rows.rows[0].cells[0].paragraphs[0].lists.empty());
  EXPECT_EQ(context.created, (std::set<ExGuid>{lid(181), lid(182), lid(183), lid(1181), lid(1182), lid(1183)}));
}

// What other phases carry, or nothing carries at all, leaves this step silent.
TEST(LowerTables, TextAndClearedBordersGiveNoTableEdit) {
  Page bordered = base_page();
  table_in(bordered).borders = true;
  struct Silent {
    const char* name;
    Page before;
    std::function<void(Table&)> change;
  };
  const std::vector<Silent> cases = {
      {"a cell's text", base_page(),
       [](Table& t) {
         auto& text = std::get<TextObject>(t.rows[0].cells[0].paragraphs[0].content);
         text.text = rich_text_with_format("other words", Format{});
       }},
      {"the borders value dropped", bordered, [](Table& t) { t.borders.reset(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Page after = c.before;
    c.change(table_in(after));
    auto before_index = index_page_model(c.before, false);
    auto after_index = index_page_model(after, false);
    ASSERT_TRUE(before_index && after_index);
    LoweringContext context;
    context.page = c.before;
    ASSERT_TRUE(lower_table_edits(context, *before_index, *after_index));
    EXPECT_TRUE(context.ops.empty()) << ops_text(context.ops);
  }
}

TEST(LowerTables, ReorderingAndEditsNoStoredTableTakesAreRefused) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Refusal {
    const char* name;
    std::function<void(Page&)> change;
    std::string_view message;
  };
  const std::vector<Refusal> cases = {
      {"rows swapped", [](Page& p) { std::swap(table_in(p).rows[0], table_in(p).rows[1]); },
       "Table rows and cells keep their order; add or remove them"},
      {"cells of a row swapped",
       [](Page& p) { std::swap(table_in(p).rows[0].cells[0], table_in(p).rows[0].cells[1]); },
       "Table rows and cells keep their order; add or remove them"},
      {"rows losing cells at different places",
       [](Page& p) {
         Table& t = table_in(p);
         t.columns.pop_back();
         t.rows[0].cells.erase(t.rows[0].cells.begin());
         t.rows[1].cells.pop_back();
       },
       "Table rows and cells keep their order; add or remove them"},
      // The acceptance check sees the page after's short row before any table step runs.
      {"one row losing a cell",
       [](Page& p) { table_in(p).rows[0].cells.pop_back(); },
       "Every table row has one cell per column"},
      {"no row kept while the column count changes",
       [](Page& p) {
         Table& t = table_in(p);
         t.columns.pop_back();
         t.rows = {new_row(80, {81, 82})};
       },
       "Table rows and cells keep their order; add or remove them"},
      // Each row drops a cell and gains one at the same index, but the cells only changed rows; the stored
      // page still holds them, so they cannot come back as new cells.
      {"cells traded between rows",
       [](Page& p) {
         Table& t = table_in(p);
         std::swap(t.rows[0].cells[1], t.rows[1].cells[1]);
       },
       "Table rows and cells keep their order; add or remove them"},
      {"a new row with an empty cell",
       [](Page& p) {
         TableRow added = new_row(80, {81, 82, 83});
         added.cells[1].paragraphs.clear();
         table_in(p).rows.push_back(added);
       },
       "A new table cell needs a paragraph"},
      {"a new column cell without paragraphs",
       [](Page& p) {
         Table& t = table_in(p);
         t.columns.push_back(TableColumn{90, false});
         t.rows[0].cells.push_back(new_cell(64));
         t.rows[1].cells.push_back(new_cell(74));
         t.rows[1].cells.back().paragraphs.clear();
       },
       "A new table cell needs a paragraph"},
      {"a new cell whose indents cannot be stored",
       [nan](Page& p) {
         TableRow added = new_row(80, {81, 82, 83});
         added.cells[2].indents = {18, nan, 27, 27};
         table_in(p).rows.push_back(added);
       },
       "A measurement must be finite"},
      {"a kept cell's indents cleared", [](Page& p) { table_in(p).rows[1].cells[0].indents.clear(); },
       "A table cell needs an indentation table"},
      {"a kept cell's indents not finite",
       [nan](Page& p) { table_in(p).rows[1].cells[0].indents = {nan, 0, 27, 27}; }, "A measurement must be finite"},
      // Paragraph 2 is removed from the outline, but the stored page still holds it when the row is added.
      {"a new row taking a paragraph of the page",
       [](Page& p) {
         TableRow added = new_row(80, {81, 82, 83});
         added.cells[0].paragraphs = {text_para(2, "moved")};
         table_in(p).rows.push_back(added);
         first_paragraphs(p).erase(first_paragraphs(p).begin());
       },
       "New table rows and cells need identities of their own"},
      {"a new row named by the table's paragraph",
       [](Page& p) {
         TableRow added = new_row(80, {81, 82, 83});
         added.id = lid(40);
         table_in(p).rows.push_back(added);
       },
       "New table rows and cells need identities of their own"},
      {"a new row without an identity",
       [](Page& p) {
         TableRow added = new_row(80, {81, 82, 83});
         added.id = ExGuid{};
         table_in(p).rows.push_back(added);
       },
       "New table rows and cells need identities of their own"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Page before = base_page();
    Page after = before;
    c.change(after);
    expect_refused(before, after, c.message);
  }
}

// Tables read from elsewhere may hold what this system never writes: columns under 36 points, rows that
// miss cells. The stored applier refuses every edit but a cell's on such a table, so the lowering mends
// the table first where it can, and refuses otherwise.
TEST(LowerTables, TablesTheStoreWouldRefuseAreMendedFirstOrRefused) {
  const auto narrow = [] { return table_page({20, 72}, {row(60, {61, 62}), row(70, {71, 72})}); };
  const auto short_row = [] { return table_page({72, 108, 144}, {row(60, {61, 62, 63}), row(70, {71, 72})}); };
  struct Mended {
    const char* name;
    Page before;
    std::function<void(Table&)> change;
    std::vector<PageOp> ops;
  };
  const std::vector<Mended> mended = {
      {"a narrow column widened before a row goes", narrow(),
       [](Table& t) {
         t.columns[0].width = 54;
         t.rows.pop_back();
       },
       {edit(table_edit::Columns{columns({54, 72})}), edit(table_edit::DeleteRow{lid(70)})}},
      {"a narrow column widened before a column is added", narrow(),
       [](Table& t) {
         t.columns = columns({54, 72, 90});
         t.rows[0].cells.push_back(new_cell(63));
         t.rows[1].cells.push_back(new_cell(73));
       },
       {edit(table_edit::Columns{columns({54, 72})}), edit(table_edit::Column{2, 90, {new_cell(63), new_cell(73)}})}},
      {"a narrow column that goes is widened to the least width first", narrow(),
       [](Table& t) {
         t.columns = columns({72});
         for (auto& r : t.rows) r.cells.erase(r.cells.begin());
       },
       {edit(table_edit::Columns{columns({36, 72})}), edit(table_edit::DeleteColumn{0})}},
      {"the short row removed", short_row(), [](Table& t) { t.rows.pop_back(); },
       {edit(table_edit::DeleteRow{lid(70)})}},
  };
  for (const auto& c : mended) {
    SCOPED_TRACE(c.name);
    Page after = c.before;
    c.change(table_in(after));
    expect_lowering(c.before, after, c.ops);
  }

  struct Refusal {
    const char* name;
    Page before;
    std::function<void(Table&)> change;
    std::string_view message;
  };
  const std::vector<Refusal> refused = {
      {"a narrow column kept narrow", narrow(), [](Table& t) { t.rows.pop_back(); },
       "Table columns are at least 36 points wide"},
      {"a short row kept", short_row(), [](Table& t) { t.borders = true; },
       "Every table row has one cell per column"},
      {"widths for fewer columns than stored", table_page({72, 108, 144}, {row(60, {61, 62}), row(70, {71, 72})}),
       [](Table& t) { t.columns.pop_back(); }, "Give every column its width"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    Page after = c.before;
    c.change(table_in(after));
    expect_refused(c.before, after, c.message);
  }
}

TEST(LowerTables, NewColumnCellsCopyEachKeptRowsCellBare) {
  Page page = base_page();
  Table& t = table_in(page);
  t.rows[1].cells[2].paragraphs[0].tags = {Tag{}};
  const std::vector<ExGuid> kept = {lid(70), lid(60)};
  const std::vector<TableCell> cells = new_column_cells(kept, t, 2);
  ASSERT_EQ(cells.size(), 2u);
  EXPECT_EQ(cells[0], cell(73));
  EXPECT_EQ(cells[1], cell(63));
}

// The edits lowered from a writer-made page's own model are the ones its stored table takes.
TEST(LowerTables, TheStoredPageTakesTheLoweredEdits) {
  testing::TableFixture f;
  auto before = open_page_model(f.section, f.page.space);
  ASSERT_TRUE(before) << to_string(before.error());
  Page after = *before;
  Table* table = nullptr;
  for (PageObject& object : after.objects)
    if (auto* outline = std::get_if<Outline>(&object); outline && outline->id == f.page.outlines[0])
      table = &std::get<Table>(outline->paragraphs[1].content);
  ASSERT_TRUE(table);
  // The first row goes, a column comes at the right, a row at the end; then widths, borders and shading.
  table->rows.erase(table->rows.begin());
  table->rows[0].cells.push_back(testing::text_cell(10, "new column"));
  TableRow added;
  added.id = testing::new_id(20);
  for (std::uint32_t n : {21u, 24u, 27u}) added.cells.push_back(testing::text_cell(n, "new row"));
  table->rows.push_back(added);
  table->columns = {{90, false}, {108, true}, {54, false}};
  table->borders = false;
  table->rows[0].cells[1].shading = 0x00123456u;

  auto ops = lower_page_change(*before, after);
  ASSERT_TRUE(ops) << ops.error().message;
  ASSERT_EQ(ops->size(), 6u) << ops_text(*ops);
  Edit edit{testing::kEditFiletime, {}};
  for (const PageOp& op : *ops) edit.ops.push_back(op::Page{f.page.space, op});
  auto applied = apply_ops(f.section, "Ann", edit);
  ASSERT_TRUE(applied) << to_string(applied.error());

  const std::vector<PageParagraph> paragraphs = testing::outline_paragraphs(f.section, f);
  ASSERT_EQ(paragraphs.size(), 2u);
  const auto* stored = std::get_if<Table>(&paragraphs[1].content);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->columns, table->columns);
  EXPECT_EQ(stored->borders, false);
  ASSERT_EQ(stored->rows.size(), table->rows.size());
  for (std::size_t r = 0; r < stored->rows.size(); ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(stored->rows[r].id, table->rows[r].id);
    ASSERT_EQ(stored->rows[r].cells.size(), table->rows[r].cells.size());
    for (std::size_t c = 0; c < stored->rows[r].cells.size(); ++c) {
      EXPECT_EQ(stored->rows[r].cells[c].id, table->rows[r].cells[c].id);
      EXPECT_EQ(stored->rows[r].cells[c].shading, table->rows[r].cells[c].shading);
    }
  }
}

}  // namespace lower_table_test
}  // namespace
}  // namespace onestore
