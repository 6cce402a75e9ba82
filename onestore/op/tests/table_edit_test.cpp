// Table edits on a writer-made table: each edit's stored shape, every refusal with the page left as it
// was, tables whose stored rows miss cells, cell edits, and a series of edits committed and reopened, with
// the rows and cells it removed no longer reachable in the written revision.
#include "onestore/op/table.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "onestore/op/tests/table_fixture.hpp"
#include "onestore/read/revisions.hpp"
#include "onestore/read/schema.hpp"
#include "onestore/section/commit.hpp"
#include "onestore/section/pages/stored.hpp"

namespace onestore {
namespace {
namespace table_edit_test {

using testing::kEditFiletime;
using testing::kEditTime32;
using testing::new_id;
using testing::TableFixture;
using testing::text_cell;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

Edit table_edit_of(const TableFixture& f, std::vector<TableEdit> edits) {
  Edit edit{kEditFiletime, {}};
  for (TableEdit& e : edits) edit.ops.push_back(op::Page{f.page.space, page_op::Table{f.table.table, std::move(e)}});
  return edit;
}

std::string failure_text(const Expected<void, PageEditError>& result) {
  return result ? std::string("success") : to_string(result.error());
}

// The stored table as the tests compare it.
struct Shape {
  std::vector<StoredTableRow> rows;
  std::vector<float> widths;
  std::vector<bool> locked;
  std::optional<bool> borders;
  std::optional<std::uint32_t> row_count;
  std::optional<std::uint32_t> column_count;
  friend bool operator==(const Shape&, const Shape&) = default;
};

std::ostream& operator<<(std::ostream& out, const Shape& s) {
  for (const StoredTableRow& row : s.rows) {
    out << "[" << ex_guid_text(row.id) << ":";
    for (const ExGuid& cell : row.cells) out << " " << ex_guid_text(cell);
    out << "] ";
  }
  for (std::size_t i = 0; i < s.widths.size(); ++i) out << s.widths[i] << (i < s.locked.size() && s.locked[i] ? "L " : " ");
  return out << "borders " << (s.borders ? (*s.borders ? "shown" : "hidden") : "open") << " rows "
             << s.row_count.value_or(0) << " columns " << s.column_count.value_or(0);
}

Shape shape_of(TableFixture& f) {
  const DocumentObject& object = f.object(f.table.table);
  const auto* table = kind_of<kind::Table>(object);
  Shape s;
  for (const ExGuid& row : object.children) s.rows.push_back({row, f.object(row).children});
  s.widths = table->widths;
  s.locked = table->locked;
  s.borders = table->borders;
  s.row_count = table->rows;
  s.column_count = table->columns;
  return s;
}

// The fixture's shape with the given rows and columns.
Shape shape(std::vector<StoredTableRow> rows, std::vector<float> widths, std::vector<bool> locked,
            std::optional<bool> borders = true) {
  Shape s{std::move(rows), std::move(widths), std::move(locked), borders, std::nullopt, std::nullopt};
  s.row_count = static_cast<std::uint32_t>(s.rows.size());
  s.column_count = static_cast<std::uint32_t>(s.widths.size());
  return s;
}

TableRow new_row(std::uint32_t n, std::size_t cells) {
  TableRow row;
  row.id = new_id(n);
  for (std::size_t c = 0; c < cells; ++c) row.cells.push_back(text_cell(n + 1 + 3 * static_cast<std::uint32_t>(c), "n"));
  return row;
}

TEST(TableEdit, EachEditWritesTheTablesNewShape) {
  struct Case {
    std::string name;
    std::function<std::vector<TableEdit>(const TableFixture&)> edits;
    std::function<Shape(const TableFixture&)> shape;
  };
  // Rows of new cells: new_row(n, 2) is n with cells n + 1 and n + 4.
  const auto r0 = [](const TableFixture& f) { return StoredTableRow{f.table.rows[0], {f.table.cells[0], f.table.cells[1]}}; };
  const auto r1 = [](const TableFixture& f) { return StoredTableRow{f.table.rows[1], {f.table.cells[2], f.table.cells[3]}}; };
  const auto added = [](std::uint32_t n) { return StoredTableRow{new_id(n), {new_id(n + 1), new_id(n + 4)}}; };
  const std::vector<Case> cases = {
      {"rows at the end", [](const TableFixture&) { return std::vector<TableEdit>{table_edit::Rows{std::nullopt, {new_row(10, 2)}}}; },
       [&](const TableFixture& f) { return shape({r0(f), r1(f), added(10)}, {72, 108}, {false, false}); }},
      {"rows before the first, in the order given",
       [](const TableFixture& f) {
         return std::vector<TableEdit>{table_edit::Rows{f.table.rows[0], {new_row(10, 2), new_row(20, 2)}}};
       },
       [&](const TableFixture& f) { return shape({added(10), added(20), r0(f), r1(f)}, {72, 108}, {false, false}); }},
      {"a column at the right",
       [](const TableFixture&) { return std::vector<TableEdit>{table_edit::Column{2, 54, {text_cell(10, "x"), text_cell(13, "y")}}}; },
       [](const TableFixture& f) {
         return shape({{f.table.rows[0], {f.table.cells[0], f.table.cells[1], new_id(10)}},
                       {f.table.rows[1], {f.table.cells[2], f.table.cells[3], new_id(13)}}},
                      {72, 108, 54}, {false, false, false});
       }},
      {"a column at the left",
       [](const TableFixture&) { return std::vector<TableEdit>{table_edit::Column{0, 45, {text_cell(10, "x"), text_cell(13, "y")}}}; },
       [](const TableFixture& f) {
         return shape({{f.table.rows[0], {new_id(10), f.table.cells[0], f.table.cells[1]}},
                       {f.table.rows[1], {new_id(13), f.table.cells[2], f.table.cells[3]}}},
                      {45, 72, 108}, {false, false, false});
       }},
      {"the first row deleted", [](const TableFixture& f) { return std::vector<TableEdit>{table_edit::DeleteRow{f.table.rows[0]}}; },
       [&](const TableFixture& f) { return shape({r1(f)}, {72, 108}, {false, false}); }},
      {"the first column deleted", [](const TableFixture&) { return std::vector<TableEdit>{table_edit::DeleteColumn{0}}; },
       [](const TableFixture& f) {
         return shape({{f.table.rows[0], {f.table.cells[1]}}, {f.table.rows[1], {f.table.cells[3]}}}, {108}, {false});
       }},
      {"both columns given, 36 points the narrowest",
       [](const TableFixture&) {
         return std::vector<TableEdit>{table_edit::Columns{{TableColumn{36, true}, TableColumn{90, false}}}};
       },
       [&](const TableFixture& f) { return shape({r0(f), r1(f)}, {36, 90}, {true, false}); }},
      {"borders hidden", [](const TableFixture&) { return std::vector<TableEdit>{table_edit::Borders{false}}; },
       [&](const TableFixture& f) { return shape({r0(f), r1(f)}, {72, 108}, {false, false}, false); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TableFixture f;
    auto applied = apply_ops(f.section, "Ann", table_edit_of(f, c.edits(f)));
    ASSERT_TRUE(applied) << to_string(applied.error());
    EXPECT_EQ(shape_of(f), c.shape(f));
    EXPECT_EQ(f.object(f.table.table).modified, kEditTime32);
    const Shape written = shape_of(f);
    for (const StoredTableRow& row : written.rows) {
      EXPECT_EQ(f.object(row.id).modified, kEditTime32);
      for (const ExGuid& cell : row.cells) EXPECT_FALSE(f.object(cell).children.empty()) << ex_guid_text(cell);
    }
  }
}

TEST(TableEdit, NewCellsTakeTheirOwnOrTheFirstCellsIndentation) {
  const std::vector<float> stored_first{0};  // the fixture's cells are indented by one zero distance
  for (const bool first_has_indents : {true, false}) {
    SCOPED_TRACE(first_has_indents);
    TableFixture f;
    if (!first_has_indents) {
      auto updated = updated_object(f.working(), f.table.cells[0], std::vector<std::uint32_t>{kIndentsPid}, {});
      ASSERT_TRUE(updated);
      ObjectChanges removal;
      removal.emplace(f.table.cells[0], std::move(*updated));
      ASSERT_TRUE(apply_object_changes(f.section, f.page.space, {}, std::move(removal)));
    }
    TableRow row = new_row(10, 2);
    row.cells[1].indents = {9, 0, 18, 18};
    row.cells[1].shading = 0x00102030u;
    auto applied = apply_ops(f.section, "Ann", table_edit_of(f, {table_edit::Rows{std::nullopt, {row}}}));
    ASSERT_TRUE(applied) << to_string(applied.error());
    const auto* defaulted = kind_of<kind::Cell>(f.object(new_id(11)));
    const auto* own = kind_of<kind::Cell>(f.object(new_id(14)));
    ASSERT_TRUE(defaulted && own);
    EXPECT_EQ(defaulted->indents, first_has_indents ? stored_first : (std::vector<float>{18, 0, 27, 27}));
    EXPECT_EQ(defaulted->shading, std::nullopt);
    EXPECT_EQ(own->indents, (std::vector<float>{9, 0, 18, 18}));
    EXPECT_EQ(own->shading, 0x00102030u);
    // Each new cell holds its paragraph.
    const DocumentObject& cell = f.object(new_id(11));
    ASSERT_EQ(cell.children, std::vector<ExGuid>{new_id(12)});
    EXPECT_EQ(kind_of<kind::RichText>(f.object(new_id(13)))->text, "n");
  }
}

TEST(TableEdit, RefusalsLeaveThePageAsItWas) {
  struct Case {
    std::string name;
    std::function<Edit(const TableFixture&)> edit;
    std::function<std::string(const TableFixture&)> message;
  };
  const auto edits = [](std::function<std::vector<TableEdit>(const TableFixture&)> make) {
    return [make](const TableFixture& f) { return table_edit_of(f, make(f)); };
  };
  const auto fixed = [](std::string text) { return [text](const TableFixture&) { return text; }; };
  const auto exists = [](std::function<ExGuid(const TableFixture&)> id) {
    return [id](const TableFixture& f) { return ex_guid_text(id(f)) + " already exists"; };
  };
  const auto two_cells = [] { return std::vector<TableCell>{text_cell(10, "x"), text_cell(13, "y")}; };
  const std::vector<Case> cases = {
      {"a paragraph for a table",
       [](const TableFixture& f) {
         return Edit{kEditFiletime, {op::Page{f.page.space, page_op::Table{f.holder, table_edit::Borders{false}}}}};
       },
       fixed(kSelectTable)},
      {"an anchor that is a cell",
       edits([](const TableFixture& f) { return std::vector<TableEdit>{table_edit::Rows{f.table.cells[0], {new_row(10, 2)}}}; }),
       fixed(kAnchorRowMissing)},
      {"a new row of one cell",
       edits([](const TableFixture&) { return std::vector<TableEdit>{table_edit::Rows{std::nullopt, {new_row(10, 1)}}}; }),
       fixed(kRowShape)},
      {"a column beyond the right",
       edits([&](const TableFixture&) { return std::vector<TableEdit>{table_edit::Column{3, 72, two_cells()}}; }),
       fixed(kColumnShape)},
      {"a column of one cell for two rows",
       edits([](const TableFixture&) { return std::vector<TableEdit>{table_edit::Column{0, 72, {text_cell(10, "x")}}}; }),
       fixed(kColumnShape)},
      {"a row the table lacks",
       edits([](const TableFixture& f) { return std::vector<TableEdit>{table_edit::DeleteRow{f.before}}; }),
       [](const TableFixture& f) { return ex_guid_text(f.before) + " is not on the page"; }},
      {"both rows deleted",
       edits([](const TableFixture& f) {
         return std::vector<TableEdit>{table_edit::DeleteRow{f.table.rows[0]}, table_edit::DeleteRow{f.table.rows[1]}};
       }),
       fixed(kTableKeepsRow)},
      {"a column beyond the last deleted",
       edits([](const TableFixture&) { return std::vector<TableEdit>{table_edit::DeleteColumn{2}}; }), fixed(kTableKeepsColumn)},
      {"the only column deleted",
       edits([](const TableFixture&) { return std::vector<TableEdit>{table_edit::DeleteColumn{0}, table_edit::DeleteColumn{0}}; }),
       fixed(kTableKeepsColumn)},
      {"one width for two columns",
       edits([](const TableFixture&) { return std::vector<TableEdit>{table_edit::Columns{{TableColumn{72, false}}}}; }),
       fixed(kColumnCount)},
      {"a column of 35.9 points",
       edits([](const TableFixture&) {
         return std::vector<TableEdit>{table_edit::Columns{{TableColumn{72, false}, TableColumn{35.9f, false}}}};
       }),
       fixed(kTableColumnWidth)},
      {"a NaN width",
       edits([](const TableFixture&) { return std::vector<TableEdit>{table_edit::Columns{{TableColumn{kNaN, false}, TableColumn{72, false}}}}; }),
       fixed(kTableColumnWidth)},
      {"a new column of 20 points",
       edits([&](const TableFixture&) { return std::vector<TableEdit>{table_edit::Column{0, 20, two_cells()}}; }),
       fixed(kTableColumnWidth)},
      {"two new cells of one identity",
       edits([](const TableFixture&) {
         TableRow row = new_row(10, 2);
         row.cells[1].id = row.cells[0].id;
         return std::vector<TableEdit>{table_edit::Rows{std::nullopt, {row}}};
       }),
       exists([](const TableFixture&) { return new_id(11); })},
      {"two new rows of one identity",
       edits([](const TableFixture&) {
         TableRow second = new_row(20, 2);
         second.id = new_id(10);
         return std::vector<TableEdit>{table_edit::Rows{std::nullopt, {new_row(10, 2), second}}};
       }),
       exists([](const TableFixture&) { return new_id(10); })},
      {"a new row named like a new cell",
       edits([](const TableFixture&) {
         TableRow row = new_row(10, 2);
         row.id = new_id(11);
         return std::vector<TableEdit>{table_edit::Rows{std::nullopt, {row}}};
       }),
       exists([](const TableFixture&) { return new_id(11); })},
      {"a new row named like a stored row",
       edits([](const TableFixture& f) {
         TableRow row = new_row(10, 2);
         row.id = f.table.rows[1];
         return std::vector<TableEdit>{table_edit::Rows{std::nullopt, {row}}};
       }),
       exists([](const TableFixture& f) { return f.table.rows[1]; })},
      {"a nil new cell",
       edits([](const TableFixture&) {
         TableRow row = new_row(10, 2);
         row.cells[0].id = ExGuid{};
         return std::vector<TableEdit>{table_edit::Rows{std::nullopt, {row}}};
       }),
       exists([](const TableFixture&) { return ExGuid{}; })},
      {"a new cell's text named like a stored text",
       edits([](const TableFixture& f) {
         std::vector<TableCell> cells{text_cell(10, "x"), text_cell(13, "y")};
         std::get<TextObject>(cells[1].paragraphs[0].content).id = f.table.cell_texts[0];
         return std::vector<TableEdit>{table_edit::Column{1, 72, cells}};
       }),
       exists([](const TableFixture& f) { return f.table.cell_texts[0]; })},
      {"one new cell in two rows of a column",
       edits([](const TableFixture&) { return std::vector<TableEdit>{table_edit::Column{1, 72, {text_cell(10, "x"), text_cell(10, "y")}}}; }),
       exists([](const TableFixture&) { return new_id(10); })},
      {"a new cell without paragraphs",
       edits([](const TableFixture&) {
         TableRow row = new_row(10, 2);
         row.cells[1].paragraphs.clear();
         return std::vector<TableEdit>{table_edit::Rows{std::nullopt, {row}}};
       }),
       fixed(kCellNeedsParagraph)},
      {"a cell of no row of the table",
       edits([](const TableFixture& f) { return std::vector<TableEdit>{table_edit::Cell{f.before, std::nullopt, {0}}}; }),
       [](const TableFixture& f) { return ex_guid_text(f.before) + " is not on the page"; }},
      {"a cell left without indentation",
       edits([](const TableFixture& f) { return std::vector<TableEdit>{table_edit::Cell{f.table.cells[0], std::nullopt, {}}}; }),
       fixed(kCellNeedsIndents)},
      {"a cell indented by NaN",
       edits([](const TableFixture& f) { return std::vector<TableEdit>{table_edit::Cell{f.table.cells[0], std::nullopt, {kNaN}}}; }),
       fixed("A measurement must be finite")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TableFixture f;
    const auto before = f.stored_bytes();
    auto refused = apply_ops(f.section, "Ann", c.edit(f));
    EXPECT_EQ(failure_text(refused), c.message(f));
    EXPECT_EQ(f.stored_bytes(), before);
    EXPECT_FALSE(f.section.failed);
  }
}

// The fixture with its second row's child list cut to its first cell.
void shorten_second_row(TableFixture& f) {
  auto row = editable_properties(f.working().objects.revision.objects.at(f.table.rows[1]));
  ASSERT_TRUE(row);
  const ExGuid kept = f.table.cells[2];
  ASSERT_TRUE(set_reference_list(*row, kChildrenPid, std::span(&kept, 1)));
  ObjectChanges changes;
  changes.emplace(f.table.rows[1], std::move(*row));
  ASSERT_TRUE(apply_object_changes(f.section, f.page.space, {}, std::move(changes)));
  ASSERT_EQ(f.object(f.table.rows[1]).children, std::vector<ExGuid>{kept});
}

TEST(TableEdit, AStoredRowMissingCellsIsRefusedUntilItIsDeleted) {
  struct Case {
    std::string name;
    std::function<std::vector<TableEdit>(const TableFixture&)> edits;
    std::string result;
  };
  const std::vector<Case> cases = {
      {"a column beyond the short row",
       [](const TableFixture&) { return std::vector<TableEdit>{table_edit::Column{2, 72, {text_cell(10, "x"), text_cell(13, "y")}}}; },
       kStoredRowShape},
      {"a column the short row reaches",
       [](const TableFixture&) { return std::vector<TableEdit>{table_edit::Column{0, 72, {text_cell(10, "x"), text_cell(13, "y")}}}; },
       kStoredRowShape},
      {"a column the short row lacks deleted",
       [](const TableFixture&) { return std::vector<TableEdit>{table_edit::DeleteColumn{1}}; }, kStoredRowShape},
      {"the column it has deleted", [](const TableFixture&) { return std::vector<TableEdit>{table_edit::DeleteColumn{0}}; },
       kStoredRowShape},
      {"borders", [](const TableFixture&) { return std::vector<TableEdit>{table_edit::Borders{false}}; }, kStoredRowShape},
      {"a new row", [](const TableFixture&) { return std::vector<TableEdit>{table_edit::Rows{std::nullopt, {new_row(10, 2)}}}; },
       kStoredRowShape},
      {"the short row deleted", [](const TableFixture& f) { return std::vector<TableEdit>{table_edit::DeleteRow{f.table.rows[1]}}; },
       "success"},
      {"a cell of the short row", [](const TableFixture& f) { return std::vector<TableEdit>{table_edit::Cell{f.table.cells[2], 0x00FF00FFu, {0}}}; },
       "success"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TableFixture f;
    shorten_second_row(f);
    const auto before = f.stored_bytes();
    auto result = apply_ops(f.section, "Ann", table_edit_of(f, c.edits(f)));
    EXPECT_EQ(failure_text(result), c.result);
    if (!result) {
      EXPECT_EQ(f.stored_bytes(), before);
    }
  }
}

TEST(TableEdit, ACellEditWritesOnlyWhatChanged) {
  struct Case {
    std::string name;
    std::size_t cell;  // the first row's cells are shaded 0x00D9D9D9
    std::optional<std::uint32_t> shading;
    std::vector<float> indents;
  };
  const std::vector<Case> cases = {
      {"as stored", 0, 0x00D9D9D9u, {0}},
      {"shading removed", 0, std::nullopt, {0}},
      {"shading changed", 1, 0x00ABCDEFu, {0}},
      {"shading added", 2, 0x00123456u, {0}},
      {"indents changed", 3, std::nullopt, {18, 0, 27, 27}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TableFixture f(0x00D9D9D9u);
    const ExGuid cell = f.table.cells[c.cell];
    auto before = f.stored_bytes();
    auto applied = apply_ops(f.section, "Ann", table_edit_of(f, {table_edit::Cell{cell, c.shading, c.indents}}));
    ASSERT_TRUE(applied) << to_string(applied.error());
    const auto* stored = kind_of<kind::Cell>(f.object(cell));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->shading, c.shading);
    EXPECT_EQ(stored->indents, c.indents);
    EXPECT_EQ(f.object(cell).modified, kEditTime32);
    // Only the cell is stamped.
    auto after = f.stored_bytes();
    after.erase(cell);
    before.erase(cell);
    EXPECT_EQ(after, before);
    if (c.name == "as stored") {
      const auto shading = f.property(cell, kCellShadingPid);
      ASSERT_TRUE(shading);
      EXPECT_EQ(shading->value, testing::le32(0x00D9D9D9u));
    }
  }
}

TEST(TableEdit, EditsCommittedReadBackAndDropWhatTheyRemoved) {
  TableFixture f;
  const auto child = [&](const ExGuid& id) { return f.object(id).children.front(); };
  // What the edits remove: the first row and its cells, then the first column's remaining cells, each
  // with its paragraph and text.
  std::vector<ExGuid> removed{f.table.rows[0]};
  for (std::size_t i : {0u, 1u, 2u}) {
    const ExGuid cell = f.table.cells[i];
    removed.insert(removed.end(), {cell, child(cell), f.table.cell_texts[i]});
  }
  TableRow added = new_row(10, 2);  // cells 11 and 14
  std::get<TextObject>(added.cells[1].paragraphs[0].content).text = Paragraph{"y", {Span{1, Format{}}}};
  const std::vector<TableCell> column{text_cell(20, "k0"), text_cell(23, "k1"), text_cell(26, "k2")};
  auto applied = apply_ops(f.section, "Ann",
                           table_edit_of(f, {
                                                table_edit::Rows{std::nullopt, {added}},
                                                table_edit::Column{1, 54, column},
                                                table_edit::DeleteRow{f.table.rows[0]},
                                                table_edit::DeleteColumn{0},
                                                table_edit::Columns{{TableColumn{90, true}, TableColumn{45, false}}},
                                                table_edit::Borders{false},
                                                table_edit::Cell{new_id(23), 0x00ABCDEFu, {9, 0, 18, 18}},
                                            }));
  ASSERT_TRUE(applied) << to_string(applied.error());
  // The new column's cell in the first row went with it, the new row's first cell with column 0.
  removed.insert(removed.end(), {new_id(20), new_id(21), new_id(22), new_id(11), new_id(12), new_id(13)});

  OpenSection reopened = testing::committed_and_reopened(f.section);
  const std::vector<PageParagraph> paragraphs = testing::outline_paragraphs(reopened, f);
  ASSERT_EQ(paragraphs.size(), 2u);
  const auto* table = std::get_if<Table>(&paragraphs[1].content);
  ASSERT_TRUE(table);
  EXPECT_EQ(table->columns, (std::vector<TableColumn>{{90, true}, {45, false}}));
  EXPECT_EQ(table->borders, false);
  ASSERT_EQ(table->rows.size(), 2u);
  const auto text_of = [](const TableCell& cell) {
    const auto* text = std::get_if<TextObject>(&cell.paragraphs.at(0).content);
    return text ? text->text.text : std::string("?");
  };
  EXPECT_EQ(table->rows[0].id, f.table.rows[1]);
  EXPECT_EQ(table->rows[1].id, new_id(10));
  struct Want {
    ExGuid id;
    std::string text;
    std::optional<std::uint32_t> shading;
    std::vector<float> indents;
  };
  const std::vector<Want> wanted{
      {new_id(23), "k1", 0x00ABCDEFu, {9, 0, 18, 18}},
      {f.table.cells[3], "d", std::nullopt, {0}},
      {new_id(26), "k2", std::nullopt, {0}},
      {new_id(14), "y", std::nullopt, {0}},
  };
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    SCOPED_TRACE(i);
    const auto& cells = table->rows[i / 2].cells;
    ASSERT_EQ(cells.size(), 2u);
    const TableCell& cell = cells[i % 2];
    EXPECT_EQ(cell.id, wanted[i].id);
    EXPECT_EQ(text_of(cell), wanted[i].text);
    EXPECT_EQ(cell.shading, wanted[i].shading);
    EXPECT_EQ(cell.indents, wanted[i].indents);
  }

  // The revision the file now holds reaches none of what the edits removed.
  auto read = testing::read_back(current_image(reopened));
  ASSERT_TRUE(read);
  auto revision = load_active_default_revision(read->revisions, f.page.space);
  ASSERT_TRUE(revision) << to_string(revision.error());
  auto reachable = reachable_object_ids(*revision);
  ASSERT_TRUE(reachable) << to_string(reachable.error());
  for (const ExGuid& id : removed) {
    SCOPED_TRACE(ex_guid_text(id));
    EXPECT_FALSE(std::ranges::binary_search(*reachable, id));
    if (auto stored = revision->objects.find(id); stored != revision->objects.end()) {
      EXPECT_EQ(stored->second.ref_count, 0u);
    }
    auto working = working_revision(reopened, f.page.space);
    ASSERT_TRUE(working);
    EXPECT_FALSE((*working)->objects.revision.objects.contains(id));
  }
  for (const ExGuid& kept : {f.table.rows[1], f.table.cells[3], new_id(10), new_id(23), new_id(24), new_id(25)}) {
    EXPECT_TRUE(std::ranges::binary_search(*reachable, kept)) << ex_guid_text(kept);
  }
}

}  // namespace table_edit_test
}  // namespace
}  // namespace onestore
