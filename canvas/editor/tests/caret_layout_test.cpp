// Caret motions and click selections inside one laid-out text.
#include "canvas/editor/caret_layout.hpp"

#include <gtest/gtest.h>

#include "canvas/outline/tests/outline_fixture.hpp"

namespace {
namespace caret_layout_test {

using namespace canvas;
using namespace canvas::testing;
using draw::Motion;
using ui::Affinity;

TextLayout text_of(std::string text, float width = 400.0f) {
  const FormattedText formatted = onestore::rich_text_with_format(std::move(text), font("Arial", 11.0f));
  auto layout = lay_out_text(shared_fonts(), formatted, {}, width);
  EXPECT_TRUE(layout.has_value());
  return std::move(*layout);
}

ui::TextPosition at(std::uint32_t offset, Affinity affinity = Affinity::Downstream) { return {offset, affinity}; }
LayoutSelection sel(ui::TextPosition anchor, ui::TextPosition focus) { return {anchor, focus, std::nullopt}; }

TEST(MoveInLayout, EveryMotionFromACaretInOneLine) {
  const TextLayout layout = text_of("one two three");  // 13 bytes, one line
  struct Case {
    Motion motion;
    std::uint32_t focus;
  };
  const Case cases[] = {
      {Motion::Left, 4},       {Motion::Right, 6},        {Motion::WordLeft, 4},      {Motion::WordRight, 7},
      {Motion::LineStart, 0},  {Motion::LineEnd, 13},     {Motion::Up, 0},            {Motion::Down, 13},
      {Motion::ParagraphUp, 0}, {Motion::ParagraphDown, 13}, {Motion::DocumentStart, 0}, {Motion::DocumentEnd, 13},
  };
  for (const Case& c : cases) {
    const LayoutSelection moved = move_in_layout(layout, ui::collapsed_at(at(5)), c.motion, false);
    EXPECT_EQ(moved.focus.offset, c.focus) << static_cast<int>(c.motion);
    EXPECT_EQ(moved.anchor, moved.focus) << static_cast<int>(c.motion);
    const LayoutSelection extended = move_in_layout(layout, ui::collapsed_at(at(5)), c.motion, true);
    EXPECT_EQ(extended.anchor, at(5)) << static_cast<int>(c.motion);
    EXPECT_EQ(extended.focus.offset, c.focus) << static_cast<int>(c.motion);
  }
}

TEST(MoveInLayout, LeftOfABackwardSelectionCollapsesToItsLeftEndWithoutMoving) {
  const TextLayout layout = text_of("one two three");
  const LayoutSelection backward = sel(at(9), at(4));
  EXPECT_EQ(move_in_layout(layout, backward, Motion::Left, false), ui::collapsed_at(at(4)));
  EXPECT_EQ(move_in_layout(layout, backward, Motion::Right, false), ui::collapsed_at(at(9)));
  // With Shift the focus moves on from its own place.
  EXPECT_EQ(move_in_layout(layout, backward, Motion::Left, true).focus.offset, 3u);
}

TEST(MoveInLayout, DownExtendsToTheEndOrCollapsesThere) {
  const TextLayout layout = text_of("one two three");
  const LayoutSelection extended = move_in_layout(layout, ui::collapsed_at(at(2)), Motion::Down, true);
  EXPECT_EQ(extended, sel(at(2), at(13, Affinity::Upstream)));
  EXPECT_EQ(move_in_layout(layout, extended, Motion::Down, false), ui::collapsed_at(at(13, Affinity::Upstream)));
}

TEST(MoveInLayout, HomeInAnEmptyTextStaysAtItsStart) {
  const TextLayout layout = text_of("");
  EXPECT_EQ(move_in_layout(layout, ui::collapsed_at(at(0)), Motion::LineStart, false).focus.offset, 0u);
  EXPECT_EQ(move_in_layout(layout, ui::collapsed_at(at(0)), Motion::LineEnd, false).focus.offset, 0u);
}

TEST(MoveInLayout, HomeAndEndKeepToTheVisualLineOfAWrappedText) {
  const TextLayout layout = text_of("alpha beta gamma delta epsilon zeta", 60.0f);
  ASSERT_GE(layout.lines.size(), 3u);
  const TextLine& second = layout.lines[1];
  const auto inside = static_cast<std::uint32_t>(second.start + 1);
  EXPECT_EQ(move_in_layout(layout, ui::collapsed_at(at(inside)), Motion::LineStart, false).focus,
            at(static_cast<std::uint32_t>(second.start)));
  const LayoutSelection end = move_in_layout(layout, ui::collapsed_at(at(inside)), Motion::LineEnd, false);
  EXPECT_GT(end.focus.offset, inside);
  EXPECT_LE(end.focus.offset, second.end);
}

TEST(MoveInLayout, LeftAndRightFollowTheScreenInRightToLeftText) {
  // Hebrew letters are two bytes each; the text starts at the right edge.
  const TextLayout layout = text_of("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D");
  const LayoutSelection left = move_in_layout(layout, ui::collapsed_at(at(0)), Motion::Left, false);
  EXPECT_EQ(left.focus.offset, 2u);
  const LayoutSelection right = move_in_layout(layout, ui::collapsed_at(at(4)), Motion::Right, false);
  EXPECT_EQ(right.focus.offset, 2u);
  // A selection collapses onto the end that is further left on screen: the later one here.
  EXPECT_EQ(move_in_layout(layout, sel(at(2), at(6)), Motion::Left, false).focus.offset, 6u);
  EXPECT_EQ(move_in_layout(layout, sel(at(2), at(6)), Motion::Right, false).focus.offset, 2u);
}

TEST(SelectByClicks, CaretWordAndWholeText) {
  const TextLayout layout = text_of("one two three");
  const ui::TextPosition clicked = text_layout_hit(layout, 30.0f, 5.0f);
  EXPECT_EQ(select_by_clicks(layout, clicked, 0, 30.0f), ui::collapsed_at(clicked));
  const LayoutSelection word = select_by_clicks(layout, clicked, 1, 30.0f);
  EXPECT_EQ(std::min(word.anchor.offset, word.focus.offset), 4u);
  EXPECT_EQ(std::max(word.anchor.offset, word.focus.offset), 7u);
  const LayoutSelection whole = select_by_clicks(layout, clicked, 2, 30.0f);
  EXPECT_EQ(whole, sel(at(0), at(13, Affinity::Upstream)));
  EXPECT_EQ(select_by_clicks(layout, clicked, 3, 30.0f), whole);
  // A single click after it collapses at the clicked place again.
  EXPECT_EQ(select_by_clicks(layout, clicked, 0, 30.0f), ui::collapsed_at(clicked));
}

}  // namespace caret_layout_test
}  // namespace
