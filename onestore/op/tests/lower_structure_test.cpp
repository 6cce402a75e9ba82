#include "onestore/op/lower/structure.hpp"

#include <gtest/gtest.h>

#include "onestore/op/tests/lower_fixture.hpp"
#include "onestore/op/tests/lower_phase_fixture.hpp"

namespace onestore {
namespace {
namespace lower_structure_test {

using namespace testing;

Page two_outlines(std::vector<PageParagraph> first, std::vector<PageParagraph> second) {
  return page_of({outline_of(1, std::move(first)), outline_of(10, std::move(second))});
}

// The whole lowering, where only the structural phase has work: exact operations, and the page after
// once they are applied.
TEST(LoweringStructure, InsertsAndMoves) {
  expect_lowerings({
      {"two adjacent paragraphs swapped: one move",
       page_of({outline_of(1, {text_para(2, "a"), text_para(3, "b")})}),
       page_of({outline_of(1, {text_para(3, "b"), text_para(2, "a")})}),
       {page_op::Move{lid(3), lid(1), lid(2)}}},
      {"the last paragraph brought to the front",
       page_of({outline_of(1, {text_para(2, "a"), text_para(3, "b"), text_para(4, "c"), text_para(5, "d")})}),
       page_of({outline_of(1, {text_para(5, "d"), text_para(2, "a"), text_para(3, "b"), text_para(4, "c")})}),
       {page_op::Move{lid(5), lid(1), lid(2)}}},
      {"the first paragraph taken to the end",
       page_of({outline_of(1, {text_para(2, "a"), text_para(3, "b"), text_para(4, "c")})}),
       page_of({outline_of(1, {text_para(3, "b"), text_para(4, "c"), text_para(2, "a")})}),
       {page_op::Move{lid(2), lid(1), std::nullopt}}},
      {"a reversal keeps the first paragraph and moves the others in front of it",
       page_of({outline_of(1, {text_para(2, "a"), text_para(3, "b"), text_para(4, "c")})}),
       page_of({outline_of(1, {text_para(4, "c"), text_para(3, "b"), text_para(2, "a")})}),
       {page_op::Move{lid(3), lid(1), lid(2)}, page_op::Move{lid(4), lid(1), lid(3)}}},
      {"a paragraph moved to the end of another outline",
       two_outlines({text_para(2, "a"), text_para(3, "b")}, {text_para(11, "x")}),
       two_outlines({text_para(2, "a")}, {text_para(11, "x"), text_para(3, "b")}),
       {page_op::Move{lid(3), lid(10), std::nullopt}}},
      {"a paragraph moved into the middle of another outline",
       two_outlines({text_para(2, "a"), text_para(3, "b")}, {text_para(11, "x"), text_para(12, "y")}),
       two_outlines({text_para(2, "a")}, {text_para(11, "x"), text_para(3, "b"), text_para(12, "y")}),
       {page_op::Move{lid(3), lid(10), lid(12)}}},
      {"a paragraph moved up from a later outline",
       two_outlines({text_para(2, "a")}, {text_para(11, "x"), text_para(12, "y")}),
       two_outlines({text_para(12, "y"), text_para(2, "a")}, {text_para(11, "x")}),
       {page_op::Move{lid(12), lid(1), lid(2)}}},
      {"a paragraph moved with its children",
       page_of({outline_of(1, {text_para(2, "a"), nested_para(3, "a1", 2, 2), text_para(4, "b")})}),
       page_of({outline_of(1, {text_para(4, "b"), text_para(2, "a"), nested_para(3, "a1", 2, 2)})}),
       {page_op::Move{lid(4), lid(1), lid(2)}}},
      {"a paragraph indented under its neighbour",
       page_of({outline_of(1, {text_para(2, "a"), text_para(3, "b")})}),
       page_of({outline_of(1, {text_para(2, "a"), nested_para(3, "b", 2, 2)})}),
       {page_op::Move{lid(3), lid(2), std::nullopt}}},
      {"a paragraph typed at the end",
       page_of({outline_of(1, {text_para(2, "a")})}),
       page_of({outline_of(1, {text_para(2, "a"), typed_para(3, "new")})}),
       {page_op::Insert{lid(1), std::nullopt, {typed_para(3, "new")}}}},
      {"paragraphs typed between two",
       page_of({outline_of(1, {text_para(2, "a"), text_para(4, "b")})}),
       page_of({outline_of(1, {text_para(2, "a"), typed_para(3, "new"), typed_para(5, "newer"), text_para(4, "b")})}),
       {page_op::Insert{lid(1), lid(4), {typed_para(3, "new"), typed_para(5, "newer")}}}},
      {"a paragraph typed at the front",
       page_of({outline_of(1, {text_para(2, "a")})}),
       page_of({outline_of(1, {typed_para(3, "new"), text_para(2, "a")})}),
       {page_op::Insert{lid(1), lid(2), {typed_para(3, "new")}}}},
      {"a new paragraph with new indented children: one insert, parent first",
       page_of({outline_of(1, {text_para(2, "a")})}),
       page_of({outline_of(1, {text_para(2, "a"), typed_para(3, "new"), typed_para(4, "kid", 3, 2),
                               typed_para(5, "grandkid", 4, 3), typed_para(6, "kid", 3, 2)})}),
       {page_op::Insert{lid(1), std::nullopt,
                        {typed_para(3, "new"), typed_para(4, "kid", 3, 2), typed_para(5, "grandkid", 4, 3),
                         typed_para(6, "kid", 3, 2)}}}},
      {"an existing paragraph indented under a new one",
       page_of({outline_of(1, {text_para(2, "a"), text_para(4, "b")})}),
       page_of({outline_of(1, {text_para(2, "a"), typed_para(3, "new"), nested_para(4, "b", 3, 2)})}),
       {page_op::Insert{lid(1), std::nullopt, {typed_para(3, "new")}}, page_op::Move{lid(4), lid(3), std::nullopt}}},
      {"an existing paragraph between new children of a new one",
       page_of({outline_of(1, {text_para(2, "a"), text_para(4, "b")})}),
       page_of({outline_of(1, {text_para(2, "a"), typed_para(3, "new"), typed_para(5, "kid", 3, 2),
                               nested_para(4, "b", 3, 2), typed_para(6, "kid", 3, 2)})}),
       {page_op::Insert{lid(1), std::nullopt,
                        {typed_para(3, "new"), typed_para(5, "kid", 3, 2), typed_para(6, "kid", 3, 2)}},
        page_op::Move{lid(4), lid(3), lid(6)}}},
      {"a new child of an existing paragraph",
       page_of({outline_of(1, {text_para(2, "a"), text_para(4, "b")})}),
       page_of({outline_of(1, {text_para(2, "a"), typed_para(3, "kid", 2, 2), text_para(4, "b")})}),
       {page_op::Insert{lid(2), std::nullopt, {typed_para(3, "kid", 2, 2)}}}},
      {"a new paragraph in a table cell",
       page_of({outline_of(1, {cell_table_para(20, {text_para(2, "a")})})}),
       page_of({outline_of(1, {cell_table_para(20, {text_para(2, "a"), typed_para(3, "b")})})}),
       {page_op::Insert{lid(23), std::nullopt, {typed_para(3, "b")}}}},
      {"a new table paragraph",
       page_of({outline_of(1, {text_para(2, "a")})}),
       page_of({outline_of(1, {text_para(2, "a"), cell_table_para(20, {typed_para(3, "in cell")})})}),
       {page_op::Insert{lid(1), std::nullopt, {cell_table_para(20, {typed_para(3, "in cell")})}}}},
      {"moves and inserts together",
       page_of({outline_of(1, {text_para(2, "a"), text_para(3, "b"), text_para(4, "c")})}),
       page_of({outline_of(1, {text_para(4, "c"), typed_para(7, "new"), text_para(2, "a"), text_para(3, "b"),
                               typed_para(8, "end")})}),
       {page_op::Insert{lid(1), std::nullopt, {typed_para(8, "end")}},
        page_op::Insert{lid(1), lid(2), {typed_para(7, "new")}}, page_op::Move{lid(4), lid(1), lid(7)}}},
  });
}

std::vector<PageOp> structural(PhaseRun& run) {
  auto lowered = lower_structural_edits(run.context, run.before_index, run.after_index, run.children);
  EXPECT_TRUE(lowered) << lowered.error().message;
  return run.context.ops;
}

TEST(LoweringStructure, TextChangesAloneGiveNothing) {
  PhaseRun run(page_of({outline_of(1, {text_para(2, "a"), nested_para(3, "b", 2, 2), cell_table_para(20, {text_para(4, "c")})})}),
               page_of({outline_of(1, {text_para(2, "a!"), nested_para(3, "b!", 2, 2),
                                       cell_table_para(20, {text_para(4, "c!")})})}));
  EXPECT_EQ(structural(run), std::vector<PageOp>{});
}

// Paragraphs that arrive with their new outline or their new cell are the business of the phases that
// bring those.
TEST(LoweringStructure, NewOutlinesAndCellsBringTheirParagraphs) {
  {
    PhaseRun run(page_of({outline_of(1, {text_para(2, "a")})}),
                 two_outlines({text_para(2, "a")}, {text_para(11, "x"), nested_para(12, "y", 11, 2)}));
    EXPECT_EQ(structural(run), std::vector<PageOp>{});
  }
  {
    PageParagraph wider = cell_table_para(20, {text_para(2, "a")});
    auto& table = std::get<Table>(wider.content);
    table.columns.push_back(TableColumn{72.0f, false});
    TableCell cell;
    cell.id = lid(30);
    cell.paragraphs = {text_para(31, "new cell")};
    table.rows[0].cells.push_back(cell);
    PhaseRun run(page_of({outline_of(1, {cell_table_para(20, {text_para(2, "a")})})}), page_of({outline_of(1, {wider})}));
    // The new column comes through the table step; nothing here inserts or moves its paragraph.
    for (const PageOp& op : structural(run)) {
      EXPECT_FALSE(std::holds_alternative<page_op::Insert>(op) || std::holds_alternative<page_op::Move>(op));
    }
  }
}

TEST(LoweringStructure, InsertedParagraphsAreBare) {
  PageParagraph rich = text_para(3, "new");
  rich.lists = {lid(800)};
  rich.tags = {Tag{}};
  rich.collapsed = true;
  Page after = page_of({outline_of(1, {text_para(2, "a"), rich})});
  after.definitions.emplace(lid(800), Definition{kind::List{}, {}});
  PhaseRun run(page_of({outline_of(1, {text_para(2, "a")})}), after);
  EXPECT_EQ(structural(run), (std::vector<PageOp>{page_op::Insert{lid(1), std::nullopt, {text_para(3, "new")}}}));
  EXPECT_EQ(run.context.created, (std::set<ExGuid>{lid(3), lid(1003)}));
}

TEST(LoweringStructure, NewTablesCountAsCreatedThroughout) {
  PhaseRun run(page_of({outline_of(1, {text_para(2, "a")})}),
               page_of({outline_of(1, {text_para(2, "a"), cell_table_para(20, {text_para(3, "in cell")})})}));
  (void)structural(run);  // the operations are pinned by the whole-lowering cases
  EXPECT_EQ(run.context.created, (std::set<ExGuid>{lid(20), lid(3), lid(1003)}));
}

// On the lenient path the edited outline's anchor stands for the end of its container.
TEST(LoweringStructure, AnOutlineAnchorTakesTheEndsPlace) {
  const std::vector<PageParagraph> before = {text_para(2, "a"), text_para(4, "b")};
  const std::vector<PageParagraph> after = {text_para(2, "a"), text_para(4, "b"), text_para(3, "new")};
  const PageParagraph anchor = text_para(4, "b");
  auto ops = lower_outline_change(lid(1), before, after, &anchor, {});
  ASSERT_TRUE(ops) << ops.error().message;
  EXPECT_EQ(*ops, (std::vector<PageOp>{page_op::Insert{lid(1), lid(4), {text_para(3, "new")}}}));
  auto plain = lower_outline_change(lid(1), before, after, nullptr, {});
  ASSERT_TRUE(plain) << plain.error().message;
  EXPECT_EQ(*plain, (std::vector<PageOp>{page_op::Insert{lid(1), std::nullopt, {text_para(3, "new")}}}));
}

// A refused operation ends the phase with its error, and nothing after it is recorded.
TEST(LoweringStructure, ARefusedOperationEndsThePhase) {
  PhaseRun run(page_of({outline_of(1, {text_para(2, "a")}), outline_of(10, {text_para(11, "x")})}),
               page_of({outline_of(1, {text_para(2, "a"), text_para(3, "new")}),
                        outline_of(10, {text_para(11, "x"), text_para(12, "newer")})}));
  // The working page has lost the first outline: its insert is refused, and the second is never tried.
  run.context.page.objects.erase(run.context.page.objects.begin());
  auto lowered = lower_structural_edits(run.context, run.before_index, run.after_index, run.children);
  ASSERT_FALSE(lowered);
  EXPECT_EQ(std::string_view(lowered.error().message), "The container is not on the page");
  EXPECT_TRUE(run.context.ops.empty());
}

// Layouts that compare equal give equal fingerprints, also where their zeros differ in sign.
TEST(LoweringStructure, FingerprintsFollowLayoutEquality) {
  Title title;
  title.id = lid(1);
  title.layout.x = 0.0f;
  Title negative_zero = title;
  negative_zero.layout.x = -0.0f;
  ASSERT_EQ(title, negative_zero);
  EXPECT_EQ(frozen_object_fingerprint(PageObject{title}), frozen_object_fingerprint(PageObject{negative_zero}));
  Unsupported unsupported{lid(1), 0x60001, {}};
  Unsupported other_kind = unsupported;
  other_kind.jcid = 0x60002;
  Unsupported unset = unsupported;
  unsupported.layout.y = 0.0f;
  EXPECT_NE(frozen_object_fingerprint(PageObject{unsupported}), frozen_object_fingerprint(PageObject{other_kind}));
  EXPECT_NE(frozen_object_fingerprint(PageObject{unsupported}), frozen_object_fingerprint(PageObject{unset}));
  Title dated = title;
  dated.date = lid(2);
  Title with_outline = title;
  with_outline.outlines = {outline_of(2, {})};
  EXPECT_NE(frozen_object_fingerprint(PageObject{dated}), frozen_object_fingerprint(PageObject{with_outline}));
}

}  // namespace lower_structure_test
}  // namespace
}  // namespace onestore
