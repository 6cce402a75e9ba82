// Moving between spelling findings: the next finding after the selection in reading order with its wrap
// to the top, the finding under a position and the one that holds the selection, over findings put into
// the spelling state by hand.
#include "canvas/interaction/spelling.hpp"

#include <gtest/gtest.h>

#include "canvas/editor/edits.hpp"
#include "canvas/interaction/tests/canvas_fixture.hpp"

namespace {
namespace spelling_test {

using namespace canvas;
using namespace canvas::testing;

// What a command selected: the outline's place in the editor's list, the element and the UTF-16 range.
struct Selected {
  std::uint64_t outline = 0;
  std::uint64_t element = 0;
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  friend bool operator==(const Selected&, const Selected&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Selected& s) {
    return os << "outline " << s.outline << " element " << s.element << " [" << s.start << ", " << s.end << ")";
  }
};

std::uint64_t listed_index(const PageCanvas& canvas, const ExGuid& identity) {
  for (std::uint64_t i = 0; i < canvas.editor.outlines.size(); ++i) {
    if (canvas.editor.outlines[i].identity == identity) return i;
  }
  ADD_FAILURE() << "the outline is not listed";
  return 0;
}

// Runs the command and reads back what it selected, checking that the context names the same range.
std::optional<Selected> next_selected(PageCanvas& canvas) {
  auto next = select_next_finding(canvas);
  if (!next) {
    ADD_FAILURE() << "the command failed";
    return std::nullopt;
  }
  if (!*next) return std::nullopt;
  const FindingContext& context = (*next)->context;
  const EditableOutline& active = active_outline(canvas.editor);
  const OutlineSelection& s = active.selection;
  EXPECT_EQ(context.outline, active.identity);
  EXPECT_EQ((std::pair{s.anchor_element, s.anchor_offset}), (std::pair{context.element, context.start}));
  EXPECT_EQ((std::pair{s.focus_element, s.focus_offset}), (std::pair{context.element, context.end}));
  EXPECT_FALSE((*next)->outcome.is_failed());
  return Selected{listed_index(canvas, active.identity), context.element, context.start, context.end};
}

void focus_and_select(PageCanvas& canvas, std::uint64_t outline, OutlineSelection selection) {
  ASSERT_TRUE(focus_outline(canvas.editor, canvas.editor.outlines[outline].identity));
  ASSERT_TRUE(set_selection(canvas.editor, selection));
}

OutlineSelection range(std::uint64_t element, std::uint32_t start, std::uint32_t end) {
  OutlineSelection s;
  s.anchor_element = s.focus_element = element;
  s.anchor_offset = start;
  s.focus_offset = end;
  return s;
}

// A title, then a lower outline listed before an upper one.
onestore::Page two_outlines(Ids& ids) {
  return page_of({title_object(ids, "Notes"), text_outline(ids, {"lower teh"}, 36.0f, 400.0f),
                  text_outline(ids, {"upper wrod", "and frist"}, 36.0f, 120.0f)});
}

TEST(SelectNextFinding, VisitsTheUpperOutlineFirstAndWrapsToTheTop) {
  Ids ids;
  auto canvas = canvas_of(two_outlines(ids));
  ASSERT_TRUE(canvas);
  canvas->spelling = handle_with_findings(*canvas, {{"lower teh", {{6, 9, 1}}},
                                                   {"upper wrod", {{6, 10, 1}}},
                                                   {"and frist", {{4, 9, 1}}}});
  focus_and_select(*canvas, 0, range(0, 0, 0));  // the title's start
  const std::vector<Selected> expected = {{2, 0, 6, 10}, {2, 1, 4, 9}, {1, 0, 6, 9}, {2, 0, 6, 10}};
  for (const Selected& want : expected) EXPECT_EQ(next_selected(*canvas), want);
}

TEST(SelectNextFinding, StartsFromTheSelectionsLaterEnd) {
  // "teh cat and wrod": findings [0, 3) and [12, 16).
  struct Case {
    const char* name;
    OutlineSelection selection;
    Selected expected;
  };
  const OutlineSelection backwards = range(0, 16, 3);
  OutlineSelection across = range(0, 1, 2);
  across.focus_element = 1;
  const Case cases[] = {
      {"a caret at the start", range(0, 0, 0), {1, 0, 0, 3}},
      {"a caret strictly inside a word", range(0, 1, 1), {1, 0, 0, 3}},
      {"a caret at a finding's end", range(0, 3, 3), {1, 0, 12, 16}},
      {"a finding selected", range(0, 0, 3), {1, 0, 12, 16}},
      {"after a paragraph's last finding, the next paragraph's", range(0, 16, 16), {1, 1, 0, 3}},
      {"after the page's last finding it wraps", range(1, 3, 3), {1, 0, 0, 3}},
      {"a backward selection uses its later end", backwards, {1, 1, 0, 3}},
      {"a caret in a later paragraph", range(1, 0, 0), {1, 1, 0, 3}},
      {"a selection across both paragraphs", across, {1, 1, 0, 3}},
  };
  for (const Case& c : cases) {
    Ids ids;
    auto canvas = canvas_of(page_of({title_object(ids, "Notes"), text_outline(ids, {"teh cat and wrod", "fro"})}));
    ASSERT_TRUE(canvas);
    canvas->spelling = handle_with_findings(*canvas, {{"teh cat and wrod", {{0, 3, 1}, {12, 16, 1}}},
                                                     {"fro", {{0, 3, 1}}}});
    focus_and_select(*canvas, 1, c.selection);
    EXPECT_EQ(next_selected(*canvas), c.expected) << c.name;
  }
}

TEST(SelectNextFinding, TheOnlyFindingIsSelectedAgain) {
  Ids ids;
  auto canvas = canvas_of(page_of({title_object(ids, "Notes"), text_outline(ids, {"one mispeled word"})}));
  ASSERT_TRUE(canvas);
  canvas->spelling = handle_with_findings(*canvas, {{"one mispeled word", {{4, 12, 1}}}});
  focus_and_select(*canvas, 1, range(0, 0, 0));
  EXPECT_EQ(next_selected(*canvas), (Selected{1, 0, 4, 12}));
  EXPECT_EQ(next_selected(*canvas), (Selected{1, 0, 4, 12}));
}

TEST(SelectNextFinding, NoneWithoutHandleOrFindings) {
  Ids ids;
  auto canvas = canvas_of(page_of({title_object(ids, "Notes"), text_outline(ids, {"all fine here"})}));
  ASSERT_TRUE(canvas);
  auto without = select_next_finding(*canvas);
  ASSERT_TRUE(without);
  EXPECT_FALSE(*without);
  SpellingChannel channel = spelling_channel(english_checker({}));
  canvas->spelling = channel.handle;
  auto none = select_next_finding(*canvas);
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
  // The texts it asked about wait for the spelling thread, each once.
  const auto sent = [&channel] {
    int count = 0;
    while (const auto request = channel.receiver.try_receive()) count += request->paragraph.text == "all fine here";
    return count;
  };
  EXPECT_EQ(sent(), 1);
  ASSERT_TRUE(select_next_finding(*canvas));
  EXPECT_EQ(sent(), 0);
}

TEST(SelectNextFinding, AFindingThatNoLongerFitsItsTextIsAnUnmarkedWord) {
  Ids ids;
  auto canvas = canvas_of(page_of({title_object(ids, "Notes"), text_outline(ids, {"short"})}));
  ASSERT_TRUE(canvas);
  canvas->spelling = handle_with_findings(*canvas, {{"short", {{2, 40, 1}}}});
  focus_and_select(*canvas, 0, range(0, 0, 0));
  auto next = select_next_finding(*canvas);
  ASSERT_FALSE(next);
  ASSERT_TRUE(std::holds_alternative<FindingError>(next.error()));
  EXPECT_EQ(display_text(std::get<FindingError>(next.error())), "Unmarked word");
  EXPECT_EQ(display_text(FindingError::MissingParagraph), "Missing paragraph");
}

TEST(SpellingFindingAt, HoldsBothEndsAndPassesOverKindTwo) {
  Ids ids;
  auto canvas = canvas_of(page_of({title_object(ids, "Notes"), text_outline(ids, {"teh cat wrod"})}));
  ASSERT_TRUE(canvas);
  canvas->spelling = handle_with_findings(*canvas, {{"teh cat wrod", {{0, 3, 1}, {4, 7, 2}, {8, 12, 3}}}});
  focus_and_select(*canvas, 1, range(0, 0, 0));
  struct Case {
    std::uint64_t element;
    std::uint32_t offset;
    std::optional<std::uint32_t> start;  // of the finding found
  };
  const Case cases[] = {{0, 0, 0}, {0, 3, 0}, {0, 4, std::nullopt}, {0, 5, std::nullopt},
                        {0, 8, 8}, {0, 12, 8}, {0, 13, std::nullopt}, {7, 0, std::nullopt}};
  for (const Case& c : cases) {
    const auto found = spelling_finding_at(*canvas, c.element, c.offset);
    EXPECT_EQ(found ? std::optional{found->start} : std::nullopt, c.start) << "offset " << c.offset;
  }
  const auto wrod = spelling_finding_at(*canvas, 0, 10);
  ASSERT_TRUE(wrod);
  EXPECT_EQ(*wrod, (FindingContext{"wrod", wrod->language, 8, 12, canvas->editor.outlines[1].identity, 0, 3}));
}

TEST(SpellingFindingAtPoint, TheFindingWhereAClickWouldPutTheCaret) {
  Ids ids;
  auto canvas = canvas_of(page_of({title_object(ids, "Notes"), text_outline(ids, {"teh cat wrod"})}));
  ASSERT_TRUE(canvas);
  canvas->spelling = handle_with_findings(*canvas, {{"teh cat wrod", {{0, 3, 1}, {4, 7, 2}, {8, 12, 1}}}});
  focus_and_select(*canvas, 1, range(0, 0, 0));
  const EditableOutline& outline = canvas->editor.outlines[1];
  const ParagraphLayout& paragraph = outline.layout.paragraphs[0];
  // The page point of a byte of the text, halfway down its line.
  const auto point_at = [&](std::uint64_t byte) {
    const LayoutRect caret = text_layout_caret(paragraph.text_layout, byte, false, 0);
    return draw::Point{static_cast<float>(*outline.x + paragraph.x + caret.x0 + 0.5),
                       static_cast<float>(*outline.y + paragraph.y + (caret.y0 + caret.y1) / 2)};
  };
  const struct {
    draw::Point point;
    std::optional<std::string> word;
  } cases[] = {
      {point_at(1), "teh"},
      {point_at(10), "wrod"},
      {point_at(5), std::nullopt},  // a finding of kind 2 is no word to offer
      {{*outline.x + 2000.0f, point_at(1).y}, "wrod"},  // past the line's end: the caret at the text's end
  };
  for (const auto& c : cases) {
    const auto found = spelling_finding_at_point(*canvas, c.point);
    EXPECT_EQ(found ? std::optional{found->word} : std::nullopt, c.word) << c.point.x;
  }
  canvas->spelling.reset();
  EXPECT_FALSE(spelling_finding_at_point(*canvas, point_at(1)));
}

TEST(SpellingFindingAtSelection, TheWholeSelectionMustLieInOneFinding) {
  Ids ids;
  auto canvas = canvas_of(page_of({title_object(ids, "Notes"), text_outline(ids, {"teh wrod fine"})}));
  ASSERT_TRUE(canvas);
  canvas->spelling = handle_with_findings(*canvas, {{"teh wrod fine", {{0, 3, 1}, {4, 8, 1}}}});
  struct Case {
    const char* name;
    OutlineSelection selection;
    std::optional<std::string> word;
  };
  const Case cases[] = {
      {"a caret inside", range(0, 1, 1), "teh"},
      {"exactly one finding", range(0, 0, 3), "teh"},
      {"exactly one finding, backwards", range(0, 8, 4), "wrod"},
      {"from inside one into the next word", range(0, 5, 10), std::nullopt},
      {"over two findings", range(0, 0, 8), std::nullopt},
      {"in no finding", range(0, 10, 11), std::nullopt},
  };
  for (const Case& c : cases) {
    focus_and_select(*canvas, 1, c.selection);
    const auto found = spelling_finding_at_selection(*canvas);
    EXPECT_EQ(found ? std::optional{found->word} : std::nullopt, c.word) << c.name;
  }
}

TEST(ReadingOrder, ByStoredYThenXAbsentAsZero) {
  Ids ids;
  onestore::Outline unplaced = text_outline(ids, {"unplaced"});
  unplaced.layout.x.reset();
  unplaced.layout.y.reset();
  auto canvas = canvas_of(page_of({text_outline(ids, {"right"}, 300.0f, 100.0f), text_outline(ids, {"low"}, 0.0f, 200.0f),
                                   text_outline(ids, {"left"}, 20.0f, 100.0f), unplaced,
                                   text_outline(ids, {"tie"}, 20.0f, 100.0f)}));
  ASSERT_TRUE(canvas);
  std::vector<std::string> order;
  for (const EditableOutline* outline : outlines_in_reading_order(canvas->editor)) {
    order.push_back(text_object(*find_element(outline->document, 0)->paragraph)->text.text);
  }
  EXPECT_EQ(order, (std::vector<std::string>{"unplaced", "left", "tie", "right", "low"}));
}

}  // namespace spelling_test
}  // namespace
