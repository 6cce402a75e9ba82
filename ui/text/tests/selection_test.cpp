#include "ui/text/selection.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/text/tests/text_fixture.hpp"

namespace {
namespace selection_test {

using ui::Affinity;
using ui::TextMotion;
using ui::TextPosition;
using ui_text_testing::shape;

constexpr TextPosition up(std::uint32_t o) { return {o, Affinity::Upstream}; }
constexpr TextPosition down(std::uint32_t o) { return {o, Affinity::Downstream}; }

// e with a combining acute accent: one cluster of three bytes.
constexpr std::string_view kAccented = "e\xcc\x81";
constexpr std::string_view kArabic = "\xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7";

float width_of(ui::TextContext& text, std::string_view s) { return shape(text, s)->width(); }

TEST(TextPositions, OffsetsSnapToClusters) {
  ui::TextContext text = ui::new_text_context();
  const std::string content = std::string(kAccented) + "x";
  const ui::ShapedTextHandle shaped = shape(text, content);
  struct Case {
    std::uint64_t offset;
    Affinity affinity;
    TextPosition position;
  };
  const Case cases[] = {
      {0, Affinity::Downstream, up(0)},  {1, Affinity::Downstream, down(0)}, {2, Affinity::Upstream, up(0)},
      {3, Affinity::Upstream, up(3)},    {4, Affinity::Upstream, down(4)},   {UINT64_MAX, Affinity::Upstream, down(4)},
  };
  for (const Case& c : cases) EXPECT_EQ(ui::position_at_offset(*shaped, c.offset, c.affinity), c.position) << c.offset;
}

TEST(TextPositions, PointsFindTheNearestEdge) {
  ui::TextContext text = ui::new_text_context();
  const ui::ShapedTextHandle shaped = shape(text, "Hello\nwide");
  const float h = width_of(text, "H");
  const float line = shaped->lines()[0].height;
  struct Case {
    const char* name;
    float x, y;
    TextPosition position;
  };
  const Case cases[] = {
      {"left of the text", -10, 2, down(0)},
      {"left half of H", h * 0.4f, 2, down(0)},
      {"right half of H", h * 0.6f, 2, up(1)},
      {"past the line's end", 500, 2, up(5)},
      {"above the text", h * 0.6f, -50, up(1)},
      {"second line", -1, line + 2, down(6)},
      {"below the text", 500, 10 * line, up(10)},
  };
  for (const Case& c : cases) EXPECT_EQ(ui::position_at_point(*shaped, c.x, c.y), c.position) << c.name;
}

TEST(TextSelections, ClicksSelectACaretAWordOrEverything) {
  ui::TextContext text = ui::new_text_context();
  const std::string content = "Hello big, world";
  const ui::ShapedTextHandle shaped = shape(text, content);
  const float in_big = width_of(text, "Hello b") + 1;
  const float in_space = width_of(text, "Hello") + 1;
  const float end_of_world = width_of(text, content) - 1;
  struct Case {
    const char* name;
    float x;
    std::uint8_t clicks;
    std::uint32_t start, end;
  };
  const Case cases[] = {
      {"single click", in_big, 0, 7, 7},
      {"double click in a word", in_big, 1, 6, 9},
      {"double click on a space", in_space, 1, 5, 6},
      {"double click on the last letter's right half", end_of_world, 1, 11, 16},
      {"triple click", in_big, 2, 0, 16},
  };
  for (const Case& c : cases) {
    const ui::TextSelection s = ui::selection_at_point(*shaped, c.x, 3, c.clicks);
    EXPECT_EQ(s.start(), c.start) << c.name;
    EXPECT_EQ(s.end(), c.end) << c.name;
  }
  EXPECT_TRUE(ui::selection_at_point(*shape(text, ""), 5, 5, 1).collapsed());
}

TEST(TextSelections, MotionsMoveTheFocus) {
  ui::TextContext text = ui::new_text_context();
  const std::string content = "one two, " + std::string(kAccented) + "x";
  const ui::ShapedTextHandle shaped = shape(text, content);
  const auto at = [](TextPosition p) { return ui::collapsed_at(p); };
  struct Case {
    const char* name;
    TextPosition from;
    TextMotion motion;
    std::uint32_t to;
  };
  const Case cases[] = {
      {"next word from the start", down(0), TextMotion::NextWord, 3},
      {"next word skips the space", up(3), TextMotion::NextWord, 7},
      {"next word skips punctuation", up(7), TextMotion::NextWord, 13},
      {"next word at the end stays", down(13), TextMotion::NextWord, 13},
      {"previous word from the end", down(13), TextMotion::PreviousWord, 9},
      {"previous word from inside a word", down(6), TextMotion::PreviousWord, 4},
      {"previous word at the start", down(0), TextMotion::PreviousWord, 0},
      {"right over a combining sequence", down(9), TextMotion::VisualRight, 12},
      {"left over a combining sequence", down(12), TextMotion::VisualLeft, 9},
      {"left at the start stays", down(0), TextMotion::VisualLeft, 0},
      {"right at the end stays", down(13), TextMotion::VisualRight, 13},
      {"line start", down(5), TextMotion::LineStart, 0},
      {"line end", down(5), TextMotion::LineEnd, 13},
      {"text start", down(5), TextMotion::TextStart, 0},
      {"text end", down(5), TextMotion::TextEnd, 13},
  };
  for (const Case& c : cases) {
    const ui::TextSelection moved = ui::move_selection(*shaped, at(c.from), c.motion, false);
    EXPECT_TRUE(moved.collapsed()) << c.name;
    EXPECT_EQ(moved.focus.offset, c.to) << c.name;
  }
}

TEST(TextSelections, ExtendingMovesOnlyTheFocusAndArrowsCollapse) {
  ui::TextContext text = ui::new_text_context();
  const ui::ShapedTextHandle shaped = shape(text, "abcdef");
  const ui::TextSelection selected{down(2), up(4), std::nullopt};
  const ui::TextSelection extended = ui::move_selection(*shaped, selected, TextMotion::VisualRight, true);
  EXPECT_EQ(extended.anchor, down(2));
  EXPECT_EQ(extended.focus.offset, 5u);
  EXPECT_EQ(ui::move_selection(*shaped, selected, TextMotion::VisualLeft, false), ui::collapsed_at(down(2)));
  EXPECT_EQ(ui::move_selection(*shaped, selected, TextMotion::VisualRight, false), ui::collapsed_at(up(4)));
  const ui::TextSelection backwards{up(4), down(2), std::nullopt};
  EXPECT_EQ(ui::move_selection(*shaped, backwards, TextMotion::VisualLeft, false), ui::collapsed_at(down(2)));
}

TEST(TextSelections, RightToLeftMovesAgainstTheText) {
  ui::TextContext text = ui::new_text_context();
  const ui::ShapedTextHandle shaped = shape(text, kArabic);
  // The text starts at its right edge: moving left goes forward in the text.
  const ui::TextSelection left = ui::move_selection(*shaped, ui::collapsed_at(up(0)), TextMotion::VisualLeft, false);
  EXPECT_EQ(left.focus.offset, 2u);
  const ui::TextSelection right = ui::move_selection(*shaped, ui::collapsed_at(down(4)), TextMotion::VisualRight, false);
  EXPECT_EQ(right.focus.offset, 2u);
  EXPECT_FLOAT_EQ(ui::caret_rectangle(*shaped, up(0), 0).x0, shaped->width());
  EXPECT_FLOAT_EQ(ui::caret_rectangle(*shaped, down(10), 0).x0, 0.0f);
}

TEST(TextSelections, ClusterRanges) {
  ui::TextContext text = ui::new_text_context();
  const std::string content = "a" + std::string(kAccented) + "\r\nb";
  const ui::ShapedTextHandle shaped = shape(text, content);
  struct Case {
    const char* name;
    std::uint32_t offset;
    std::optional<ui::ByteRange> at, before;
  };
  const Case cases[] = {
      {"start", 0, ui::ByteRange{0, 1}, std::nullopt},
      {"after a", 1, ui::ByteRange{1, 4}, ui::ByteRange{0, 1}},
      {"inside the accented cluster", 2, ui::ByteRange{1, 4}, ui::ByteRange{1, 4}},
      {"before the line break", 4, ui::ByteRange{4, 6}, ui::ByteRange{1, 4}},
      {"after the line break", 6, ui::ByteRange{6, 7}, ui::ByteRange{4, 6}},
      {"end", 7, std::nullopt, ui::ByteRange{6, 7}},
      {"past the end", 99, std::nullopt, ui::ByteRange{6, 7}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ui::cluster_range_at(*shaped, c.offset), c.at) << c.name;
    EXPECT_EQ(ui::cluster_range_before(*shaped, c.offset), c.before) << c.name;
  }
}

TEST(TextSelections, RectanglesAndCarets) {
  ui::TextContext text = ui::new_text_context();
  const ui::ShapedTextHandle shaped = shape(text, "Hello world");
  const float line = shaped->lines()[0].height;
  const float hello = width_of(text, "Hello");

  EXPECT_TRUE(ui::selection_rectangles(*shaped, ui::collapsed_at(down(3))).empty());
  const auto word = ui::selection_rectangles(*shaped, {down(0), up(5), std::nullopt});
  ASSERT_EQ(word.size(), 1u);
  EXPECT_EQ(word[0], (draw::Rectangle{0, 0, hello, line}));

  const ui::TextSelection all{down(0), down(11), std::nullopt};
  const ui::ShapedTextHandle wrapped = ui::ui_wrap_text(*shaped, ui::kAlignStart, shaped->width() - 1);
  const auto rows = ui::selection_rectangles(*wrapped, all);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].y0, 0.0f);
  EXPECT_EQ(rows[1].y0, wrapped->lines()[1].top);

  // A caret at a wrap: upstream ends the first line, downstream starts the second.
  const draw::Rectangle end_of_first = ui::caret_rectangle(*wrapped, up(6), 1);
  const draw::Rectangle start_of_second = ui::caret_rectangle(*wrapped, down(6), 1);
  EXPECT_FLOAT_EQ(end_of_first.x0 + 0.5f, width_of(text, "Hello "));
  EXPECT_EQ(end_of_first.y0, 0.0f);
  EXPECT_FLOAT_EQ(start_of_second.x0, -0.5f);
  EXPECT_EQ(start_of_second.y0, wrapped->lines()[1].top);
  // The empty text's caret stands at its start, one line tall.
  const ui::ShapedTextHandle empty = shape(text, "");
  EXPECT_EQ(ui::caret_rectangle(*empty, down(0), 1), (draw::Rectangle{-0.5f, 0, 0.5f, empty->height()}));
}

TEST(TextSelections, MixedDirectionsSelectInPieces) {
  ui::TextContext text = ui::new_text_context();
  const std::string content = "ab " + std::string(kArabic) + " cd";
  const ui::ShapedTextHandle shaped = shape(text, content);
  // From inside the Latin word into the middle of the Arabic one: the Arabic part selected is its
  // first letters, which stand at its right end, apart from the Latin on the left.
  const auto rects = ui::selection_rectangles(*shaped, {down(1), down(7), std::nullopt});
  ASSERT_EQ(rects.size(), 2u);
  EXPECT_LT(rects[0].x1, rects[1].x0);
}

}  // namespace selection_test
}  // namespace
