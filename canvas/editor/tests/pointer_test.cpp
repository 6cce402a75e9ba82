// Presses on text: hit testing at every position of laid-out paragraphs and tables, the click modes and
// their counting, outlines extended below their last line and committed or discarded, the caret moved
// from the title into the body, select-all escalation, and the selection replaced with text.
#include "canvas/editor/pointer.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

#include "canvas/editor/caret.hpp"
#include "canvas/editor/open.hpp"
#include "canvas/editor/tests/editor_pointer_fixture.hpp"

namespace {
namespace pointer_test {

using namespace canvas;
using namespace canvas::testing;
using pointer_fixture::caret_point;
using pointer_fixture::focus_listed;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

EditorError edit(EditError e) { return editor_error::Edit{e}; }

FormattedText unformatted(std::string text) { return onestore::rich_text_with_format(std::move(text), Format{}); }

// The UTF-16 offsets at which a character starts, and the end.
std::vector<std::uint32_t> character_boundaries(const std::string& text) {
  std::vector<std::uint32_t> out;
  std::uint32_t units = 0;
  for (std::size_t i = 0; i < text.size();) {
    out.push_back(units);
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    units += length == 4 ? 2 : 1;
    i += length;
  }
  out.push_back(units);
  return out;
}

// "first words", a text with accents and a character beyond the BMP, a 2 × 2 table, and a last line:
// elements 0 to 6.
onestore::Page mixed_page(Ids& ids) {
  std::vector<PageParagraph> paragraphs;
  paragraphs.push_back(text_paragraph(ids, "first words"));
  paragraphs.push_back(text_paragraph(ids, "na\xC3\xAFve \xC3\xBCnicode \xF0\x9D\x90\x80 end"));
  paragraphs.push_back(table_paragraph(ids, {{one(text_paragraph(ids, "a1")), one(text_paragraph(ids, "b22"))},
                                             {one(text_paragraph(ids, "c333")), one(text_paragraph(ids, "d"))}}));
  paragraphs.push_back(text_paragraph(ids, "last line"));
  return page_of({body_outline(ids, std::move(paragraphs))});
}

TEST(HitTestPoint, FindsEveryCharacterBoundaryOfParagraphsAndCells) {
  Ids ids;
  PageEditor editor = opened(mixed_page(ids));
  const EditableOutline& outline = active_outline(editor);
  ASSERT_EQ(outline.document.leaf_starts.back(), 7u);
  for (std::uint64_t element = 0; element < 7; ++element) {
    for (std::uint32_t offset : character_boundaries(text_at(outline.document, element))) {
      const draw::Point at = caret_point(editor, element, offset);
      auto hit = hit_test_point(editor, ClickMode::Caret, at.x, at.y);
      ASSERT_TRUE(hit) << element << ", " << offset;
      EXPECT_EQ(ends_of(*hit), ends_of(caret_place(element, offset))) << "at " << at.x << ", " << at.y;
    }
  }
}

TEST(HitTestPoint, PassesHiddenTextOnTheSideOfTheAffinity) {
  Ids ids;
  Format hidden;
  hidden.hidden = true;
  // Displayed "abcd"; stored "ab", six hidden units, "cd".
  PageEditor editor = opened(page_of({body_outline(
      ids, one(text_paragraph(ids, pieces({{"ab", Format{}}, {"HIDDEN", hidden}, {"cd", Format{}}}))))}));
  struct Case {
    std::uint32_t caret;
    std::uint32_t hit;
  };
  // The edge between b and c is downstream: the stored offset after the hidden text.
  const Case cases[] = {{0, 0}, {1, 1}, {2, 8}, {8, 8}, {9, 9}, {10, 10}};
  for (const Case& c : cases) {
    const draw::Point at = caret_point(editor, 0, c.caret);
    auto hit = hit_test_point(editor, ClickMode::Caret, at.x, at.y);
    ASSERT_TRUE(hit) << c.caret;
    EXPECT_EQ(ends_of(*hit), ends_of(caret_place(0, c.hit))) << c.caret;
  }
  // A double click on "ab" keeps its end before the hidden text.
  const draw::Point a = caret_point(editor, 0, 0);
  const draw::Point b = caret_point(editor, 0, 1);
  auto word = hit_test_point(editor, ClickMode::Word, (a.x + b.x) / 2, a.y);
  ASSERT_TRUE(word);
  EXPECT_EQ(word->anchor_offset, 0u);
}

TEST(HitTestPoint, BeyondTheEndsOfEachLineAndAroundTheParagraphs) {
  Ids ids;
  // 120 points wide: the first paragraph wraps onto several lines.
  PageEditor editor = opened(page_of({body_outline(
      ids, text_paragraphs(ids, {"alpha beta gamma delta epsilon zeta eta theta", "second"}), 36.0f, 86.4f, 120.0f)}));
  const EditableOutline& outline = active_outline(editor);
  const ParagraphLayout& first = outline.layout.paragraphs[0];
  const auto& lines = first.text_layout.lines;
  ASSERT_GE(lines.size(), 2u);
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const float y = first.y + lines[k].top + lines[k].height / 2;
    const auto start = model_offset(first.text_layout, lines[k].start);
    auto left = hit_test_point(editor, ClickMode::Caret, -20.0f, y);
    ASSERT_TRUE(left && start);
    EXPECT_EQ(ends_of(*left), ends_of(caret_place(0, *start))) << "left of line " << k;
    // Right of a wrapped line: the end of that line, on that line.
    auto right = hit_test_point(editor, ClickMode::Caret, 1000.0f, y);
    ASSERT_TRUE(right);
    const auto end = model_offset(first.text_layout, lines[k].end);
    ASSERT_TRUE(end);
    EXPECT_EQ(right->focus_element, 0u) << "right of line " << k;
    const bool last = k + 1 == lines.size();
    if (last) {
      EXPECT_EQ(right->focus_offset, *end) << "right of the last line";
    } else {
      // The line's trailing space stays on it: the caret goes before or after it, upstream.
      EXPECT_GE(right->focus_offset + 1, *end) << "right of line " << k;
      EXPECT_LE(right->focus_offset, *end) << "right of line " << k;
      EXPECT_EQ(right->focus_affinity, right->focus_offset == *end ? 1 : 0) << "right of line " << k;
    }
  }
  // Above the outline's first line: the first paragraph; far below its last: the last paragraph.
  auto above = hit_test_point(editor, ClickMode::Caret, -5.0f, -5.0f);
  ASSERT_TRUE(above);
  EXPECT_EQ(ends_of(*above), ends_of(caret_place(0, 0)));
  auto below = hit_test_point(editor, ClickMode::Caret, 1000.0f, outline.layout.height + 500.0f);
  ASSERT_TRUE(below);
  EXPECT_EQ(ends_of(*below), ends_of(caret_place(1, 6)));
}

TEST(HitTestPoint, WidensByClickMode) {
  Ids ids;
  std::vector<PageParagraph> paragraphs = text_paragraphs(ids, {"alpha beta gamma", "middle one", "last"});
  paragraphs.push_back(table_paragraph(ids, {{text_paragraphs(ids, {"cell first", "cell last"})}}));
  PageEditor editor = opened(page_of({body_outline(ids, std::move(paragraphs))}));
  // A point inside the character after the offset.
  const auto inside = [&](std::uint64_t element, std::uint32_t offset) {
    const draw::Point a = caret_point(editor, element, offset);
    const draw::Point b = caret_point(editor, element, offset + 1);
    return draw::Point{(a.x + b.x) / 2, a.y};
  };
  struct Case {
    const char* name;
    ClickMode mode;
    draw::Point at;
    OutlineSelection expected;
  };
  const Case cases[] = {
      {"a caret", ClickMode::Caret, caret_point(editor, 0, 8), caret_place(0, 8)},
      {"the word under a double click", ClickMode::Word, inside(0, 7), span_of(0, 6, 0, 10)},
      {"the first word", ClickMode::Word, inside(0, 1), span_of(0, 0, 0, 5)},
      {"the paragraph and its break", ClickMode::Paragraph, inside(1, 3), span_of(1, 0, 2, 0)},
      {"the first paragraph of three", ClickMode::Paragraph, inside(0, 3), span_of(0, 0, 1, 0)},
      {"the last before a table: its text only", ClickMode::Paragraph, inside(2, 1), span_of(2, 0, 2, 4)},
      {"a cell's first paragraph", ClickMode::Paragraph, inside(3, 1), span_of(3, 0, 4, 0)},
      {"a cell's last paragraph: its text only", ClickMode::Paragraph, inside(4, 1), span_of(4, 0, 4, 9)},
  };
  for (const Case& c : cases) {
    auto hit = hit_test_point(editor, c.mode, c.at.x, c.at.y);
    ASSERT_TRUE(hit) << c.name;
    EXPECT_EQ(ends_of(*hit), ends_of(c.expected)) << c.name;
  }
  for (const draw::Point bad : {draw::Point{kNaN, 1}, draw::Point{1, kInf}, draw::Point{-kInf, 1}}) {
    EXPECT_EQ(hit_test_point(editor, ClickMode::Caret, bad.x, bad.y), std::unexpected(EditError::InvalidRange));
  }
}

TEST(PressClickMode, CountsPressesCloseInTimeAndPlace) {
  using namespace std::chrono_literals;
  const auto t0 = std::chrono::steady_clock::time_point{} + 10s;
  struct Press {
    std::chrono::milliseconds after;  // since the previous press
    draw::Point at;
    ClickMode mode;
  };
  struct Case {
    const char* name;
    std::vector<Press> presses;
  };
  const Case cases[] = {
      {"single, double, triple, then single again",
       {{0ms, {10, 10}, ClickMode::Caret},
        {200ms, {11, 10}, ClickMode::Word},
        {200ms, {11, 12}, ClickMode::Paragraph},
        {200ms, {11, 12}, ClickMode::Caret}}},
      {"too late for a double click", {{0ms, {10, 10}, ClickMode::Caret}, {501ms, {10, 10}, ClickMode::Caret}}},
      {"exactly at the window", {{0ms, {10, 10}, ClickMode::Caret}, {500ms, {10, 10}, ClickMode::Word}}},
      {"too far on one axis", {{0ms, {10, 10}, ClickMode::Caret}, {100ms, {10, 15}, ClickMode::Caret}}},
      {"a far press starts anew",
       {{0ms, {10, 10}, ClickMode::Caret}, {100ms, {30, 10}, ClickMode::Caret}, {100ms, {30, 10}, ClickMode::Word}}},
  };
  for (const Case& c : cases) {
    draw::ClickCounter counter(500ms);
    auto now = t0;
    for (std::size_t i = 0; i < c.presses.size(); ++i) {
      now += c.presses[i].after;
      EXPECT_EQ(press_click_mode(counter, now, c.presses[i].at, 4.0f), c.presses[i].mode) << c.name << ", press " << i;
    }
  }
}

// --- Extending an outline below its last line ---

struct ExtensionPage {
  Ids ids;
  PageEditor editor;
  std::size_t first = 1;  // the body outline pressed below; the second body outline follows it
  ExtensionPage() : editor(opened(text_page(ids, {{"first", "second"}, {"other"}}))) {}
  const EditableOutline& listed() const { return editor.outlines[first]; }
};

const EditableOutline* working_copy(const PageEditor& editor) {
  const auto* copy = std::get_if<active_outline_kind::WorkingCopy>(&editor.active);
  return copy ? copy->outline.get() : nullptr;
}

TEST(ExtendOutlineToPoint, AppendsEmptyParagraphsUntilTheOutlineReachesThePress) {
  ExtensionPage page;
  const EditableOutline before = page.listed();
  const float height = before.layout.height;
  ASSERT_TRUE(extend_outline_to_point(page.editor, editor_context(), before.identity, 10.0f, height + 20.0f));
  const EditableOutline* copy = working_copy(page.editor);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(std::get<active_outline_kind::WorkingCopy>(page.editor.active).index, page.first);
  const std::vector<std::string> texts = leaf_texts(copy->document);
  ASSERT_GT(texts.size(), 2u);
  EXPECT_EQ((std::vector<std::string>{texts[0], texts[1]}), (std::vector<std::string>{"first", "second"}));
  for (std::size_t i = 2; i < texts.size(); ++i) EXPECT_EQ(texts[i], "") << i;
  EXPECT_GE(copy->layout.height, height + 20.0f);
  EXPECT_LE(texts.size(), 4u);  // a line or two of empty paragraphs reach 20 points
  EXPECT_EQ(ends_of(copy->selection), ends_of(caret_place(texts.size() - 1, 0)));
  // Nothing reaches the list, the journal or the store yet.
  EXPECT_EQ(page.listed().document, before.document);
  EXPECT_TRUE(page.editor.undo.empty());
  EXPECT_TRUE(std::get<pending_changes::Ok>(page.editor.pending).ops.empty());

  // A second press further down extends the same copy.
  const float copy_height = copy->layout.height;
  ASSERT_TRUE(extend_outline_to_point(page.editor, editor_context(), before.identity, 10.0f, copy_height + 20.0f));
  ASSERT_NE(working_copy(page.editor), nullptr);
  EXPECT_GT(working_copy(page.editor)->document.paragraphs.size(), texts.size());
}

TEST(ExtendOutlineToPoint, LeavesOtherPressesToTheHitTest) {
  ExtensionPage page;
  const EditableOutline& listed = page.listed();
  const float height = listed.layout.height;
  const float width = listed.layout.width;
  struct Case {
    const char* name;
    ExGuid outline;
    draw::Point at;
  };
  const Case cases[] = {
      {"28 points below the last line", listed.identity, {10, height + 28}},
      {"on the outline's text", listed.identity, {10, height - 1}},
      {"right of the outline", listed.identity, {width + 1, height + 10}},
      {"left of the outline", listed.identity, {-1, height + 10}},
      {"below the title", page.editor.outlines[0].identity, {10, page.editor.outlines[0].layout.height + 10}},
      {"an outline the page lacks", page.ids.next(), {10, height + 10}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(extend_outline_to_point(page.editor, editor_context(), c.outline, c.at.x, c.at.y)) << c.name;
    EXPECT_TRUE(std::holds_alternative<active_outline_kind::Listed>(page.editor.active)) << c.name;
    EXPECT_EQ(page.listed().document.paragraphs.size(), 2u) << c.name;
  }
  const OutlineSelection selection = active_outline(page.editor).selection;
  EXPECT_EQ(extend_outline_to_point(page.editor, editor_context(), listed.identity, kNaN, height + 10),
            std::unexpected(edit(EditError::InvalidRange)));
  EXPECT_EQ(active_outline(page.editor).selection, selection);
}

TEST(ExtendOutlineToPoint, AFailureRestoresTheEditorAsBeforeThePress) {
  Ids ids;
  // The last paragraph's style has a font size no line can be laid out at: its own text carries a size,
  // the new empty lines would take the style's.
  const ExGuid style = ids.next();
  onestore::Format broken;
  broken.font_size = 0.0f;
  std::vector<PageParagraph> paragraphs = text_paragraphs(ids, {"first", "styled"});
  paragraphs.back().style = style;
  onestore::Page page = page_of({body_outline(ids, std::move(paragraphs))});
  page.definitions[style] = onestore::Definition{onestore::kind::Style{"broken", std::nullopt}, broken};
  PageEditor editor = opened(std::move(page));
  ASSERT_EQ(editor.outlines.size(), 1u);
  ASSERT_TRUE(set_selection(editor, caret_place(0, 2)));
  editor.goal_x = 5.0f;
  const EditableOutline& outline = editor.outlines[0];
  EXPECT_EQ(extend_outline_to_point(editor, editor_context(), outline.identity, 10.0f, outline.layout.height + 10.0f),
            std::unexpected(EditorError{editor_error::Layout{LayoutError::InvalidFontSize}}));
  EXPECT_TRUE(std::holds_alternative<active_outline_kind::Listed>(editor.active));
  EXPECT_EQ(editor.goal_x, 5.0f);
  EXPECT_EQ(ends_of(active_outline(editor).selection), ends_of(caret_place(0, 2)));
  EXPECT_EQ(leaf_texts(active_outline(editor).document), (std::vector<std::string>{"first", "styled"}));
}

TEST(ExtendOutlineToPoint, BetweenTwoOutlinesOnlyTheBandBelowTheUpperOneExtendsIt) {
  struct Case {
    float below;  // points below the upper outline's last line
    bool extends;
  };
  const Case cases[] = {{0.5f, true}, {5.0f, true}, {20.0f, true}, {27.0f, true}, {27.5f, false}, {60.0f, false}};
  for (const Case& c : cases) {
    ExtensionPage page;
    const EditableOutline& upper = page.listed();
    const EditableOutline& lower = page.editor.outlines[page.first + 1];
    const float page_y = *upper.y + upper.layout.height + c.below;
    ASSERT_LT(page_y, *lower.y) << "the press lies between the outlines";
    ASSERT_TRUE(extend_outline_to_point(page.editor, editor_context(), upper.identity, 10.0f, page_y - *upper.y))
        << c.below;
    EXPECT_EQ(working_copy(page.editor) != nullptr, c.extends) << c.below;
    if (c.extends) {
      // The caret is in the outline's last paragraph, which reaches the press.
      const EditableOutline& copy = *working_copy(page.editor);
      EXPECT_EQ(copy.selection.focus_element, copy.document.leaf_starts.back() - 1) << c.below;
      EXPECT_GE(copy.layout.height, page_y - *upper.y) << c.below;
    } else {
      // The press goes to the outline below, whose first line is the nearest.
      ASSERT_TRUE(focus_outline(page.editor, lower.identity));
      auto hit = hit_test_point(page.editor, ClickMode::Caret, 0.0f, page_y - *lower.y);
      ASSERT_TRUE(hit) << c.below;
      EXPECT_EQ(ends_of(*hit), ends_of(caret_place(0, 0))) << c.below;
    }
  }
}

TEST(ExtendOutlineToPoint, TheNextEditCommitsUpToTheCaretAndFocusElsewhereDiscards) {
  {
    ExtensionPage page;
    const ExGuid id = page.listed().identity;
    ASSERT_TRUE(extend_outline_to_point(page.editor, editor_context(), id, 10.0f, page.listed().layout.height + 24.0f));
    const std::size_t appended = working_copy(page.editor)->document.paragraphs.size() - 2;
    ASSERT_GE(appended, 1u);
    ASSERT_TRUE(replace_selection_text(page.editor, editor_context(), "x"));
    EXPECT_TRUE(std::holds_alternative<active_outline_kind::Listed>(page.editor.active));
    std::vector<std::string> expected{"first", "second"};
    expected.resize(2 + appended - 1);
    expected.push_back("x");
    EXPECT_EQ(leaf_texts(page.listed().document), expected);
    EXPECT_EQ(page.editor.undo.size(), 1u);
    EXPECT_FALSE(std::get<pending_changes::Ok>(page.editor.pending).ops.empty());
  }
  {
    ExtensionPage page;
    const EditableOutline before = page.listed();
    ASSERT_TRUE(extend_outline_to_point(page.editor, editor_context(), before.identity, 10.0f, before.layout.height + 24.0f));
    ASSERT_TRUE(focus_outline(page.editor, page.editor.outlines[page.first + 1].identity));
    EXPECT_EQ(page.listed().document, before.document);
    EXPECT_TRUE(page.editor.undo.empty());
    EXPECT_TRUE(std::get<pending_changes::Ok>(page.editor.pending).ops.empty());
  }
}

// --- The body below the title ---

// An editor of a title whose layout is `height` tall at y, and the body outlines given.
PageEditor titled_editor(float height, std::optional<float> y, std::vector<EditableOutline> body = {}) {
  auto document = document_from_texts({unformatted("Title")});
  if (!document) {
    ADD_FAILURE() << "no title document";
    return {};
  }
  auto title = make_new_outline(editor_context(), std::move(*document), 36.0f, 0.0f, 468.0f);
  if (!title) {
    ADD_FAILURE() << "no title outline";
    return {};
  }
  title->title = true;
  title->y = y;
  title->layout.height = height;
  PageEditor editor;
  editor.outlines.push_back(std::move(*title));
  for (EditableOutline& outline : body) editor.outlines.push_back(std::move(outline));
  editor.active = active_outline_kind::Listed{0};
  return editor;
}

EditableOutline body_at(float x, float y, const std::vector<std::string>& texts) {
  std::vector<FormattedText> paragraphs;
  for (const std::string& text : texts) paragraphs.push_back(unformatted(text));
  auto document = document_from_texts(std::move(paragraphs));
  if (!document) {
    ADD_FAILURE() << "no body document";
    return {};
  }
  auto outline = make_new_outline(editor_context(), std::move(*document), x, y, 300.0f);
  if (!outline) {
    ADD_FAILURE() << "no body outline";
    return {};
  }
  return std::move(*outline);
}

TEST(BodyStartBelowTitle, OneGridLinePastTheTitlesBottom) {
  struct Case {
    const char* name;
    float height;
    std::optional<float> y;
    std::optional<float> max_height;
    float expected;
  };
  const Case cases[] = {
      {"a bottom at 100", 100.0f, std::nullopt, std::nullopt, 122.4f},
      {"a bottom exactly on a grid line", 14.4f, 0.0f, std::nullopt, 32.4f},
      {"a taller stored height", 10.0f, 0.0f, 100.0f, 122.4f},
      {"a stored height that is not a number", 100.0f, 0.0f, kNaN, 122.4f},
      {"moved down", 30.0f, 70.0f, std::nullopt, 122.4f},
  };
  for (const Case& c : cases) {
    PageEditor editor = titled_editor(c.height, c.y);
    editor.outlines[0].max_height = c.max_height;
    const auto point = body_start_below_title(editor);
    ASSERT_TRUE(point) << c.name;
    EXPECT_FLOAT_EQ(point->x, 36.0f) << c.name;
    EXPECT_FLOAT_EQ(point->y, c.expected) << c.name;
  }
  PageEditor untitled;
  untitled.outlines.push_back(body_at(0, 0, {"body"}));
  EXPECT_EQ(body_start_below_title(untitled), std::nullopt);
  // A new title outline that is not on the list yet.
  PageEditor fresh = titled_editor(100.0f, std::nullopt);
  fresh.active = active_outline_kind::New{0, std::make_unique<EditableOutline>(std::move(fresh.outlines[0]))};
  fresh.outlines.clear();
  ASSERT_TRUE(body_start_below_title(fresh));
  EXPECT_FLOAT_EQ(body_start_below_title(fresh)->y, 122.4f);
}

TEST(FocusAndSelect, PutsTheCaretIntoTheBodyOutlineThereOrStartsOne) {
  {
    PageEditor editor = titled_editor(100.0f, std::nullopt);
    ASSERT_TRUE(focus_and_select(editor, editor_context()));
    const auto* fresh = std::get_if<active_outline_kind::New>(&editor.active);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->index, 1u);
    EXPECT_EQ(fresh->outline->x, 36.0f);
    EXPECT_FLOAT_EQ(fresh->outline->y.value_or(kNaN), 122.4f);
    EXPECT_EQ(fresh->outline->max_width, 468.0f);
    EXPECT_EQ(leaf_texts(fresh->outline->document), std::vector<std::string>{""});
  }
  {
    // A body outline whose box holds (36, 122.4): the caret goes to its start.
    PageEditor editor = titled_editor(100.0f, std::nullopt, {body_at(36.0f, 115.0f, {"body text"})});
    ASSERT_TRUE(focus_and_select(editor, editor_context()));
    ASSERT_TRUE(std::holds_alternative<active_outline_kind::Listed>(editor.active));
    EXPECT_EQ(std::get<active_outline_kind::Listed>(editor.active).index, 1u);
    EXPECT_EQ(ends_of(active_outline(editor).selection), ends_of(caret_place(0, 0)));
  }
  {
    // The caret already in the body: nothing changes.
    PageEditor editor = titled_editor(100.0f, std::nullopt, {body_at(30.0f, 300.0f, {"body"})});
    editor.active = active_outline_kind::Listed{1};
    ASSERT_TRUE(focus_and_select(editor, editor_context()));
    EXPECT_EQ(std::get<active_outline_kind::Listed>(editor.active).index, 1u);
  }
}

// --- Select all ---

// A body outline of "one", a 2 × 2 table of a, b / c, d, a parent with a child, and "last" (elements
// 0 to 7), and a second body outline.
onestore::Page select_all_page(Ids& ids) {
  std::vector<PageParagraph> paragraphs;
  paragraphs.push_back(text_paragraph(ids, "one"));
  paragraphs.push_back(table_paragraph(ids, {{one(text_paragraph(ids, "a")), one(text_paragraph(ids, "b"))},
                                             {one(text_paragraph(ids, "c")), one(text_paragraph(ids, "d"))}}));
  paragraphs.push_back(text_paragraph(ids, "parent"));
  paragraphs.push_back(text_paragraph(ids, "child", 2, paragraphs.back().id));
  paragraphs.push_back(text_paragraph(ids, "last"));
  return page_of({title_object(ids, "Title"), body_outline(ids, std::move(paragraphs)),
                  text_outline(ids, {"second outline"}, 36.0f, 300.0f)});
}

TEST(SelectMore, EscalatesUnitByUnitThenToTheOutlineAndThePage) {
  struct Case {
    const char* name;
    std::size_t outline;
    OutlineSelection start;
    std::vector<OutlineSelection> steps;  // of the first outline, before the whole-outline step
  };
  const Case cases[] = {
      {"a caret in a cell", 1, caret_place(3, 0), {span_of(3, 0, 3, 1), span_of(3, 0, 4, 1), span_of(1, 0, 4, 1)}},
      {"a caret in a parent", 1, caret_place(5, 2), {span_of(5, 0, 6, 0), span_of(5, 0, 6, 5)}},
      {"a caret in a child", 1, caret_place(6, 2), {span_of(6, 0, 7, 0)}},
      {"the last paragraph", 1, caret_place(7, 1), {span_of(7, 0, 7, 4)}},
  };
  for (const Case& c : cases) {
    Ids ids;
    PageEditor editor = opened(select_all_page(ids));
    focus_listed(editor, c.outline);
    ASSERT_TRUE(set_selection(editor, c.start)) << c.name;
    for (const OutlineSelection& step : c.steps) {
      ASSERT_TRUE(select_more(editor)) << c.name;
      EXPECT_EQ(ends_of(active_outline(editor).selection), ends_of(step)) << c.name;
      EXPECT_EQ(whole_selection_mode(editor), std::nullopt) << c.name;
    }
    ASSERT_TRUE(select_more(editor)) << c.name;
    EXPECT_EQ(active_outline(editor).identity, editor.outlines[c.outline].identity) << c.name;
    EXPECT_EQ(ends_of(active_outline(editor).selection), ends_of(span_of(0, 0, 7, 4))) << c.name;
    EXPECT_EQ(whole_selection_mode(editor), WholeSelectionMode::Outline) << c.name;
    ASSERT_TRUE(select_more(editor)) << c.name;
    EXPECT_EQ(whole_selection_mode(editor), WholeSelectionMode::Page) << c.name;
    EXPECT_EQ(active_outline(editor).identity, editor.outlines.back().identity) << c.name;
    const OutlineSelection page_wide = active_outline(editor).selection;
    ASSERT_TRUE(select_more(editor)) << c.name;
    EXPECT_EQ(active_outline(editor).selection, page_wide) << c.name;
    EXPECT_EQ(whole_selection_mode(editor), WholeSelectionMode::Page) << c.name;
  }
}

TEST(SelectMore, InTheTitleSelectsItsTextThenThePageBody) {
  Ids ids;
  PageEditor editor = opened(select_all_page(ids));
  ASSERT_TRUE(editor.outlines[0].title);
  focus_listed(editor, 0);
  ASSERT_TRUE(set_selection(editor, caret_place(0, 2)));
  ASSERT_TRUE(select_more(editor));
  EXPECT_EQ(ends_of(active_outline(editor).selection), ends_of(span_of(0, 0, 0, 5)));
  ASSERT_TRUE(select_more(editor));
  EXPECT_EQ(whole_selection_mode(editor), WholeSelectionMode::Page);
  EXPECT_EQ(active_outline(editor).identity, editor.outlines.back().identity);
}

// --- The selection replaced ---

onestore::Page bold_word_page(Ids& ids) {
  Format math;
  math.math = true;
  return page_of({body_outline(
      ids, {text_paragraph(ids, pieces({{"alpha ", Format{}}, {"beta", bold()}, {" gamma", Format{}}})),
            text_paragraph(ids, pieces({{"a+", Format{}}, {"x2", math}, {" end", Format{}}}))})});
}

TEST(ReplaceSelectionText, KeepsTheFormatOfTheReplacedWord) {
  Ids ids;
  PageEditor editor = opened(bold_word_page(ids));
  ASSERT_TRUE(set_selection(editor, span_of(0, 6, 0, 10)));
  ASSERT_TRUE(replace_selection_text(editor, editor_context(), "delta"));
  const EditableOutline& outline = active_outline(editor);
  EXPECT_EQ(text_at(outline.document, 0), "alpha delta gamma");
  const FormattedText& text = *paragraph_text(outline.document, 0);
  for (std::uint32_t offset : {7u, 11u}) {
    auto run = onestore::run_at(text, offset);
    ASSERT_TRUE(run);
    EXPECT_TRUE((*run)->format.bold.value_or(false)) << offset;
  }
  EXPECT_EQ(outline.selection, (OutlineSelection{0, 11, 0, 11, 1, 1}));
  EXPECT_EQ(editor.undo.size(), 1u);
}

TEST(ReplaceSelectionParagraphs, PutsTheCaretAtTheEndOfTheLast) {
  struct Case {
    const char* name;
    OutlineSelection selection;
    std::vector<std::string> paragraphs;
    std::vector<std::string> texts;
    OutlineSelection caret;
  };
  const Case cases[] = {
      {"one paragraph", span_of(0, 10, 0, 6), {"be"}, {"alpha be gamma", "a+x2 end"}, {0, 8, 0, 8, 1, 1}},
      {"two paragraphs", span_of(0, 6, 0, 10), {"X", "Yz"}, {"alpha X", "Yz gamma", "a+x2 end"}, {1, 2, 1, 2, 1, 1}},
      {"over an equation the caret touches", caret_place(1, 3), {"y"}, {"alpha beta gamma", "a+y end"}, {1, 3, 1, 3, 1, 1}},
  };
  for (const Case& c : cases) {
    Ids ids;
    PageEditor editor = opened(bold_word_page(ids));
    ASSERT_TRUE(set_selection(editor, c.selection)) << c.name;
    std::vector<FormattedText> paragraphs;
    for (const std::string& text : c.paragraphs) paragraphs.push_back(unformatted(text));
    ASSERT_TRUE(replace_selection_paragraphs(editor, editor_context(), std::move(paragraphs))) << c.name;
    EXPECT_EQ(leaf_texts(active_outline(editor).document), c.texts) << c.name;
    EXPECT_EQ(active_outline(editor).selection, c.caret) << c.name;
  }
  Ids ids;
  PageEditor editor = opened(bold_word_page(ids));
  const OutlineDocument before = active_outline(editor).document;
  EXPECT_EQ(replace_selection_paragraphs(editor, editor_context(), {}), std::unexpected(edit(EditError::InvalidRange)));
  EXPECT_EQ(active_outline(editor).document, before);
  EXPECT_TRUE(editor.undo.empty());
}

TEST(WidenSelectionOverEquations, StoresTheWidenedRangeForwardOrLeavesTheSelection) {
  struct Case {
    const char* name;
    OutlineSelection selection;
    OutlineSelection widened;
  };
  const Case cases[] = {
      {"a backward selection touching the equation", {1, 5, 1, 3, 1, 0}, {1, 2, 1, 5, 0, 1}},
      {"a backward selection beside it stays backward", {1, 8, 1, 6, 1, 0}, {1, 8, 1, 6, 1, 0}},
      {"a caret inside", caret_place(1, 3), {1, 2, 1, 4, 0, 1}},
  };
  for (const Case& c : cases) {
    Ids ids;
    PageEditor editor = opened(bold_word_page(ids));
    ASSERT_TRUE(set_selection(editor, c.selection)) << c.name;
    ASSERT_TRUE(widen_selection_over_equations(editor)) << c.name;
    EXPECT_EQ(active_outline(editor).selection, c.widened) << c.name;
    EXPECT_TRUE(editor.undo.empty()) << c.name;
  }
}

}  // namespace pointer_test
}  // namespace
