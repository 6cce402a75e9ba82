// Keyboard caret movement over laid-out outlines: every motion in a paragraph, across paragraphs,
// tables and outlines, at the page's edges, with and without Shift; and the smaller keyboard operations.
#include "canvas/editor/caret.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "canvas/editor/geometry.hpp"
#include "canvas/editor/tests/editor_caret_fixture.hpp"

namespace {
namespace caret_test {

using namespace canvas;
using namespace canvas::testing;
using M = CaretMotion;

const EditorError kNothingToMoveTo = editor_error::Edit{EditError::InvalidRange};

const char* name_of(CaretMotion motion) {
  static const char* const names[] = {"Left",      "Right",       "Up",          "Down",
                                      "WordLeft",  "WordRight",   "LineStart",   "LineEnd",
                                      "ParagraphUp", "ParagraphDown", "OutlineStart", "OutlineEnd"};
  return names[static_cast<int>(motion)];
}

// The x of the active outline's focus caret, in its units.
float focus_x(const PageEditor& editor) {
  const auto caret = focus_caret_rect(editor);
  EXPECT_TRUE(caret.has_value());
  return caret ? (caret->x0 + caret->x1) / 2 : NAN;
}

struct Move {
  CaretMotion motion;
  OutlineSelection from;
  OutlineSelection to;  // with Shift: the same focus, the anchor left where it was
};

// Motions whose targets are exact positions, each without and with Shift.
void expect_moves(PageEditor& editor, std::span<const Move> moves) {
  for (const Move& m : moves) {
    for (const bool extend : {false, true}) {
      active_outline(editor).selection = m.from;
      auto moved = move_caret(editor, editor_context(), m.motion, extend);
      ASSERT_TRUE(moved.has_value()) << name_of(m.motion);
      const OutlineSelection& got = active_outline(editor).selection;
      OutlineSelection want = m.to;
      if (extend) {
        want.anchor_element = m.from.anchor_element;
        want.anchor_offset = m.from.anchor_offset;
        want.anchor_affinity = m.from.anchor_affinity;
      }
      EXPECT_EQ(ends_of(got), ends_of(want)) << name_of(m.motion) << (extend ? " with Shift" : "");
    }
  }
}

PageEditor three_paragraphs(Ids& ids, float x = 36.0f, float y = 86.4f) {
  return editor_of({text_outline(ids, {"alpha beta gamma", "second line", "third"}, x, y)});
}

TEST(MoveCaret, EveryMotionInsideAParagraph) {
  Ids ids;
  PageEditor editor = three_paragraphs(ids);
  const Move moves[] = {
      {M::Left, caret_place(1, 3), caret_place(1, 2)},
      {M::Right, caret_place(1, 3), caret_place(1, 4)},
      {M::WordLeft, caret_place(1, 3), caret_place(1, 0)},
      {M::WordRight, caret_place(1, 3), caret_place(1, 6)},
      {M::LineStart, caret_place(1, 3), caret_place(1, 0)},
      {M::LineEnd, caret_place(1, 3), caret_place(1, 11)},
      {M::ParagraphUp, caret_place(1, 3), caret_place(1, 0)},
      {M::ParagraphDown, caret_place(1, 3), caret_place(1, 11)},
      {M::OutlineStart, caret_place(1, 3), caret_place(0, 0)},
      {M::OutlineEnd, caret_place(1, 3), caret_place(2, 5)},
  };
  expect_moves(editor, moves);
}

TEST(MoveCaret, AcrossParagraphs) {
  Ids ids;
  PageEditor editor = three_paragraphs(ids);
  const Move moves[] = {
      {M::Right, caret_place(0, 16), caret_place(1, 0)},
      {M::Left, caret_place(1, 0), caret_place(0, 16)},
      {M::WordRight, caret_place(0, 16), caret_place(1, 6)},  // the next paragraph's start, then one word on
      {M::WordLeft, caret_place(1, 0), caret_place(0, 11)},
      {M::ParagraphUp, caret_place(1, 0), caret_place(0, 0)},
      {M::ParagraphDown, caret_place(1, 11), caret_place(2, 5)},
      {M::ParagraphDown, caret_place(0, 5), caret_place(0, 16)},
      {M::OutlineEnd, caret_place(0, 0), caret_place(2, 5)},
  };
  expect_moves(editor, moves);
  // At the outline's first and last positions, with no outline beside, nothing changes.
  const Move edges[] = {
      {M::Left, caret_place(0, 0), caret_place(0, 0)},
      {M::Right, caret_place(2, 5), caret_place(2, 5)},
      {M::WordLeft, caret_place(0, 0), caret_place(0, 0)},
      {M::WordRight, caret_place(2, 5), caret_place(2, 5)},
  };
  expect_moves(editor, edges);
}

TEST(MoveCaret, UpAndDownKeepTheGoalX) {
  Ids ids;
  PageEditor editor = editor_of({text_outline(ids, {"a long line of text one", "ab", "a long line of text two"})});
  active_outline(editor).selection = caret_place(0, 20);
  const float start_x = focus_x(editor);
  ASSERT_TRUE(move_caret(editor, editor_context(), M::Down, false).has_value());
  EXPECT_EQ(ends_of(active_outline(editor).selection), ends_of(caret_place(1, 2)));
  ASSERT_TRUE(editor.goal_x.has_value());
  EXPECT_NEAR(*editor.goal_x, start_x, 1.0f);
  ASSERT_TRUE(move_caret(editor, editor_context(), M::Down, false).has_value());
  EXPECT_EQ(ends_of(active_outline(editor).selection), ends_of(caret_place(2, 20)));
  ASSERT_TRUE(move_caret(editor, editor_context(), M::Up, true).has_value());
  EXPECT_EQ(ends_of(active_outline(editor).selection), ends_of(span_of(2, 20, 1, 2)));
  ASSERT_TRUE(move_caret(editor, editor_context(), M::Up, true).has_value());
  EXPECT_EQ(ends_of(active_outline(editor).selection), ends_of(span_of(2, 20, 0, 20)));
  // Any other motion forgets it.
  ASSERT_TRUE(move_caret(editor, editor_context(), M::Right, false).has_value());
  EXPECT_FALSE(editor.goal_x.has_value());
}

TEST(MoveCaret, UpAndDownBetweenTheLinesOfAWrappedParagraph) {
  Ids ids;
  PageEditor editor =
      editor_of({text_outline(ids, {"alpha beta gamma delta epsilon zeta eta theta iota"}, 36.0f, 86.4f, 100.0f)});
  const EditableOutline& outline = active_outline(editor);
  ASSERT_GE(outline.layout.paragraphs[0].text_layout.lines.size(), 3u);
  active_outline(editor).selection = caret_place(0, 2);
  const float x = focus_x(editor);
  ASSERT_TRUE(move_caret(editor, editor_context(), M::Down, false).has_value());
  const auto& second = outline.layout.paragraphs[0].text_layout.lines[1];
  EXPECT_EQ(active_outline(editor).selection.focus_element, 0u);
  EXPECT_GE(active_outline(editor).selection.focus_offset, second.start);
  EXPECT_LT(active_outline(editor).selection.focus_offset, second.end);
  EXPECT_NEAR(focus_x(editor), x, 4.0f);
  ASSERT_TRUE(move_caret(editor, editor_context(), M::Up, false).has_value());
  EXPECT_EQ(ends_of(active_outline(editor).selection), ends_of(caret_place(0, 2)));
}

TEST(MoveCaret, AcrossElementsASelectionCollapsesByElementIndex) {
  Ids ids;
  PageEditor editor = three_paragraphs(ids);
  const Move moves[] = {
      {M::Left, span_of(2, 2, 0, 3), caret_place(0, 3)},
      {M::Left, span_of(0, 3, 2, 2), caret_place(0, 3)},
      {M::Right, span_of(0, 3, 2, 2), caret_place(2, 2)},
      {M::WordRight, span_of(2, 2, 0, 3), caret_place(2, 2)},
      {M::WordLeft, span_of(0, 3, 2, 2), caret_place(0, 3)},
  };
  for (const Move& m : moves) {
    active_outline(editor).selection = m.from;
    ASSERT_TRUE(move_caret(editor, editor_context(), m.motion, false).has_value());
    EXPECT_EQ(ends_of(active_outline(editor).selection), ends_of(m.to)) << name_of(m.motion);
  }
  // Inside one paragraph the text layout collapses it, without moving further.
  active_outline(editor).selection = span_of(0, 9, 0, 3);
  ASSERT_TRUE(move_caret(editor, editor_context(), M::Right, false).has_value());
  EXPECT_EQ(ends_of(active_outline(editor).selection), ends_of(caret_place(0, 9)));
}

TEST(MoveCaret, ShiftRightAtAParagraphEndExtendsIntoTheNext) {
  Ids ids;
  PageEditor editor = three_paragraphs(ids);
  active_outline(editor).selection = span_of(0, 10, 0, 16);
  ASSERT_TRUE(move_caret(editor, editor_context(), M::Right, true).has_value());
  EXPECT_EQ(ends_of(active_outline(editor).selection), ends_of(span_of(0, 10, 1, 0)));
}

TEST(MoveCaret, RightToLeftTextMovesInVisualOrder) {
  Ids ids;
  // A Hebrew word starts at the right edge: Left goes into it, Right leaves the paragraph at once.
  PageEditor editor = editor_of({text_outline(ids, {"\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", "next"})});
  const Move moves[] = {
      {M::Left, caret_place(0, 0), caret_place(0, 1)},
      {M::Right, caret_place(0, 2), caret_place(0, 1)},
      {M::Right, caret_place(0, 0), caret_place(1, 0)},
  };
  expect_moves(editor, moves);
}

TEST(MoveCaret, BadPositionsAreRefusedWithoutChange) {
  Ids ids;
  PageEditor editor = editor_of({text_outline(ids, {"a\xF0\x9F\x98\x80" "b", "second"})});
  const OutlineSelection bad[] = {
      caret_place(0, 2),   // between the halves of a surrogate pair
      caret_place(0, 9),   // past the text
      caret_place(5, 0),   // no such element
  };
  for (const OutlineSelection& selection : bad) {
    for (const CaretMotion motion : {M::Left, M::Right, M::Up, M::Down, M::LineEnd}) {
      active_outline(editor).selection = selection;
      editor.goal_x = 3.0f;
      const auto moved = move_caret(editor, editor_context(), motion, false);
      ASSERT_FALSE(moved.has_value()) << name_of(motion) << " " << ends_of(selection);
      EXPECT_EQ(moved.error(), kNothingToMoveTo);
      EXPECT_EQ(active_outline(editor).selection, selection);
      EXPECT_EQ(editor.goal_x, 3.0f);
      EXPECT_EQ(editor.outlines.size(), 1u);
      EXPECT_TRUE(std::holds_alternative<active_outline_kind::Listed>(editor.active));
    }
  }
}

// ---- tables -------------------------------------------------------------------------------------------

// "above", a table of two rows and two columns ("a1" "b1" / "a2" "b2"), "below": elements 0 to 5.
PageEditor table_page(Ids& ids) {
  std::vector<PageParagraph> paragraphs;
  paragraphs.push_back(text_paragraph(ids, "above"));
  paragraphs.push_back(table_paragraph(ids, {{one(text_paragraph(ids, "a1")), one(text_paragraph(ids, "b1"))},
                                             {one(text_paragraph(ids, "a2")), one(text_paragraph(ids, "b2"))}}));
  paragraphs.push_back(text_paragraph(ids, "below"));
  return editor_of({body_outline(ids, std::move(paragraphs))});
}

TEST(MoveCaret, UpAndDownFollowTheTableColumns) {
  Ids ids;
  PageEditor editor = table_page(ids);
  const EditableOutline& outline = active_outline(editor);
  const float second_column = outline.layout.tables[0].cells[1].left + 10.0f;
  struct Case {
    OutlineSelection from;
    std::optional<float> goal;
    CaretMotion motion;
    std::uint64_t element;
  };
  const Case cases[] = {
      {caret_place(2, 0), std::nullopt, M::Up, 0},    // b1 to the paragraph above, not to a1
      {caret_place(2, 0), std::nullopt, M::Down, 4},  // b1 to b2, not to a2
      {caret_place(4, 1), std::nullopt, M::Down, 5},  // b2 to the paragraph below
      {caret_place(3, 0), std::nullopt, M::Up, 1},    // a2 to a1
      {caret_place(0, 0), std::nullopt, M::Down, 1},  // into the first column under x = 0
      {caret_place(0, 0), second_column, M::Down, 2},  // into the column under the goal x
      {caret_place(5, 0), second_column, M::Up, 4},
  };
  for (const Case& c : cases) {
    active_outline(editor).selection = c.from;
    editor.goal_x = c.goal;
    ASSERT_TRUE(move_caret(editor, editor_context(), c.motion, false).has_value()) << ends_of(c.from);
    EXPECT_EQ(active_outline(editor).selection.focus_element, c.element) << ends_of(c.from) << name_of(c.motion);
  }
  // Left and Right go through the cells in document order.
  const Move moves[] = {
      {M::Right, caret_place(2, 2), caret_place(3, 0)},
      {M::Left, caret_place(1, 0), caret_place(0, 5)},
  };
  expect_moves(editor, moves);
}

TEST(VerticalParagraphOrder, OneCellPerRowWithTheCaretsOwnCell) {
  Ids ids;
  PageEditor editor = table_page(ids);
  const EditableOutline& outline = active_outline(editor);
  const ExGuid b1 = outline.layout.paragraphs[2].id;
  const ExGuid above = outline.layout.paragraphs[0].id;
  const float second_column = outline.layout.tables[0].cells[1].left + 10.0f;
  EXPECT_EQ(vertical_paragraph_order(outline, b1, 0.0f), (std::vector<std::uint64_t>{0, 2, 3, 5}));
  EXPECT_EQ(vertical_paragraph_order(outline, above, second_column), (std::vector<std::uint64_t>{0, 2, 4, 5}));
  EXPECT_EQ(vertical_paragraph_order(outline, above, 1e6f), (std::vector<std::uint64_t>{0, 2, 4, 5}));
  EXPECT_EQ(vertical_paragraph_order(outline, above, -1e6f), (std::vector<std::uint64_t>{0, 1, 3, 5}));
}

TEST(ParagraphAtPoint, DescendsIntoTheCellUnderThePoint) {
  Ids ids;
  PageEditor editor = table_page(ids);
  const EditableOutline& outline = active_outline(editor);
  const auto& cells = outline.layout.tables[0].cells;
  const auto middle = [](const CellBox& c) { return std::pair{(c.left + c.right) / 2, (c.top + c.bottom) / 2}; };
  for (std::size_t c = 0; c < 4; ++c) {
    const auto [x, y] = middle(cells[c]);
    EXPECT_EQ(paragraph_at_point(outline, x, y), c + 1) << c;
  }
  EXPECT_EQ(paragraph_at_point(outline, 5.0f, -40.0f), 0u);  // above everything: the first paragraph
  EXPECT_EQ(paragraph_at_point(outline, 5.0f, outline.layout.height + 50.0f), 5u);
}

TEST(LaidOutParagraphs, HiddenParagraphsShiftTheIndicesApart) {
  Ids ids;
  std::vector<PageParagraph> paragraphs = text_paragraphs(ids, {"parent", "child", "after", "last"});
  paragraphs[0].collapsed = true;
  paragraphs[1].level = 2;
  paragraphs[1].parent = paragraphs[0].id;
  PageEditor editor = editor_of({body_outline(ids, std::move(paragraphs))});
  const EditableOutline& outline = active_outline(editor);
  ASSERT_EQ(outline.layout.paragraphs.size(), 3u);  // the child is hidden
  EXPECT_EQ(flat_index_of_layout(outline, 0), 0u);
  EXPECT_EQ(flat_index_of_layout(outline, 1), 2u);
  EXPECT_EQ(layout_index_of_flat(outline, 1), std::nullopt);
  EXPECT_EQ(layout_index_of_flat(outline, 3), 2u);
  EXPECT_EQ(next_paragraph_in_container(outline, 0), std::nullopt);  // the hidden child lies between
  EXPECT_EQ(next_paragraph_in_container(outline, 1), 3u);
  EXPECT_EQ(next_paragraph_in_container(outline, 2), std::nullopt);
  const Move moves[] = {
      {M::Right, caret_place(0, 6), caret_place(2, 0)},
      {M::Left, caret_place(2, 0), caret_place(0, 6)},
      {M::ParagraphDown, caret_place(0, 6), caret_place(2, 5)},
      {M::OutlineEnd, caret_place(0, 0), caret_place(3, 4)},
  };
  expect_moves(editor, moves);
  active_outline(editor).selection = caret_place(0, 0);
  ASSERT_TRUE(move_caret(editor, editor_context(), M::Down, false).has_value());
  EXPECT_EQ(active_outline(editor).selection.focus_element, 2u);
  // A caret in the hidden paragraph has nothing to move from.
  active_outline(editor).selection = caret_place(1, 0);
  EXPECT_EQ(move_caret(editor, editor_context(), M::Right, false),
            std::unexpected(kNothingToMoveTo));
}

TEST(LaidOutParagraphs, NextInContainerStaysInsideItsCell) {
  Ids ids;
  PageEditor editor = table_page(ids);
  const EditableOutline& outline = active_outline(editor);
  EXPECT_EQ(next_paragraph_in_container(outline, 0), std::nullopt);  // "above", then a cell
  EXPECT_EQ(next_paragraph_in_container(outline, 1), std::nullopt);  // a1, then b1 in another cell
  EXPECT_EQ(next_paragraph_in_container(outline, 4), std::nullopt);  // b2, then "below" outside
}

// ---- leaving the outline ------------------------------------------------------------------------------

TEST(MoveCaret, UpFromTheFirstLineStartsANewOutlineAbove) {
  Ids ids;
  PageEditor editor = three_paragraphs(ids, 40.0f, 100.0f);
  active_outline(editor).selection = caret_place(0, 6);
  const float caret_x = focus_x(editor);
  // With Shift nothing changes and no outline is made.
  ASSERT_TRUE(move_caret(editor, editor_context(), M::Up, true).has_value());
  EXPECT_EQ(ends_of(active_outline(editor).selection), ends_of(caret_place(0, 6)));
  EXPECT_TRUE(std::holds_alternative<active_outline_kind::Listed>(editor.active));

  editor.goal_x.reset();
  ASSERT_TRUE(move_caret(editor, editor_context(), M::Up, false).has_value());
  const auto* made = std::get_if<active_outline_kind::New>(&editor.active);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->index, 1u);
  EXPECT_NEAR(*made->outline->y, 68.4f, 1e-4f);  // 18 * (ceil(100 / 18) - 3) + 14.4
  EXPECT_NEAR(*made->outline->x, 40.0f + caret_x, 0.6f);
  EXPECT_EQ(editor.goal_x, 0.0f);
  EXPECT_EQ(leaf_texts(made->outline->document), std::vector<std::string>{""});
  EXPECT_EQ(editor.outlines.size(), 1u);
}

TEST(MoveCaret, ThePageTitleIsNeverLeftUpOrDown) {
  Ids ids;
  onestore::Outline title = text_outline(ids, {"Page title"}, 36.0f, 20.0f);
  title.title = true;
  PageEditor editor = editor_of({title, text_outline(ids, {"body"})});
  for (const CaretMotion motion : {M::Up, M::Down}) {
    active_outline(editor).selection = caret_place(0, 4);
    ASSERT_TRUE(move_caret(editor, editor_context(), motion, false).has_value()) << name_of(motion);
    EXPECT_TRUE(std::holds_alternative<active_outline_kind::Listed>(editor.active)) << name_of(motion);
    EXPECT_EQ(ends_of(active_outline(editor).selection), ends_of(caret_place(0, 4))) << name_of(motion);
    EXPECT_EQ(leaf_texts(editor.outlines[0].document), std::vector<std::string>{"Page title"});
  }
}

TEST(MoveCaret, DownFromAnOutlineEndingInBlankParagraphsStartsANewOutlineBelow) {
  Ids ids;
  PageEditor editor = editor_of({text_outline(ids, {"text", "more text", "", " "}, 200.0f, 100.0f)});
  const EditableOutline& outline = active_outline(editor);
  const ParagraphLayout& last_text = outline.layout.paragraphs[1];
  const float bottom = last_text.y + last_text.text_layout.lines.back().top + last_text.text_layout.lines.back().height;
  const double expected = 18.0 * (std::ceil((bottom + 100.0 - 14.4) / 18.0) + 3) + 14.4;
  active_outline(editor).selection = caret_place(3, 1);
  ASSERT_TRUE(move_caret(editor, editor_context(), M::Down, false).has_value());
  const auto* made = std::get_if<active_outline_kind::New>(&editor.active);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->outline->x, 200.0f);
  EXPECT_NEAR(*made->outline->y, expected, 1e-3);
  EXPECT_TRUE(editor.goal_x.has_value());
}

TEST(MoveCaret, DownFromTheLastLineAppendsAnEmptyParagraph) {
  Ids ids;
  // At x = 40 every Down appends, blank paragraphs or not; at x = 200 one blank paragraph is not enough
  // to start a new outline.
  for (const float x : {40.0f, 200.0f}) {
    PageEditor editor = opened(page_of({text_outline(ids, {"text", ""}, x, 100.0f)}));
    editor.active = active_outline_kind::Listed{0};
    active_outline(editor).selection = caret_place(1, 0);
    for (std::uint64_t pressed = 1; pressed <= 2; ++pressed) {
      ASSERT_TRUE(move_caret(editor, editor_context(), M::Down, false).has_value()) << x;
      ASSERT_TRUE(std::holds_alternative<active_outline_kind::Listed>(editor.active)) << x;
      EXPECT_EQ(leaf_texts(active_outline(editor).document).size(), 2 + pressed) << x;
      EXPECT_EQ(ends_of(active_outline(editor).selection), ends_of(caret_place(1 + pressed, 0))) << x;
      EXPECT_EQ(editor.undo.size(), pressed) << x;
      EXPECT_TRUE(editor.goal_x.has_value());
      if (x == 200.0f) break;  // the second press finds two blank paragraphs
    }
  }
}

TEST(MoveCaret, AnEmptyNewOutlineMovesInGridSteps) {
  Ids ids;
  PageEditor editor = editor_of({text_outline(ids, {"existing outline"}, 36.0f, 300.0f)});
  auto started = make_new_outline(editor_context(), built(text_paragraphs(ids, {""})), 100.0f, 100.0f, 468.0f);
  ASSERT_TRUE(started.has_value());
  editor.active = active_outline_kind::New{1, std::make_unique<EditableOutline>(std::move(*started))};
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(move_caret(editor, editor_context(), M::Down, false).has_value());
  EXPECT_EQ(active_outline(editor).y, 172.0f);
  ASSERT_TRUE(move_caret(editor, editor_context(), M::Left, false).has_value());
  ASSERT_TRUE(move_caret(editor, editor_context(), M::Right, false).has_value());
  ASSERT_TRUE(move_caret(editor, editor_context(), M::Right, false).has_value());
  EXPECT_EQ(active_outline(editor).x, 118.0f);
  EXPECT_FALSE(editor.goal_x.has_value());
  EXPECT_TRUE(std::holds_alternative<active_outline_kind::New>(editor.active));
  // Further down, the probe point enters the existing outline's box: it takes the caret.
  for (int i = 0; i < 10 && std::holds_alternative<active_outline_kind::New>(editor.active); ++i) {
    ASSERT_TRUE(move_caret(editor, editor_context(), M::Down, false).has_value());
  }
  ASSERT_TRUE(std::holds_alternative<active_outline_kind::Listed>(editor.active));
  EXPECT_EQ(active_outline(editor).identity, editor.outlines[0].identity);
  EXPECT_EQ(active_outline(editor).selection.focus_element, 0u);
  EXPECT_GT(active_outline(editor).selection.focus_offset, 0u);  // x = 118 - 36 inside the text
}

// ---- outlines beside ----------------------------------------------------------------------------------

TEST(MoveCaret, LeftAndRightAtAnOutlinesEndsJumpToTheOutlineBeside) {
  Ids ids;
  PageEditor editor = editor_of({text_outline(ids, {"left side"}, 36.0f, 86.4f, 200.0f),
                                 text_outline(ids, {"right side"}, 300.0f, 86.4f, 200.0f)});
  editor.active = active_outline_kind::Listed{1};
  active_outline(editor).selection = caret_place(0, 0);
  ASSERT_TRUE(move_caret(editor, editor_context(), M::Left, false).has_value());
  EXPECT_EQ(active_outline(editor).identity, editor.outlines[0].identity);
  EXPECT_EQ(ends_of(active_outline(editor).selection), ends_of(caret_place(0, 9)));
  // Nothing to the left: nothing changes.
  active_outline(editor).selection = caret_place(0, 0);
  ASSERT_TRUE(move_caret(editor, editor_context(), M::Left, false).has_value());
  EXPECT_EQ(active_outline(editor).identity, editor.outlines[0].identity);
  EXPECT_EQ(ends_of(active_outline(editor).selection), ends_of(caret_place(0, 0)));
  // Right from the end goes to the start of the outline on the right; with Shift it stays.
  active_outline(editor).selection = caret_place(0, 9);
  ASSERT_TRUE(move_caret(editor, editor_context(), M::Right, true).has_value());
  EXPECT_EQ(active_outline(editor).identity, editor.outlines[0].identity);
  ASSERT_TRUE(move_caret(editor, editor_context(), M::Right, false).has_value());
  EXPECT_EQ(active_outline(editor).identity, editor.outlines[1].identity);
  EXPECT_EQ(ends_of(active_outline(editor).selection), ends_of(caret_place(0, 0)));
}

TEST(NearestOutlineBeside, TheNearestWhoseBandHoldsThePoint) {
  Ids ids;
  const PageEditor editor = editor_of({text_outline(ids, {"far"}, 10.0f, 100.0f, 50.0f),
                                       text_outline(ids, {"near"}, 100.0f, 100.0f, 50.0f),
                                       text_outline(ids, {"higher"}, 150.0f, 10.0f, 50.0f),
                                       text_outline(ids, {"caret"}, 300.0f, 100.0f, 50.0f)});
  const ExGuid active = editor.outlines[3].identity;
  const auto left = nearest_outline_beside(editor.outlines, active, 300.0f, 105.0f, true);
  ASSERT_TRUE(left.has_value());
  EXPECT_EQ(left->identity, editor.outlines[1].identity);
  EXPECT_EQ(nearest_outline_beside(editor.outlines, active, 300.0f, 105.0f, false), std::nullopt);
  EXPECT_EQ(nearest_outline_beside(editor.outlines, active, 300.0f, 99.0f, true), std::nullopt);
}

// ---- the equation exit --------------------------------------------------------------------------------

TEST(MoveCaret, RightAtTheEndOfAnEquationStepsOutOfIt) {
  Ids ids;
  onestore::Format text_format = font("Calibri", 11.0f);
  onestore::Format math = font("Cambria Math", 11.0f);
  math.math = true;
  std::vector<PageParagraph> paragraphs;
  paragraphs.push_back(text_paragraph(ids, runs({{"x = ", text_format}, {"y", math}})));
  paragraphs.push_back(text_paragraph(ids, runs({{"z", math}})));
  paragraphs.push_back(text_paragraph(ids, "next"));
  PageEditor editor = editor_of({body_outline(ids, std::move(paragraphs))});
  struct Case {
    std::uint64_t element;
    std::uint32_t offset;
    onestore::Format typed;
  };
  onestore::Format all_math = math;
  all_math.math = false;
  all_math.font = "Calibri";
  onestore::Format after_text = text_format;
  after_text.math = false;
  for (const Case& c : {Case{0, 5, after_text}, Case{1, 1, all_math}}) {
    active_outline(editor).selection = caret_place(c.element, c.offset);
    editor.typing_format.reset();
    ASSERT_TRUE(move_caret(editor, editor_context(), M::Right, false).has_value());
    EXPECT_EQ(ends_of(active_outline(editor).selection), ends_of(caret_place(c.element, c.offset)));
    ASSERT_TRUE(editor.typing_format.has_value());
    EXPECT_EQ(editor.typing_format->format, c.typed);
    EXPECT_EQ(editor.typing_format->element, c.element);
    // The second Right moves on.
    ASSERT_TRUE(move_caret(editor, editor_context(), M::Right, false).has_value());
    EXPECT_EQ(ends_of(active_outline(editor).selection), ends_of(caret_place(c.element + 1, 0)));
  }
}

// ---- objects, selections, focus -----------------------------------------------------------------------

TEST(CaretBesideObject, InsideAnOutlineAndOnThePage) {
  Ids ids;
  std::vector<PageParagraph> paragraphs;
  paragraphs.push_back(text_paragraph(ids, "before"));
  paragraphs.push_back(picture_paragraph(ids));
  paragraphs.push_back(text_paragraph(ids, "after"));
  PageEditor editor = editor_of({body_outline(ids, std::move(paragraphs)), text_outline(ids, {"other", "outline"})});
  const ExGuid embedded = std::get<onestore::Image>(active_outline(editor).document.paragraphs[1].content).id;
  EXPECT_EQ(caret_beside_object(editor, editor_context(), embedded, true), true);
  EXPECT_EQ(ends_of(active_outline(editor).selection), ends_of(caret_place(1, 0)));
  EXPECT_EQ(caret_beside_object(editor, editor_context(), embedded, false), true);
  EXPECT_EQ(ends_of(active_outline(editor).selection), ends_of(caret_place(0, 6)));

  // A free picture between the two outline references of the page's objects.
  const onestore::Image free = picture_object(ids, 10.0f, 10.0f, 20.0f, 20.0f);
  editor.objects.insert(editor.objects.begin() + 1, canvas_object::Picture{free});
  EXPECT_EQ(caret_beside_object(editor, editor_context(), free.id, true), true);
  EXPECT_EQ(active_outline(editor).identity, editor.outlines[1].identity);
  EXPECT_EQ(ends_of(active_outline(editor).selection), ends_of(caret_place(0, 0)));
  EXPECT_EQ(caret_beside_object(editor, editor_context(), free.id, false), true);
  EXPECT_EQ(active_outline(editor).identity, editor.outlines[0].identity);
  EXPECT_EQ(ends_of(active_outline(editor).selection), ends_of(caret_place(1, 5)));
  // Nothing after the last reference, nothing for an unknown object.
  std::rotate(editor.objects.begin(), editor.objects.begin() + 2, editor.objects.end());
  EXPECT_EQ(caret_beside_object(editor, editor_context(), free.id, true), false);
  EXPECT_EQ(caret_beside_object(editor, editor_context(), ids.next(), true), false);
}

TEST(WholeOutlineSelections, SelectAllEscalation) {
  Ids ids;
  onestore::Outline title = text_outline(ids, {"Title"}, 36.0f, 20.0f);
  title.title = true;
  PageEditor editor = editor_of({title, text_outline(ids, {"one", "two words"}), text_outline(ids, {"last body"})});
  EXPECT_EQ(whole_outline_selection(editor.outlines[1]), (OutlineSelection{0, 0, 1, 9, 0, 0}));
  ASSERT_TRUE(select_outline(editor, editor.outlines[1].identity));
  EXPECT_EQ(whole_selection_mode(editor), WholeSelectionMode::Outline);
  EXPECT_EQ(active_outline(editor).selection, (OutlineSelection{0, 0, 1, 9, 0, 0}));
  ASSERT_TRUE(select_page_body(editor));
  EXPECT_EQ(whole_selection_mode(editor), WholeSelectionMode::Page);
  EXPECT_EQ(active_outline(editor).identity, editor.outlines[2].identity);
  EXPECT_FALSE(select_outline(editor, ids.next()));
  // Any caret motion ends the select-all record.
  ASSERT_TRUE(move_caret(editor, editor_context(), M::Left, false).has_value());
  EXPECT_FALSE(editor.page_wide_selection.has_value());
}

TEST(FocusCycling, OutlinesThenFocusableObjects) {
  Ids ids;
  PageEditor editor = editor_of({text_outline(ids, {"one"}), text_outline(ids, {"two"})});
  editor.objects.push_back(canvas_object::Placeholder{});
  editor.objects.push_back(canvas_object::Picture{picture_object(ids, 0, 0, 10, 10)});
  const std::uint64_t total = editor.outlines.size() + focusable_object_count(editor);
  ASSERT_EQ(total, 3u);
  std::vector<std::uint64_t> forward;
  std::optional<std::uint64_t> at = focus_cycle_index(editor, std::nullopt);
  for (int i = 0; i < 3; ++i) {
    at = next_focus_position(at, total, true);
    forward.push_back(*at);
  }
  EXPECT_EQ(forward, (std::vector<std::uint64_t>{1, 2, 0}));
  EXPECT_EQ(next_focus_position(focus_cycle_index(editor, std::nullopt), total, false), 2u);
  EXPECT_EQ(focus_cycle_index(editor, 0), 2u);
  EXPECT_EQ(next_focus_position(std::nullopt, total, true), 0u);
  EXPECT_EQ(next_focus_position(std::nullopt, total, false), 2u);
  EXPECT_EQ(next_focus_position(1, 0, true), std::nullopt);
}

TEST(ParagraphLike, TakesTheStyleLevelAndLanguage) {
  Ids ids;
  Definitions definitions;
  const ExGuid style = ids.next();
  onestore::Format style_format = font("Calibri", 16.0f);
  definitions[style] = onestore::Definition{onestore::kind::Style{"h1", std::nullopt}, style_format};
  const ExGuid list = add_list(ids, definitions, "*");
  onestore::Format first_run;
  first_run.language = 1037;
  PageParagraph source = text_paragraph(ids, runs({{"text", first_run}}), 3);
  source.format.space_before = 6.0f;
  source.style = style;

  auto made = paragraph_like(definitions, source, default_font());
  ASSERT_TRUE(made.has_value());
  EXPECT_NE(made->id, source.id);
  EXPECT_EQ(made->level, 3u);
  EXPECT_EQ(made->style, style);
  EXPECT_EQ(made->format, source.format);
  const FormattedText& text = leaf_text(*made);
  EXPECT_EQ(text.text, "");
  onestore::Format expected = style_format;
  expected.language = 1037;
  EXPECT_EQ(text.spans.front().format, expected);

  // A reference that names no style keeps the paragraph's format and leaves the text without a style's.
  onestore::Format unstyled;
  unstyled.language = 1037;
  for (const ExGuid& reference : {list, ids.next()}) {  // not a paragraph style; no definition at all
    source.style = reference;
    auto fallback = paragraph_like(definitions, source, default_font());
    ASSERT_TRUE(fallback.has_value());
    EXPECT_EQ(fallback->style, reference);
    EXPECT_EQ(fallback->level, 3u);
    EXPECT_EQ(fallback->format, source.format);
    EXPECT_EQ(leaf_text(*fallback).text, "");
    EXPECT_EQ(leaf_text(*fallback).spans.front().format, unstyled);
  }
}

// Without a style the new run is drawn in the font it reads back with: the paragraph's own, else the
// font new text gets (an open family would be drawn as Arial and stored as Calibri 11).
TEST(ParagraphLike, WithoutAStyleTheRunTakesTheParagraphsFontElseTheDefault) {
  Ids ids;
  const DefaultFont fallback{"Georgia", std::nullopt, 13.0f};
  struct Case {
    const char* name;
    std::optional<std::string> paragraph_font;
    std::optional<float> paragraph_size;
    std::string face;
    float size;
  };
  const Case cases[] = {
      {"nothing set", std::nullopt, std::nullopt, "Georgia", 13.0f},
      {"the paragraph's font", "Verdana", 9.0f, "Verdana", 9.0f},
      {"the paragraph's size only", std::nullopt, 20.0f, "Georgia", 20.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PageParagraph source = text_paragraph(ids, runs({{"text", onestore::Format{}}}), 0);
    source.format.font = c.paragraph_font;
    source.format.font_size = c.paragraph_size;
    auto made = paragraph_like(Definitions{}, source, fallback);
    ASSERT_TRUE(made.has_value());
    const onestore::Format& run = leaf_text(*made).spans.front().format;
    EXPECT_EQ(run.font, c.face);
    EXPECT_EQ(run.font_size, c.size);
  }
}

TEST(PrintableText, NoControlCharacters) {
  const std::pair<std::string, bool> cases[] = {
      {"a", true}, {"\xC3\xA9t\xC3\xA9", true}, {"", false}, {"a\tb", false}, {"\x7F", false},
      {"\xC2\x85", false}, {"\xC2\xA0", true}, {"\n", false},
  };
  for (const auto& [text, printable] : cases) EXPECT_EQ(printable_text(text), printable) << text;
}

TEST(PlaceCaretAt, HitsThePointInCaretMode) {
  Ids ids;
  PageEditor editor = three_paragraphs(ids);
  const ParagraphLayout& second = active_outline(editor).layout.paragraphs[1];
  ASSERT_TRUE(place_caret_at(editor, 1e6f, second.y + 2.0f).has_value());
  EXPECT_EQ(ends_of(active_outline(editor).selection), ends_of(caret_place(1, 11)));
  ASSERT_TRUE(place_caret_at(editor, -5.0f, second.y + 2.0f).has_value());
  EXPECT_EQ(ends_of(active_outline(editor).selection), ends_of(caret_place(1, 0)));
  EXPECT_EQ(place_caret_at(editor, NAN, 0.0f), std::unexpected(kNothingToMoveTo));
  EXPECT_EQ(ends_of(active_outline(editor).selection), ends_of(caret_place(1, 0)));
}

}  // namespace caret_test
}  // namespace
