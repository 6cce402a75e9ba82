// The stored-table writer on a writer-made table: the objects and properties of a rewritten and of a new
// table, the column locks and borders, the writer's refusals; the shape check of page-model tables; and new
// tables inserted with their paragraphs, committed and read back as a page model.
#include "onestore/op/table.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "onestore/op/tests/table_fixture.hpp"
#include "onestore/read/schema.hpp"
#include "onestore/section/commit.hpp"
#include "onestore/section/pages/stored.hpp"
#include "onestore/write/edit_time.hpp"

namespace onestore {
namespace {
namespace table_test {

using testing::f32_bytes;
using testing::kEditFiletime;
using testing::kEditTime32;
using testing::le32;
using testing::measurement_value;
using testing::new_id;
using testing::TableFixture;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

std::vector<std::uint8_t> value_of(const ObjectChanges& changes, const ExGuid& id, std::uint32_t pid) {
  auto value = testing::value_in(changes, id, pid);
  return value ? *value : std::vector<std::uint8_t>{0xDE, 0xAD};
}

// The stored shape of the fixture's table.
StoredTablePlan stored_plan(const TableFixture& f) {
  StoredTablePlan plan;
  plan.rows = {{f.table.rows[0], {f.table.cells[0], f.table.cells[1]}},
               {f.table.rows[1], {f.table.cells[2], f.table.cells[3]}}};
  plan.columns = {TableColumn{72, false}, TableColumn{108, false}};
  plan.borders = true;
  return plan;
}

Result<ObjectChanges> write(TableFixture& f, const ExGuid& table, const std::optional<ExGuid>& paragraph,
                            const StoredTablePlan& plan) {
  const ScopedEditTimeOverride time(kEditFiletime);
  return write_stored_table(f.working(), table, paragraph, plan);
}

TEST(WriteStoredTable, ANewRowOfNewCellsRewritesEveryRow) {
  TableFixture f;
  StoredTablePlan plan = stored_plan(f);
  const ExGuid row = new_id(1), first = new_id(2), second = new_id(3);
  plan.rows.push_back({row, {first, second}});
  plan.new_rows = {row};
  plan.new_cells = {{first, {{18, 0, 27, 27}, std::nullopt}}, {second, {{0}, 0x00ABCDEFu}}};
  auto changes = write(f, f.table.table, std::nullopt, plan);
  ASSERT_TRUE(changes) << to_string(changes.error());

  std::vector<ExGuid> written;
  for (const auto& [id, object] : *changes) written.push_back(id);
  std::vector<ExGuid> expected{f.table.table, f.table.rows[0], f.table.rows[1], row, first, second};
  std::ranges::sort(expected);
  EXPECT_EQ(written, expected);
  EXPECT_EQ(changes->at(row).jcid, kRowJcid);
  EXPECT_EQ(changes->at(first).jcid, kCellJcid);

  for (std::size_t r = 0; r < plan.rows.size(); ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(testing::references_in(changes->at(plan.rows[r].id), kChildrenPid), plan.rows[r].cells);
    EXPECT_EQ(value_of(*changes, plan.rows[r].id, kModifiedPid), le32(kEditTime32));
  }
  const ExGuid table = f.table.table;
  EXPECT_EQ(testing::references_in(changes->at(table), kChildrenPid),
            (std::vector<ExGuid>{f.table.rows[0], f.table.rows[1], row}));
  EXPECT_EQ(value_of(*changes, table, kModifiedPid), le32(kEditTime32));
  EXPECT_EQ(value_of(*changes, table, kRowCountPid), le32(3));
  EXPECT_EQ(value_of(*changes, table, kColumnCountPid), le32(2));
  EXPECT_EQ(value_of(*changes, table, kColumnWidthsPid), measurement_value(1, {2.0f, 3.0f}));
  EXPECT_EQ(value_of(*changes, table, kColumnsLockedPid), (std::vector<std::uint8_t>{2, 0}));
  EXPECT_EQ(testing::property_in(*changes, table, kBordersVisiblePid)->id, kBordersVisiblePid | 0x80000000u);
  // Only a new table is aligned in its parent.
  EXPECT_FALSE(testing::property_in(*changes, table, kAlignmentInParentPid));
  EXPECT_FALSE(testing::property_in(*changes, table, kAlignmentSelfPid));

  // The new cells, property by property.
  EXPECT_EQ(value_of(*changes, first, kModifiedPid), le32(kEditTime32));
  EXPECT_EQ(value_of(*changes, first, kBodyTextAlignmentPid), std::vector<std::uint8_t>{0});
  EXPECT_EQ(value_of(*changes, first, kLevelPid), std::vector<std::uint8_t>{1});
  EXPECT_EQ(testing::property_in(*changes, first, kEnforceOutlineStructureFlag)->id, kEnforceOutlineStructureFlag);
  EXPECT_EQ(value_of(*changes, first, kIndentsPid),
            (std::vector<std::uint8_t>{4, 0, 0, 0, 0x00, 0x00, 0x00, 0x3F, 0, 0, 0, 0, 0x00, 0x00, 0x40, 0x3F,
                                       0x00, 0x00, 0x40, 0x3F}));
  EXPECT_FALSE(testing::property_in(*changes, first, kCellShadingPid));
  EXPECT_EQ(value_of(*changes, second, kCellShadingPid), le32(0x00ABCDEFu));
  EXPECT_EQ(value_of(*changes, row, kModifiedPid), le32(kEditTime32));

  // Applied, the revision reads the table as written.
  ASSERT_TRUE(apply_object_changes(f.section, f.page.space, {}, std::move(*changes)));
  EXPECT_EQ(f.object(table).children, (std::vector<ExGuid>{f.table.rows[0], f.table.rows[1], row}));
  const auto* cell = kind_of<kind::Cell>(f.object(first));
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->indents, (std::vector<float>{18, 0, 27, 27}));
  EXPECT_EQ(f.object(first).level, 1);
}

TEST(WriteStoredTable, LocksAndBordersOfTheColumns) {
  struct Case {
    std::string name;
    std::vector<TableColumn> columns;
    std::optional<bool> borders;
    bool stored_borders;  // false: the stored table loses its borders value first
    std::vector<std::uint8_t> locks;
    std::uint32_t borders_id;
  };
  std::vector<TableColumn> nine(9, TableColumn{72, false});
  nine[0].locked = nine[8].locked = true;
  const std::vector<TableColumn> three(3, TableColumn{72, false});
  const std::vector<Case> cases = {
      {"nine, the first and last locked", nine, true, true, {9, 0x01, 0x01}, kBordersVisiblePid | 0x80000000u},
      {"three, none locked", three, true, true, {3, 0x00}, kBordersVisiblePid | 0x80000000u},
      {"borders hidden", three, false, true, {3, 0x00}, kBordersVisiblePid},
      {"borders left open, none stored", three, std::nullopt, false, {3, 0x00}, kBordersVisiblePid | 0x80000000u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TableFixture f;
    if (!c.stored_borders) {
      auto updated = updated_object(f.working(), f.table.table, std::vector<std::uint32_t>{kBordersVisiblePid}, {});
      ASSERT_TRUE(updated);
      ObjectChanges removal;
      removal.emplace(f.table.table, std::move(*updated));
      ASSERT_TRUE(apply_object_changes(f.section, f.page.space, {}, std::move(removal)));
      ASSERT_FALSE(kind_of<kind::Table>(f.object(f.table.table))->borders);
    }
    StoredTablePlan plan = stored_plan(f);
    plan.columns = c.columns;
    plan.borders = c.borders;
    auto changes = write(f, f.table.table, std::nullopt, plan);
    ASSERT_TRUE(changes) << to_string(changes.error());
    EXPECT_EQ(value_of(*changes, f.table.table, kColumnsLockedPid), c.locks);
    EXPECT_EQ(testing::property_in(*changes, f.table.table, kBordersVisiblePid)->id, c.borders_id);
  }
}

TEST(WriteStoredTable, ANewTableBecomesTheParagraphsOnlyContent) {
  TableFixture f;
  const ExGuid table = new_id(1), row = new_id(2), cell = new_id(3);
  StoredTablePlan plan;
  plan.rows = {{row, {cell}}};
  plan.columns = {TableColumn{36, true}};
  plan.new_rows = {row};
  plan.new_cells = {{cell, {{18, 0, 27, 27}, std::nullopt}}};
  auto changes = write(f, table, f.before, plan);
  ASSERT_TRUE(changes) << to_string(changes.error());
  EXPECT_EQ(changes->at(table).jcid, kTableJcid);
  EXPECT_EQ(testing::references_in(changes->at(f.before), kContentsPid), std::vector<ExGuid>{table});
  EXPECT_EQ(value_of(*changes, f.before, kModifiedPid), le32(kEditTime32));
  EXPECT_EQ(value_of(*changes, table, kAlignmentInParentPid), le32(1));
  EXPECT_EQ(value_of(*changes, table, kAlignmentSelfPid), le32(1));
  EXPECT_EQ(value_of(*changes, table, kColumnsLockedPid), (std::vector<std::uint8_t>{1, 0x01}));
  EXPECT_EQ(value_of(*changes, table, kColumnWidthsPid), measurement_value(1, {1.0f}));
  EXPECT_EQ(testing::references_in(changes->at(table), kChildrenPid), std::vector<ExGuid>{row});
}

TEST(WriteStoredTable, RefusesWhatItCannotStore) {
  struct Case {
    std::string name;
    std::function<void(StoredTablePlan&, const TableFixture&)> change;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"an infinite width", [](StoredTablePlan& p, const TableFixture&) { p.columns[1].width = kInf; },
       "A measurement must be finite"},
      {"256 columns", [](StoredTablePlan& p, const TableFixture&) { p.columns.assign(256, TableColumn{72, false}); },
       "A measurement array exceeds the document range"},
      {"a new cell indented by NaN",
       [](StoredTablePlan& p, const TableFixture&) {
         p.rows.push_back({new_id(1), {new_id(2), new_id(3)}});
         p.new_rows = {new_id(1)};
         p.new_cells = {{new_id(2), {{kNaN}, std::nullopt}}, {new_id(3), {{0}, std::nullopt}}};
       },
       "A measurement must be finite"},
      {"a cell listed twice",
       [](StoredTablePlan& p, const TableFixture& f) { p.rows[1].cells[1] = f.table.cells[0]; }, kRepeatedTablePart},
      {"a row listed twice", [](StoredTablePlan& p, const TableFixture&) { p.rows.push_back(p.rows[0]); },
       kRepeatedTablePart},
      {"a stored row the page lacks",
       [](StoredTablePlan& p, const TableFixture&) { p.rows.push_back({new_id(9), {}}); },
       "Page content is unavailable"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TableFixture f;
    StoredTablePlan plan = stored_plan(f);
    c.change(plan, f);
    auto changes = write(f, f.table.table, std::nullopt, plan);
    ASSERT_FALSE(changes);
    EXPECT_EQ(changes.error().message, c.message);
  }
}

TEST(CheckTable, ShapesOfPageModelTables) {
  const auto table_of = [](std::vector<float> widths, std::vector<std::size_t> cells_per_row) {
    Table t;
    for (float w : widths) t.columns.push_back(TableColumn{w, false});
    std::uint32_t n = 1;
    for (std::size_t cells : cells_per_row) {
      TableRow& row = t.rows.emplace_back();
      row.id = new_id(n++);
      for (std::size_t c = 0; c < cells; ++c) row.cells.push_back(testing::text_cell(n += 3, "x"));
    }
    return t;
  };
  Table nested = table_of({72}, {1});
  Table inner = table_of({72, 72}, {2, 1});
  nested.rows[0].cells[0].paragraphs[0].content = inner;
  struct Case {
    std::string name;
    Table table;
    std::optional<std::string> message;
  };
  const std::vector<Case> cases = {
      {"well formed", table_of({72, 36}, {2, 2}), std::nullopt},
      {"no rows", table_of({72}, {}), kTableShape},
      {"no columns", table_of({}, {0}), kTableShape},
      {"a column of 35.9 points", table_of({72, 35.9f}, {2}), kTableColumnWidth},
      {"a NaN width", table_of({kNaN}, {1}), kTableColumnWidth},
      {"an infinite width", table_of({kInf}, {1}), kTableColumnWidth},
      {"a row missing a cell", table_of({72, 72}, {2, 1}), kRowShape},
      {"a row with a cell too many", table_of({72}, {2}), kRowShape},
      {"a nested table's row missing a cell", nested, kRowShape},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto message = check_table(c.table);
    EXPECT_EQ(message ? std::optional<std::string>(*message) : std::nullopt, c.message);
  }
}

// A paragraph holding a new table of `rows` rows of two cells, identities from 100 on.
PageParagraph table_paragraph(std::size_t rows) {
  Table table;
  table.id = new_id(100);
  table.columns = {TableColumn{72, false}, TableColumn{144, true}};
  table.borders = false;
  std::uint32_t n = 110;
  for (std::size_t r = 0; r < rows; ++r) {
    TableRow& row = table.rows.emplace_back();
    row.id = new_id(n++);
    row.cells.push_back(testing::text_cell(n, "r" + std::to_string(r) + "c0", {}, 0x00112233u));
    row.cells.push_back(testing::text_cell(n + 3, "r" + std::to_string(r) + "c1", {9, 0, 18, 18}));
    n += 6;
  }
  PageParagraph holder;
  holder.id = new_id(101);
  holder.level = 1;
  holder.content = std::move(table);
  return holder;
}

Edit insert_edit(const TableFixture& f, PageParagraph paragraph) {
  return Edit{kEditFiletime, {op::Page{f.page.space, page_op::Insert{f.page.outlines[0], std::nullopt, {std::move(paragraph)}}}}};
}

TEST(AddTableContent, ANewTableWithItsParagraphsReadsBackAfterCommit) {
  TableFixture f;
  const PageParagraph holder = table_paragraph(2);
  auto applied = apply_ops(f.section, "Ann", insert_edit(f, holder));
  ASSERT_TRUE(applied) << to_string(applied.error());
  OpenSection reopened = testing::committed_and_reopened(f.section);
  const std::vector<PageParagraph> paragraphs = testing::outline_paragraphs(reopened, f);
  ASSERT_EQ(paragraphs.size(), 3u);
  const PageParagraph& read = paragraphs[2];
  EXPECT_EQ(read.id, holder.id);
  const auto* table = std::get_if<Table>(&read.content);
  ASSERT_TRUE(table);
  const Table& wanted = std::get<Table>(holder.content);
  EXPECT_EQ(table->id, wanted.id);
  EXPECT_EQ(table->columns, wanted.columns);
  EXPECT_EQ(table->borders, false);
  ASSERT_EQ(table->rows.size(), 2u);
  for (std::size_t r = 0; r < 2; ++r) {
    EXPECT_EQ(table->rows[r].id, wanted.rows[r].id);
    ASSERT_EQ(table->rows[r].cells.size(), 2u);
    for (std::size_t c = 0; c < 2; ++c) {
      SCOPED_TRACE(r * 2 + c);
      const TableCell& cell = table->rows[r].cells[c];
      const TableCell& want = wanted.rows[r].cells[c];
      EXPECT_EQ(cell.id, want.id);
      EXPECT_EQ(cell.shading, want.shading);
      EXPECT_EQ(cell.indents, want.indents.empty() ? (std::vector<float>{18, 0, 27, 27}) : want.indents);
      ASSERT_EQ(cell.paragraphs.size(), 1u);
      EXPECT_EQ(cell.paragraphs[0].id, want.paragraphs[0].id);
      const auto* text = std::get_if<TextObject>(&cell.paragraphs[0].content);
      ASSERT_TRUE(text);
      EXPECT_EQ(text->text.text, std::get<TextObject>(want.paragraphs[0].content).text.text);
    }
  }
}

TEST(AddTableContent, ATableInsideACellIsWrittenWithIt) {
  TableFixture f;
  PageParagraph holder = table_paragraph(1);
  Table inner;
  inner.id = new_id(200);
  inner.columns = {TableColumn{54, false}};
  inner.rows.push_back(TableRow{new_id(201), {testing::text_cell(202, "deep")}});
  PageParagraph nested;
  nested.id = new_id(210);
  nested.level = 1;
  nested.content = inner;
  std::get<Table>(holder.content).rows[0].cells[1].paragraphs.push_back(nested);
  auto applied = apply_ops(f.section, "Ann", insert_edit(f, holder));
  ASSERT_TRUE(applied) << to_string(applied.error());
  OpenSection reopened = testing::committed_and_reopened(f.section);
  const std::vector<PageParagraph> paragraphs = testing::outline_paragraphs(reopened, f);
  ASSERT_EQ(paragraphs.size(), 3u);
  const auto* outer = std::get_if<Table>(&paragraphs[2].content);
  ASSERT_TRUE(outer);
  const auto& cell = outer->rows.at(0).cells.at(1);
  ASSERT_EQ(cell.paragraphs.size(), 2u);
  const auto* read = std::get_if<Table>(&cell.paragraphs[1].content);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->id, inner.id);
  EXPECT_EQ(read->columns, inner.columns);
  ASSERT_EQ(read->rows.size(), 1u);
  EXPECT_EQ(read->rows[0].id, new_id(201));
  ASSERT_EQ(read->rows[0].cells.size(), 1u);
  const auto* text = std::get_if<TextObject>(&read->rows[0].cells[0].paragraphs.at(0).content);
  ASSERT_TRUE(text);
  EXPECT_EQ(text->text.text, "deep");
}

TEST(AddTableContent, RefusesRepeatedOrTakenIdentitiesBeforeWriting) {
  struct Case {
    std::string name;
    std::function<void(Table&, const TableFixture&)> change;
    std::function<ExGuid(const TableFixture&)> repeated;
  };
  const auto id = [](std::uint32_t n) { return [n](const TableFixture&) { return new_id(n); }; };
  const std::vector<Case> cases = {
      {"two cells of one identity", [](Table& t, const TableFixture&) { t.rows[1].cells[0].id = t.rows[0].cells[1].id; },
       id(114)},
      {"two rows of one identity", [](Table& t, const TableFixture&) { t.rows[1].id = t.rows[0].id; },
       id(110)},
      {"a cell named like a stored cell", [](Table& t, const TableFixture& f) { t.rows[0].cells[0].id = f.table.cells[0]; },
       [](const TableFixture& f) { return f.table.cells[0]; }},
      {"a nil row", [](Table& t, const TableFixture&) { t.rows[0].id = ExGuid{}; },
       [](const TableFixture&) { return ExGuid{}; }},
      {"a cell's paragraph named like the table",
       [](Table& t, const TableFixture&) { t.rows[0].cells[0].paragraphs[0].id = t.id; }, id(100)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TableFixture f;
    PageParagraph holder = table_paragraph(2);
    c.change(std::get<Table>(holder.content), f);
    const auto before = f.stored_bytes();
    auto refused = apply_ops(f.section, "Ann", insert_edit(f, holder));
    ASSERT_FALSE(refused);
    EXPECT_EQ(to_string(refused.error()), ex_guid_text(c.repeated(f)) + " already exists");
    EXPECT_EQ(f.stored_bytes(), before);
    EXPECT_FALSE(f.section.failed);
  }
}

}  // namespace table_test
}  // namespace
}  // namespace onestore
