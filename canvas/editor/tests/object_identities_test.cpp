// Identities, positions and lists of the things of an open page.
#include "canvas/editor/object_identities.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "canvas/editor/tests/editor_typing_fixture.hpp"

namespace {
namespace object_identities_test {

using namespace canvas;
using namespace canvas::testing;

TEST(PageIdentitiesCollide, SharedIdentitiesButNotOutlineReferences) {
  Ids ids;
  PageEditor editor = opened_texts(ids, {"one"});
  const ExGuid outline = editor.outlines[0].identity;
  onestore::Ink ink = ink_object(ids, {{0, 0}, {1, 1}});
  editor.objects.emplace_back(canvas_object::OutlineRef{outline});
  editor.objects.emplace_back(canvas_object::Drawing{ink});
  std::set<ExGuid> seen;
  EXPECT_FALSE(page_identities_collide(seen, editor)) << "a reference names an outline counted already";
  EXPECT_TRUE(seen.contains(outline));
  EXPECT_TRUE(seen.contains(ink.id));
  editor.objects.emplace_back(canvas_object::Drawing{ink});
  seen.clear();
  EXPECT_TRUE(page_identities_collide(seen, editor)) << "two drawings of one identity";
}

TEST(ResolvePositionChanges, PairsEachChangeWithThePresentPlaceOrStops) {
  Ids ids;
  PageEditor editor = opened_texts(ids, {"one"});
  const ExGuid outline = editor.outlines[0].identity;
  const ObjectPosition move{100.0f, 200.0f, outline};
  auto resolved = resolve_position_changes(editor, std::vector<ObjectPosition>{move});
  ASSERT_TRUE(resolved);
  ASSERT_EQ(resolved->size(), 1u);
  EXPECT_EQ((*resolved)[0].first, move);
  EXPECT_EQ((*resolved)[0].second, (ObjectPosition{editor.outlines[0].x, editor.outlines[0].y, outline}));
  const float infinite = std::numeric_limits<float>::infinity();
  EXPECT_EQ(resolve_position_changes(editor, std::vector<ObjectPosition>{{infinite, 1.0f, outline}}).error(),
            EditorError{editor_error::InvalidGeometry{}});
  EXPECT_EQ(resolve_position_changes(editor, std::vector<ObjectPosition>{move, {1.0f, 1.0f, ids.next()}}).error(),
            EditorError{editor_error::Edit{EditError::InvalidStructure}});
}

TEST(NearestRectangle, VerticalDistanceFirstThenHorizontal) {
  const std::vector<PayloadRect<int>> stacked = {{0, 0, 10, 10, 1}, {0, 20, 10, 30, 2}};
  const auto inside = nearest_rectangle<int>(stacked, 5, 25, {});
  ASSERT_TRUE(inside.rect);
  EXPECT_EQ(inside.rect->payload, 2);
  EXPECT_EQ(inside.vertical, 0.0);
  EXPECT_EQ(inside.horizontal, 0.0);
  const auto right = nearest_rectangle<int>(stacked, 50, 5, {});
  EXPECT_EQ(right.rect->payload, 1) << "the one whose vertical span holds the point";
  EXPECT_EQ(right.horizontal, 40.0);
  const std::vector<PayloadRect<int>> twins = {{0, 0, 10, 10, 1}, {0, 0, 10, 10, 2}};
  EXPECT_EQ(nearest_rectangle<int>(twins, 20, 20, {}).rect->payload, 1) << "a tie keeps the earlier";
}

TEST(ReparentAndRejoin, ParentsMovedAndDefaultsTaken) {
  Ids ids;
  const ExGuid old_parent = ids.next();
  const ExGuid new_parent = ids.next();
  std::vector<PageParagraph> elements = {text_paragraph(ids, "a", 2, old_parent), text_paragraph(ids, "b")};
  const auto moved = reparent_elements(elements, old_parent, new_parent);
  EXPECT_EQ(moved[0].parent, new_parent);
  EXPECT_EQ(moved[1].parent, std::nullopt);
  const std::vector<ExGuid> folded = {elements[0].id, elements[1].id, ids.next()};
  const std::map<ExGuid, std::optional<ExGuid>> recorded = {{folded[0], old_parent}, {folded[1], std::nullopt}};
  const auto moves = rejoin_moves(folded, recorded, new_parent);
  const std::vector<onestore::page_op::Move> expected = {
      {folded[0], old_parent, std::nullopt}, {folded[1], new_parent, std::nullopt}, {folded[2], new_parent, std::nullopt}};
  EXPECT_EQ(moves, expected);
}

TEST(SelectedTextPerOutline, ElementsJoinedWithALineFeed) {
  Ids ids;
  PageEditor editor = opened_texts(ids, {"first", "second"});
  select(editor, range_of(0, 0, 1, 6));
  const EditableOutline* selected[] = {&active_outline(editor)};
  auto texts = selected_text_per_outline(selected, [](const EditableOutline& o) { return o.selection; });
  ASSERT_TRUE(texts);
  EXPECT_EQ(*texts, (std::vector<std::string>{"first\nsecond"}));
}

TEST(NextUnlistedItem, SkipsItemsWithoutTextAndKnownOnes) {
  Ids ids;
  const ExGuid a = ids.next();
  const ExGuid b = ids.next();
  const std::vector<ListedItem> items = {{a, "x"}, {b, std::nullopt}, {b, "y"}, {a, "z"}};
  std::size_t at = 0;
  std::vector<ListedItem> all;
  while (auto next = next_unlisted_item(items, at, {})) all.push_back(*next);
  EXPECT_EQ(all, (std::vector<ListedItem>{{a, "x"}, {b, "y"}, {a, "z"}}));
  at = 0;
  const std::vector<ListedItem> known = {{a, "x"}, {b, "y"}};
  EXPECT_EQ(next_unlisted_item(items, at, known), (ListedItem{a, "z"}));
  EXPECT_EQ(next_unlisted_item(items, at, known), std::nullopt);
}

}  // namespace object_identities_test
}  // namespace
