#include "onestore/op/lower/removals.hpp"

#include <gtest/gtest.h>

#include "onestore/op/tests/lower_fixture.hpp"
#include "onestore/op/tests/lower_phase_fixture.hpp"

namespace onestore {
namespace {
namespace lower_removals_test {

using namespace testing;

PageParagraph picture_para(std::uint32_t id) {
  PageParagraph p = text_para(id, "");
  Image image;
  image.id = lid(id + 1000);
  p.content = image;
  return p;
}

Image picture(std::uint32_t id) {
  Image image;
  image.id = lid(id);
  image.layout.x = 72.0f;
  return image;
}

Ink drawing(std::uint32_t id) {
  Ink ink;
  ink.id = lid(id);
  InkStroke stroke;
  stroke.id = lid(id + 1);
  stroke.points = {{0.0f, 0.0f}};
  ink.strokes = {stroke};
  return ink;
}

// The whole lowering, where only the structural phase and this one have work: exact operations, and the
// page after once they are applied.
TEST(LoweringRemovals, DeletionsAtTheTopOfWhatGoes) {
  expect_lowerings({
      {"one paragraph of an outline that stays",
       page_of({outline_of(1, {text_para(2, "a"), text_para(3, "b")})}),
       page_of({outline_of(1, {text_para(2, "a")})}),
       {page_op::Delete{lid(3)}}},
      {"a paragraph with its indented children: one deletion",
       page_of({outline_of(1, {text_para(2, "a"), text_para(3, "b"), nested_para(4, "b1", 3, 2),
                               nested_para(5, "b2", 4, 3), text_para(6, "c")})}),
       page_of({outline_of(1, {text_para(2, "a"), text_para(6, "c")})}),
       {page_op::Delete{lid(3)}}},
      {"paragraphs in identity order, not page order",
       page_of({outline_of(1, {text_para(2, "a"), text_para(5, "e"), text_para(4, "d"), text_para(3, "c")})}),
       page_of({outline_of(1, {text_para(4, "d")})}),
       {page_op::Delete{lid(2)}, page_op::Delete{lid(3)}, page_op::Delete{lid(5)}}},
      {"a child of a deleted paragraph that stays",
       page_of({outline_of(1, {text_para(2, "a"), nested_para(3, "a1", 2, 2)})}),
       page_of({outline_of(1, {text_para(3, "a1")})}),
       // Moved to the outline's top it keeps level 2, as in the store, so its level follows.
       {page_op::Move{lid(3), lid(1), std::nullopt}, page_op::Delete{lid(2)}, page_op::Level{lid(3), 1}}},
      {"a whole outline: one deletion",
       page_of({outline_of(1, {text_para(2, "a")}), outline_of(10, {text_para(11, "x"), nested_para(12, "y", 11, 2)})}),
       page_of({outline_of(1, {text_para(2, "a")})}),
       {page_op::Delete{lid(10)}}},
      {"an outline whose paragraphs all moved away goes with them",
       page_of({outline_of(1, {text_para(2, "a")}), outline_of(10, {text_para(11, "x")})}),
       page_of({outline_of(1, {text_para(2, "a"), text_para(11, "x")})}),
       {page_op::Move{lid(11), lid(1), std::nullopt}}},
      {"a paragraph joined into its neighbour",
       page_of({outline_of(1, {text_para(2, "ab"), text_para(3, "cd")})}),
       page_of({outline_of(1, {text_para(2, "abcd")})}),
       {page_op::Join{lid(1002), lid(1003)}}},
      {"a picture inside a paragraph goes with its paragraph",
       page_of({outline_of(1, {text_para(2, "a"), picture_para(3)})}),
       page_of({outline_of(1, {text_para(2, "a")})}),
       {page_op::Delete{lid(3)}}},
      {"a paragraph of a table cell",
       page_of({outline_of(1, {cell_table_para(20, {text_para(2, "a"), text_para(3, "b")})})}),
       page_of({outline_of(1, {cell_table_para(20, {text_para(2, "a")})})}),
       {page_op::Delete{lid(3)}}},
      {"a table paragraph takes its cells' paragraphs along",
       page_of({outline_of(1, {text_para(2, "a"), cell_table_para(20, {text_para(3, "b")})})}),
       page_of({outline_of(1, {text_para(2, "a")})}),
       {page_op::Delete{lid(20)}}},
      {"paragraphs, then objects on the page in page order, then outlines",
       page_of({outline_of(1, {text_para(2, "a"), text_para(3, "b")}), drawing(41), outline_of(10, {text_para(11, "x")}),
                picture(40)}),
       page_of({outline_of(1, {text_para(2, "a")})}),
       {page_op::Delete{lid(3)}, page_op::Delete{lid(41)}, page_op::Delete{lid(40)}, page_op::Delete{lid(10)}}},
  });
}

std::vector<PageOp> removed(PhaseRun& run, const std::set<ExGuid>& joined = {}) {
  auto lowered = lower_removals(run.context, run.before_index, run.after_index, joined);
  EXPECT_TRUE(lowered) << lowered.error().message;
  return run.context.ops;
}

TEST(LoweringRemovals, ARowThatGoesTakesItsParagraphs) {
  PageParagraph two_rows = cell_table_para(20, {text_para(2, "a")});
  auto& table = std::get<Table>(two_rows.content);
  TableCell cell;
  cell.id = lid(30);
  cell.paragraphs = {text_para(31, "b"), nested_para(32, "b1", 31, 2)};
  table.rows.push_back(TableRow{lid(29), {cell}});
  PhaseRun run(page_of({outline_of(1, {two_rows})}), page_of({outline_of(1, {cell_table_para(20, {text_para(2, "a")})})}));
  EXPECT_EQ(removed(run), std::vector<PageOp>{});
}

TEST(LoweringRemovals, AParagraphUnderAnOutsideParent) {
  const std::vector<PageParagraph> before = {nested_para(2, "a", 9, 2), nested_para(3, "b", 9, 2)};
  const std::vector<PageParagraph> after = {nested_para(2, "a", 9, 2)};
  auto ops = lower_outline_change(lid(1), before, after, nullptr, {});
  ASSERT_TRUE(ops) << ops.error().message;
  EXPECT_EQ(*ops, std::vector<PageOp>{page_op::Delete{lid(3)}});
}

Page titled(std::vector<Outline> outlines) {
  Title title;
  title.id = lid(50);
  title.outlines = std::move(outlines);
  return page_of({title, outline_of(1, {text_para(2, "body")})});
}

TEST(LoweringRemovals, TitleOutlinesStay) {
  PhaseRun run(titled({outline_of(51, {text_para(52, "Title")}), outline_of(53, {text_para(54, "date")})}),
               titled({outline_of(51, {text_para(52, "Title")})}));
  auto lowered = lower_removals(run.context, run.before_index, run.after_index, {});
  ASSERT_FALSE(lowered);
  EXPECT_EQ(std::string_view(lowered.error().message), "Title outlines cannot be removed");
}

TEST(LoweringRemovals, ARefusedDeletionEndsThePhase) {
  PhaseRun run(page_of({outline_of(1, {text_para(2, "a"), text_para(3, "b")}), picture(40)}),
               page_of({outline_of(1, {text_para(2, "a")})}));
  run.context.page = page_of({outline_of(1, {text_para(2, "a")}), picture(40)});  // 3 is gone already
  auto lowered = lower_removals(run.context, run.before_index, run.after_index, {});
  ASSERT_FALSE(lowered);
  EXPECT_EQ(std::string_view(lowered.error().message), "The object is not on the page");
  EXPECT_TRUE(run.context.ops.empty());
}

}  // namespace lower_removals_test
}  // namespace
}  // namespace onestore
