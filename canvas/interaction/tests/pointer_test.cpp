// Pointer sessions driven through the canvas's entry points only (pointer moved, pressed, released):
// the caret placed and words and paragraphs selected by repeated presses, selections dragged across
// paragraphs, an outline moved by its grab bar and widened by its width handle, a picture moved and
// resized by its handles, note-tag check boxes toggled, the requests of date lines and files, new
// outlines on empty page, the space tool's axis and the pen's strokes. Where the page changes, the
// recorded page operations are applied to the stored page, which then shows what the editor shows.
#include "canvas/interaction/pointer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

#include "canvas/editor/caret.hpp"
#include "canvas/interaction/hit_test.hpp"
#include "canvas/interaction/keys.hpp"
#include "canvas/editor/edits.hpp"
#include "canvas/editor/geometry.hpp"
#include "canvas/editor/ink/ink.hpp"
#include "canvas/editor/tests/editor_store_fixture.hpp"
#include "canvas/interaction/tests/pointer_fixture.hpp"

namespace {
namespace pointer_test {

using namespace canvas;
using namespace canvas::testing;
using std::chrono::milliseconds;

OutlineSelection selection_of(const PageCanvas& canvas) { return active_outline(canvas.editor).selection; }

TEST(PointerPress, ClicksPlaceTheCaretThenSelectTheWordThenTheParagraph) {
  PointerPage s = pointer_page();
  auto canvas = canvas_of(s.page, {1000, 1000});
  ASSERT_TRUE(canvas);
  Pointer pointer{*canvas};
  const draw::Point in_beta = at_offset(*canvas, s.body, 0, 7);  // "Alpha b|eta gamma"
  struct Step {
    milliseconds after;
    std::uint32_t anchor_offset;
    std::uint64_t focus_element;
    std::uint32_t focus_offset;
  };
  const Step steps[] = {
      {milliseconds(1000), 7, 0, 7},  // a caret
      {milliseconds(300), 6, 0, 10},  // the word
      {milliseconds(300), 0, 1, 0},   // the paragraph with its break
      {milliseconds(300), 7, 0, 7},   // a caret again
      {milliseconds(300), 6, 0, 10},
      {milliseconds(401), 7, 0, 7},   // too late for a double click
  };
  for (const Step& step : steps) {
    const CanvasOutcome pressed = pointer.press(in_beta, step.after);
    expect_succeeded(pressed);
    EXPECT_EQ(pressed.flags(), kEdited);
    const OutlineSelection selection = selection_of(*canvas);
    EXPECT_EQ(active_outline(canvas->editor).identity, s.body);
    EXPECT_EQ(selection.anchor_element, 0u);
    EXPECT_EQ(selection.anchor_offset, step.anchor_offset);
    EXPECT_EQ(selection.focus_element, step.focus_element);
    EXPECT_EQ(selection.focus_offset, step.focus_offset);
    EXPECT_TRUE(std::holds_alternative<pointer_mode::Selecting>(canvas->pointer_mode));
    expect_succeeded(pointer.release());
    EXPECT_TRUE(std::holds_alternative<pointer_mode::Idle>(canvas->pointer_mode));
  }
  // A press 5 pixels away starts a new series.
  (void)pointer.press(in_beta, milliseconds(1000));
  (void)pointer.release();
  (void)pointer_moved(*canvas, {window_of(*canvas, in_beta).x + 5, window_of(*canvas, in_beta).y});
  expect_succeeded(pointer_pressed(*canvas, pointer.now += milliseconds(100)));
  EXPECT_TRUE(selection_of(*canvas).collapsed());
}

// A click in text the view shows leaves the view where it is, also where the outline's text reaches
// into the view's right margin though the outline would fit the view: the title stays whole at the left.
TEST(PointerPress, AClickNearTheRightOfAnOutlineDoesNotScrollTheView) {
  const auto page = [](Ids& ids, ExGuid& id) {
    onestore::Outline notes =
        text_outline(ids, {"Quarterly planning notes for the team, with a line that runs long"}, 36.0f, 86.4f, 600.0f);
    id = notes.id;
    return page_of({std::move(notes), title_object(ids, "Quarterly planning notes")});
  };
  // Where the outline's left and right edges fall in a wide view.
  float left = 0;
  float right = 0;
  {
    Ids ids;
    ExGuid id;
    auto wide = canvas_of(page(ids, id), {1000, 300});
    ASSERT_TRUE(wide);
    const PageRect b = outline_bounds(outline_named(*wide, id));
    left = static_cast<float>(b.x0) * wide->zoom + wide->scroll.x;
    right = static_cast<float>(b.x1) * wide->zoom + wide->scroll.x;
  }
  struct Case {
    const char* name;
    float width;  // the view's, pixels
  };
  // The reveal margin is 16 pixels at scale 1.
  for (const Case& c : {Case{"into the right margin", std::ceil(right - left + 33)}, Case{"inside the view", right + 40},
                        Case{"wider than the view", std::ceil((right - left) / 2)}}) {
    SCOPED_TRACE(c.name);
    Ids ids;
    ExGuid id;
    auto canvas = canvas_of(page(ids, id), {static_cast<std::uint32_t>(c.width), 300});
    ASSERT_TRUE(canvas);
    const draw::Point rest = canvas->scroll;
    Pointer pointer{*canvas};
    // Near the text's right end, or 40 pixels short of the view's right edge, on the first line.
    const EditableOutline& outline = outline_named(*canvas, id);
    const float x = std::min(static_cast<float>(outline_bounds(outline).x1) - 6,
                             page_point(*canvas, {c.width - 40, 0}).x);
    expect_succeeded(pointer.click({x, outline.y.value_or(0) + outline.layout.paragraphs.at(0).y + 3}));
    EXPECT_TRUE(active_outline(canvas->editor).identity == id) << "the click went into the outline";
    EXPECT_EQ(canvas->scroll, rest) << "the view scrolled after a click in view";
    // The input method turned off as the window's focus moves, and a letter typed, bring the caret into
    // view, which it is already.
    expect_succeeded(ime_disabled(*canvas));
    EXPECT_EQ(canvas->scroll, rest) << "the view scrolled as the input method went off";
    expect_succeeded(key_pressed(*canvas, draw::UiKey{"s"}, "s"));
    EXPECT_EQ(canvas->scroll, rest) << "the view scrolled as a letter was typed";
  }
}

TEST(PointerDrag, SelectsAcrossParagraphsByCharacterAndByWord) {
  PointerPage s = pointer_page();
  auto canvas = canvas_of(s.page, {1000, 1000});
  ASSERT_TRUE(canvas);
  Pointer pointer{*canvas};
  expect_succeeded(pointer.press(at_offset(*canvas, s.body, 0, 6)));
  EXPECT_EQ(pointer.move(at_offset(*canvas, s.body, 1, 3)).flags(), kEdited);
  expect_succeeded(pointer.move(at_offset(*canvas, s.body, 2, 5)));
  expect_succeeded(pointer.release());
  EXPECT_EQ(selection_of(*canvas), (OutlineSelection{0, 6, 2, 5, 0, 0}));
  // Backwards by word: the word under the press stays selected, the word reached is taken whole.
  const draw::Point in_item = at_offset(*canvas, s.body, 1, 8);  // "Check th|is item"
  expect_succeeded(pointer.press(in_item, milliseconds(1000)));
  expect_succeeded(pointer.release());
  expect_succeeded(pointer.press(in_item, milliseconds(200)));
  EXPECT_EQ(selection_of(*canvas).anchor_offset, 6u);
  EXPECT_EQ(selection_of(*canvas).focus_offset, 10u);
  expect_succeeded(pointer.move(at_offset(*canvas, s.body, 0, 8)));  // "Alpha be|ta gamma"
  expect_succeeded(pointer.release());
  const OutlineSelection dragged = selection_of(*canvas);
  EXPECT_EQ(dragged.anchor_element, 1u);
  EXPECT_EQ(dragged.anchor_offset, 10u);
  EXPECT_EQ(dragged.focus_element, 0u);
  EXPECT_EQ(dragged.focus_offset, 6u);
}

TEST(PointerPress, JustBelowAnOutlineTheCaretGoesIntoNewEmptyLines) {
  PointerPage s = pointer_page();
  auto canvas = canvas_of(s.page, {1000, 1000});
  ASSERT_TRUE(canvas);
  Pointer pointer{*canvas};
  const EditableOutline& before = outline_named(*canvas, s.body);
  const std::size_t paragraphs = before.document.paragraphs.size();
  const std::uint64_t last_element = before.document.leaf_starts.back();
  const float bottom = before.y.value_or(0) + before.layout.height;
  expect_succeeded(pointer.click({before.x.value_or(0) + 10, bottom + 20}));
  const EditableOutline& extended = active_outline(canvas->editor);
  EXPECT_EQ(extended.identity, s.body);
  EXPECT_GT(extended.document.paragraphs.size(), paragraphs);
  const OutlineSelection caret = extended.selection;
  EXPECT_TRUE(caret.collapsed());
  EXPECT_GT(caret.focus_element, last_element);  // in one of the new lines
  // Nothing reaches the stored page until the new lines get text.
  EXPECT_TRUE(taken_ops(canvas->editor).empty());
}

// A page from elsewhere whose paragraphs name a style the page does not define: the new lines keep the
// paragraph's format instead of failing.
TEST(PointerPress, NewLinesFollowAParagraphWhoseStyleIsNotOnThePage) {
  Ids ids;
  const ExGuid missing = ids.next();
  auto styled = [&](const char* text) {
    PageParagraph paragraph = text_paragraph(ids, text);
    paragraph.style = missing;
    return paragraph;
  };
  std::vector<PageParagraph> paragraphs;
  paragraphs.push_back(styled("Before"));
  paragraphs.push_back(table_paragraph(ids, {{one(styled("a"))}, {one(styled(""))}}));
  paragraphs.push_back(styled("After"));
  const onestore::Outline body = body_outline(ids, std::move(paragraphs), 36.0f, 120.0f, 400.0f);
  const onestore::Page page = page_of({body});
  {
    // A press below the outline.
    auto canvas = canvas_of(page, {1000, 1000});
    ASSERT_TRUE(canvas);
    Pointer pointer{*canvas};
    const EditableOutline& before = outline_named(*canvas, body.id);
    const std::size_t count = before.document.paragraphs.size();
    expect_succeeded(pointer.click({before.x.value_or(0) + 10, before.y.value_or(0) + before.layout.height + 20}));
    const EditableOutline& extended = active_outline(canvas->editor);
    EXPECT_GT(extended.document.paragraphs.size(), count);
    EXPECT_EQ(extended.document.paragraphs.back().format, before.document.paragraphs.back().format);
    EXPECT_GT(extended.selection.focus_element, 3u);
  }
  {
    // Enter at the start of the table's empty last row leaves the table.
    auto canvas = canvas_of(page, {1000, 1000});
    ASSERT_TRUE(canvas);
    Pointer pointer{*canvas};
    expect_succeeded(pointer.click(at_offset(*canvas, body.id, 2, 0)));
    ASSERT_EQ(selection_of(*canvas), (OutlineSelection{2, 0, 2, 0, 0, 0}));
    expect_succeeded(key_pressed(*canvas, draw::NamedKey::Enter, std::nullopt));
    const OutlineDocument& document = active_outline(canvas->editor).document;
    ASSERT_EQ(document.paragraphs.size(), 5u);
    EXPECT_EQ(std::get<onestore::Table>(document.paragraphs[1].content).rows.size(), 1u);
    EXPECT_EQ(leaf_text(document.paragraphs[2]).text, "");
    EXPECT_EQ(leaf_text(document.paragraphs[3]).text, "");
    EXPECT_EQ(selection_of(*canvas), (OutlineSelection{3, 0, 3, 0, 0, 0}));
  }
}

TEST(PointerPress, APressOnAnAddressFollowsItAndADoublePressSelects) {
  Ids ids;
  onestore::Outline outline = text_outline(ids, {"See www.example.org here"}, 36.0f, 100.0f, 400.0f);
  const ExGuid id = outline.id;
  auto canvas = canvas_of(page_of({std::move(outline)}), {1000, 1000});
  ASSERT_TRUE(canvas);
  Pointer pointer{*canvas};
  const draw::Point on_address = at_offset(*canvas, id, 0, 8);
  (void)pointer_moved(*canvas, window_of(*canvas, on_address));
  EXPECT_EQ(pointer_cursor(*canvas), PointerCursor::Pointer);
  const CanvasOutcome pressed = pointer.press(on_address);
  const auto* request = std::get_if<canvas_result::Request>(&pressed.result());
  ASSERT_TRUE(request);
  EXPECT_EQ(std::get<canvas_request::FollowLink>(request->request).address, "www.example.org");
  EXPECT_EQ(pressed.flags(), kNoFlags);
  expect_succeeded(pointer.release());
  // The second press of a double click selects the word instead.
  const CanvasOutcome twice = pointer.press(on_address, milliseconds(100));
  EXPECT_TRUE(std::holds_alternative<canvas_result::Unchanged>(twice.result()));
  EXPECT_FALSE(selection_of(*canvas).collapsed());
  // Beside the address the cursor is the text cursor.
  (void)pointer.release();
  (void)pointer_moved(*canvas, window_of(*canvas, at_offset(*canvas, id, 0, 1)));
  EXPECT_EQ(pointer_cursor(*canvas), PointerCursor::Text);
}

TEST(PointerDrag, ShiftPressExtendsTheSelection) {
  PointerPage s = pointer_page();
  auto canvas = canvas_of(s.page, {1000, 1000});
  ASSERT_TRUE(canvas);
  Pointer pointer{*canvas};
  (void)pointer.click(at_offset(*canvas, s.body, 0, 2));
  ASSERT_TRUE(set_modifiers(*canvas, {.shift = true}).flags() == kNoFlags);
  (void)pointer.click(at_offset(*canvas, s.body, 2, 4));
  EXPECT_EQ(selection_of(*canvas), (OutlineSelection{0, 2, 2, 4, 0, 0}));
}

// The grab bar's middle at the outline's top.
draw::Point grab_bar_of(const PageCanvas& canvas, const ExGuid& outline) {
  const PageRect b = outline_bounds(outline_named(canvas, outline));
  return {(b.x0 + b.x1) / 2, b.y0 - 0.75f * 5 - 3};
}

TEST(PointerDrag, AnOutlineMovedByItsGrabBarLandsOnTheGridUnlessAltIsHeld) {
  struct Case {
    bool alt;
    draw::Point expected;
  };
  // From (36, 120) by 10 points right: the grid from the margin origin (36, 14.4) in 18-point steps.
  for (const Case& c : {Case{false, {54.0f, 122.4f}}, Case{true, {46.0f, 120.0f}}}) {
    SCOPED_TRACE(c.alt ? "with Alt" : "snapped");
    PointerPage s = pointer_page();
    auto canvas = canvas_of(s.page, {1000, 1000});
    ASSERT_TRUE(canvas);
    ASSERT_EQ(canvas->editor.margin_origin, (onestore::Point{36.0f, 14.4f}));
    Pointer pointer{*canvas};
    const draw::Point bar = grab_bar_of(*canvas, s.body);
    expect_succeeded(pointer.press(bar));
    ASSERT_TRUE(std::holds_alternative<pointer_mode::MovingOutline>(canvas->pointer_mode));
    (void)set_modifiers(*canvas, {.alt = c.alt});
    expect_succeeded(pointer.move({bar.x + 5, bar.y}));
    expect_succeeded(pointer.move({bar.x + 10, bar.y}));
    const std::optional<OutlineDragPlace> preview = drag_preview(*canvas);
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->position, c.expected);
    expect_succeeded(pointer.release());
    const EditableOutline& moved = outline_named(*canvas, s.body);
    EXPECT_FLOAT_EQ(moved.x.value_or(0), c.expected.x);
    EXPECT_FLOAT_EQ(moved.y.value_or(0), c.expected.y);
    expect_stored(s.page, *canvas);
  }
}

TEST(PointerDrag, AClickOnTheGrabBarSelectsTheOutlineAndMovesNothing) {
  PointerPage s = pointer_page();
  auto canvas = canvas_of(s.page, {1000, 1000});
  ASSERT_TRUE(canvas);
  Pointer pointer{*canvas};
  const draw::Point bar = grab_bar_of(*canvas, s.body);
  expect_succeeded(pointer.press(bar));
  // 2 pixels at 100 % are 1.5 points: still a click.
  expect_succeeded(pointer.move({bar.x + 1.5f, bar.y}));
  expect_succeeded(pointer.release());
  EXPECT_EQ(whole_selection_mode(canvas->editor), WholeSelectionMode::Outline);
  EXPECT_EQ(active_outline(canvas->editor).identity, s.body);
  EXPECT_FLOAT_EQ(outline_named(*canvas, s.body).x.value_or(0), 36.0f);
  EXPECT_TRUE(taken_ops(canvas->editor).empty());
}

TEST(PointerDrag, ReleasedOutsideTheViewportTheOutlineStays) {
  PointerPage s = pointer_page();
  auto canvas = canvas_of(s.page, {1000, 1000});
  ASSERT_TRUE(canvas);
  Pointer pointer{*canvas};
  expect_succeeded(pointer.press(grab_bar_of(*canvas, s.body)));
  expect_succeeded(pointer.move_window({1200, 300}));
  expect_succeeded(pointer.release());
  EXPECT_FLOAT_EQ(outline_named(*canvas, s.body).x.value_or(0), 36.0f);
}

TEST(PointerDrag, AnOutlineWidenedByItsWidthHandle) {
  PointerPage s = pointer_page();
  auto canvas = canvas_of(s.page, {1000, 1000});
  ASSERT_TRUE(canvas);
  Pointer pointer{*canvas};
  const PageRect b = outline_bounds(outline_named(*canvas, s.body));
  const float width = b.x1 - b.x0;
  const draw::Point handle{b.x1 + 0.75f * 5 + 0.75f * 3, (b.y0 + b.y1) / 2};
  expect_succeeded(pointer.press(handle));
  ASSERT_TRUE(std::holds_alternative<pointer_mode::ResizingOutline>(canvas->pointer_mode));
  // Less than 2 pixels on screen makes no preview.
  EXPECT_EQ(pointer.move({handle.x + 1.4f, handle.y}).flags(), kNoFlags);
  EXPECT_FALSE(std::get<pointer_mode::ResizingOutline>(canvas->pointer_mode).preview);
  EXPECT_EQ(pointer.move({handle.x + 50, handle.y}).flags(), kEdited);
  const auto& resizing = std::get<pointer_mode::ResizingOutline>(canvas->pointer_mode);
  ASSERT_TRUE(resizing.preview);
  EXPECT_NEAR(resizing.preview->layout.width, width + 50, 0.01f);
  expect_succeeded(pointer.release());
  EXPECT_NEAR(outline_named(*canvas, s.body).layout.width, width + 50, 0.01f);
  EXPECT_NEAR(outline_named(*canvas, s.body).max_width.value_or(0), width + 50, 0.01f);
  expect_stored(s.page, *canvas);
}

TEST(PointerDrag, AnOutlineIsNeverNarrowerThan36Points) {
  Ids ids;
  onestore::Page page = page_of({text_outline(ids, {"Narrow"}, 100.0f, 100.0f, 200.0f)});
  auto canvas = canvas_of(page, {1000, 1000});
  ASSERT_TRUE(canvas);
  Pointer pointer{*canvas};
  const EditableOutline& outline = canvas->editor.outlines.front();
  const PageRect b = outline_bounds(outline);
  const draw::Point handle{b.x1 + 0.75f * 5, (b.y0 + b.y1) / 2};
  expect_succeeded(pointer.press(handle));
  expect_succeeded(pointer.move({b.x0 - 50, handle.y}));
  const auto& resizing = std::get<pointer_mode::ResizingOutline>(canvas->pointer_mode);
  ASSERT_TRUE(resizing.preview);
  EXPECT_GE(resizing.preview->layout.width, 36.0f - 0.01f);
}

TEST(PointerDrag, APictureMovedOnTheGridAndResizedByItsCornerKeepingItsRatio) {
  PointerPage s = pointer_page();
  auto canvas = canvas_of(s.page, {1000, 1000});
  ASSERT_TRUE(canvas);
  Pointer pointer{*canvas};
  // A click focuses the picture.
  expect_succeeded(pointer.click({610, 145}));
  EXPECT_EQ(canvas->focus, ObjectFocus{object_focus::Picture{s.picture}});
  // Its bottom-right handle dragged by (50, 0): 100 × 50 becomes 150 × 75 from the same corner.
  const float px = 0.75f;
  const draw::Point corner{660 + 5 * px, 170 + 5 * px};
  expect_succeeded(pointer.press(corner));
  ASSERT_TRUE(std::holds_alternative<pointer_mode::MovingObject>(canvas->pointer_mode));
  expect_succeeded(pointer.move({corner.x + 50, corner.y}));
  const std::optional<DragPreview> preview = object_drag_preview(*canvas);
  ASSERT_TRUE(preview);
  EXPECT_EQ(preview->rect, (draw::Rectangle{560, 120, 710, 195}));
  expect_succeeded(pointer.release());
  std::optional<PictureBox> box = object_box(canvas->editor, s.picture);
  ASSERT_TRUE(box);
  EXPECT_EQ(*box, (PictureBox{560, 120, 150, 75}));
  // The top-left handle moves the opposite corner's partner: the bottom-right stays.
  expect_succeeded(pointer.press({560 - 5 * px, 120 - 5 * px}));
  expect_succeeded(pointer.move({560 - 5 * px + 30, 120 - 5 * px + 15}));
  expect_succeeded(pointer.release());
  box = object_box(canvas->editor, s.picture);
  ASSERT_TRUE(box);
  EXPECT_FLOAT_EQ(box->x + box->width, 710);
  EXPECT_FLOAT_EQ(box->y + box->height, 195);
  EXPECT_FLOAT_EQ(box->width, 120);
  EXPECT_FLOAT_EQ(box->height, 60);
  // Moved by its body: it lands on the grid.
  expect_succeeded(pointer.press({650, 160}));
  expect_succeeded(pointer.move({657, 163}));
  expect_succeeded(pointer.release());
  box = object_box(canvas->editor, s.picture);
  ASSERT_TRUE(box);
  EXPECT_FLOAT_EQ(box->x, 36 + 18 * std::round((590 + 7 - 36) / 18.0f));
  EXPECT_FLOAT_EQ(box->y, 14.4f + 18 * std::round((135 + 3 - 14.4f) / 18.0f));
  expect_stored(s.page, *canvas);
}

TEST(PointerPress, ControlClickOnAPictureWithoutALinkSelectsIt) {
  PointerPage s = pointer_page();
  auto canvas = canvas_of(s.page, {1000, 1000});
  ASSERT_TRUE(canvas);
  Pointer pointer{*canvas};
  (void)set_modifiers(*canvas, {.control = true, .command = true});
  const CanvasOutcome pressed = pointer.press({610, 145});
  EXPECT_TRUE(std::holds_alternative<canvas_result::Unchanged>(pressed.result()));
  EXPECT_EQ(canvas->focus, ObjectFocus{object_focus::Picture{s.picture}});
}

TEST(PointerPress, ControlClickOnAPictureWithALinkFollowsIt) {
  PointerPage s = pointer_page();
  for (onestore::PageObject& object : s.page.objects) {
    if (auto* image = std::get_if<onestore::Image>(&object); image && image->id == s.picture) {
      image->link = "https://example.org/picture";
    }
  }
  auto canvas = canvas_of(s.page, {1000, 1000});
  ASSERT_TRUE(canvas);
  Pointer pointer{*canvas};
  (void)pointer_moved(*canvas, window_of(*canvas, {610, 145}));
  EXPECT_EQ(pointer_cursor(*canvas), PointerCursor::Move);
  (void)set_modifiers(*canvas, {.control = true, .command = true});
  EXPECT_EQ(pointer_cursor(*canvas), PointerCursor::Pointer);
  const CanvasOutcome pressed = pointer.press({610, 145});
  const auto* request = std::get_if<canvas_result::Request>(&pressed.result());
  ASSERT_TRUE(request);
  EXPECT_EQ(std::get<canvas_request::FollowLink>(request->request).address, "https://example.org/picture");
  EXPECT_EQ(pressed.flags(), kNoFlags);
  EXPECT_EQ(canvas->focus, ObjectFocus{object_focus::Text{}});
  expect_succeeded(pointer.release());
  // A plain click selects it.
  (void)set_modifiers(*canvas, {});
  (void)pointer.click({610, 145});
  EXPECT_EQ(canvas->focus, ObjectFocus{object_focus::Picture{s.picture}});
}

TEST(PointerDrag, WithEveryOutlineSelectedTheGrabBarMovesThemAll) {
  PointerPage s = pointer_page();
  auto canvas = canvas_of(s.page, {1000, 1000});
  ASSERT_TRUE(canvas);
  ASSERT_TRUE(select_page_body(canvas->editor));
  ASSERT_EQ(whole_selection_mode(canvas->editor), WholeSelectionMode::Page);
  const float other_x = outline_named(*canvas, s.other).x.value_or(0);
  const float other_y = outline_named(*canvas, s.other).y.value_or(0);
  Pointer pointer{*canvas};
  const draw::Point bar = grab_bar_of(*canvas, s.body);
  expect_succeeded(pointer.press(bar));
  expect_succeeded(pointer.move({bar.x + 18, bar.y + 36}));
  expect_succeeded(pointer.release());
  // (36, 120) + (18, 36) lands on the grid line at (54, 158.4): the offset (18, 38.4) moves both.
  EXPECT_FLOAT_EQ(outline_named(*canvas, s.body).x.value_or(0), 54.0f);
  EXPECT_FLOAT_EQ(outline_named(*canvas, s.body).y.value_or(0), 158.4f);
  EXPECT_FLOAT_EQ(outline_named(*canvas, s.other).x.value_or(0), other_x + 18.0f);
  EXPECT_FLOAT_EQ(outline_named(*canvas, s.other).y.value_or(0), other_y + 38.4f);
  expect_stored(s.page, *canvas);
}

const onestore::Tag& first_tag(const PageCanvas& canvas, const ExGuid& outline, std::size_t paragraph) {
  return outline_named(canvas, outline).document.paragraphs.at(paragraph).tags.at(0);
}

TEST(PointerPress, NoteTagCheckBoxesToggle) {
  PointerPage s = pointer_page();
  auto canvas = canvas_of(s.page, {1000, 1000});
  ASSERT_TRUE(canvas);
  Pointer pointer{*canvas};
  const EditableOutline& body = outline_named(*canvas, s.body);
  const ParagraphLayout& tagged = body.layout.paragraphs.at(1);
  const TagIcon& icon = tagged.tags.at(0);
  const draw::Point box{body.x.value_or(0) - tag_column_width(body.layout) + icon.x + icon.size / 2,
                        body.y.value_or(0) + tagged.y + icon.y + icon.size / 2};
  EXPECT_EQ(first_tag(*canvas, s.body, 1).status & 1, 0);
  expect_succeeded(pointer.click(box));
  EXPECT_EQ(first_tag(*canvas, s.body, 1).status & 1, 1);
  expect_stored(s.page, *canvas);
  expect_succeeded(pointer.click(box));
  EXPECT_EQ(first_tag(*canvas, s.body, 1).status & 1, 0);
  // The check box of the free picture's tag.
  const std::vector<ObjectTagIcon> icons =
      object_tag_icons(canvas->editor.definitions, canvas->editor.objects, {0, 0}, std::nullopt);
  ASSERT_EQ(icons.size(), 1u);
  const auto picture_tag = [&] {
    for (const CanvasObject& object : canvas->editor.objects) {
      if (const auto* p = std::get_if<canvas_object::Picture>(&object); p && p->image.id == s.picture) {
        return p->image.tags.at(0);
      }
    }
    return onestore::Tag{};
  };
  EXPECT_EQ(picture_tag().status & 1, 0);
  expect_succeeded(pointer.click({icons[0].icon.x + 6, icons[0].icon.y + 6}));
  EXPECT_EQ(picture_tag().status & 1, 1);
  EXPECT_EQ(canvas->focus, ObjectFocus{object_focus::Text{}});
  expect_stored(s.page, *canvas);
}

TEST(PointerPress, RequestsOfTheDateLineAndOfAFile) {
  PointerPage s = pointer_page();
  auto canvas = canvas_of(s.page, {1000, 1000});
  ASSERT_TRUE(canvas);
  Pointer pointer{*canvas};
  const std::vector<DateLine> lines = page_date_lines(canvas->editor.objects, canvas->editor);
  ASSERT_EQ(lines.size(), 2u);
  const CanvasOutcome date = pointer.press({lines[1].rect.x0 + 1, lines[1].rect.y0 + 1});
  expect_succeeded(pointer.release());
  const auto* request = std::get_if<canvas_result::Request>(&date.result());
  ASSERT_TRUE(request);
  EXPECT_EQ(std::get<canvas_request::ChangePageDateTime>(request->request).which, onestore::DateField::Time);
  EXPECT_EQ(date.flags(), kEdited);
  // A single press selects a file, a double press opens it.
  const std::optional<PictureBox> file = object_box(canvas->editor, s.file);
  ASSERT_TRUE(file);
  const draw::Point on_file{file->x + 10, file->y + 10};
  const CanvasOutcome single = pointer.press(on_file);
  expect_succeeded(pointer.release());
  EXPECT_TRUE(std::holds_alternative<canvas_result::Unchanged>(single.result()));
  EXPECT_EQ(canvas->focus, ObjectFocus{object_focus::File{s.file}});
  const CanvasOutcome twice = pointer.press(on_file, milliseconds(100));
  request = std::get_if<canvas_result::Request>(&twice.result());
  ASSERT_TRUE(request);
  EXPECT_EQ(std::get<canvas_request::OpenObject>(request->request).object.filename, "notes.txt");
}

TEST(PointerPress, AFreeFileIsDraggedOnTheGrid) {
  PointerPage s = pointer_page();
  auto canvas = canvas_of(s.page, {1000, 1000});
  ASSERT_TRUE(canvas);
  Pointer pointer{*canvas};
  const std::optional<PictureBox> before = object_box(canvas->editor, s.file);
  ASSERT_TRUE(before);
  expect_succeeded(pointer.press({before->x + 10, before->y + 10}));
  expect_succeeded(pointer.move({before->x + 30, before->y + 50}));
  expect_succeeded(pointer.release());
  const std::optional<PictureBox> after = object_box(canvas->editor, s.file);
  ASSERT_TRUE(after);
  EXPECT_FLOAT_EQ(after->x, 36 + 18 * std::round((before->x + 20 - 36) / 18.0f));
  EXPECT_FLOAT_EQ(after->y, 14.4f + 18 * std::round((before->y + 40 - 14.4f) / 18.0f));
  EXPECT_FLOAT_EQ(after->width, before->width);
}

TEST(PointerPress, EmptyPageStartsAnOutlineOnTheGrid) {
  PointerPage s = pointer_page();
  auto canvas = canvas_of(s.page, {1000, 1000});
  ASSERT_TRUE(canvas);
  Pointer pointer{*canvas};
  const CanvasOutcome pressed = pointer.press({300, 640});
  expect_succeeded(pressed);
  EXPECT_EQ(pressed.flags(), kEdited);
  const EditableOutline& fresh = active_outline(canvas->editor);
  EXPECT_NE(fresh.identity, s.body);
  EXPECT_NE(fresh.identity, s.other);
  // 7 pixels above the press, snapped.
  EXPECT_FLOAT_EQ(fresh.x.value_or(-1), 36 + 18 * std::round((300 - 36) / 18.0f));
  EXPECT_FLOAT_EQ(fresh.y.value_or(-1), 14.4f + 18 * std::round((640 - 7 * 0.75f - 14.4f) / 18.0f));
  EXPECT_TRUE(std::holds_alternative<pointer_mode::Selecting>(canvas->pointer_mode));
  expect_succeeded(pointer.release());
}

TEST(PointerPress, TheSpaceToolTakesItsAxisFromTheEdgeBand) {
  struct Case {
    float x;
    std::uint8_t axis;
  };
  for (const Case& c : {Case{47, 0}, Case{49, 1}, Case{500, 1}, Case{952, 1}, Case{953, 0}}) {
    SCOPED_TRACE(c.x);
    PointerPage s = pointer_page();
    auto canvas = canvas_of(s.page, {1000, 1000});
    ASSERT_TRUE(canvas);
    set_focus(*canvas, object_focus::Picture{s.picture});
    ASSERT_EQ(begin_insert_space(*canvas).flags(), kRedraw);
    (void)pointer_moved(*canvas, {c.x, 400});
    EXPECT_EQ(pointer_pressed(*canvas, std::chrono::steady_clock::now()).flags(), kRedraw);
    EXPECT_FALSE(canvas->space_armed);
    EXPECT_EQ(canvas->focus, ObjectFocus{object_focus::Text{}});
    const auto* space = std::get_if<pointer_mode::InsertingSpace>(&canvas->pointer_mode);
    ASSERT_TRUE(space);
    EXPECT_EQ(space->axis, c.axis);
    const draw::Point p = page_point(*canvas, {c.x, 400});
    EXPECT_FLOAT_EQ(space->start, c.axis == 0 ? p.x : p.y);
    expect_succeeded(pointer_released(*canvas));
    EXPECT_TRUE(std::holds_alternative<pointer_mode::Idle>(canvas->pointer_mode));
  }
}

TEST(PointerStroke, APenKeepsPointsAHundredthOfAMillimetreApart) {
  PointerPage s = pointer_page();
  auto canvas = canvas_of(s.page, {1000, 1000});
  ASSERT_TRUE(canvas);
  ASSERT_EQ(set_tool(*canvas, canvas_tool::Pen{PenRecord{0x0000FF, 50.0f, false}}).flags(), kRedraw);
  canvas->pressure = 0.5f;
  Pointer pointer{*canvas};
  EXPECT_EQ(pointer.press({300, 650}).flags(), kEdited);
  EXPECT_EQ(pointer.move({300.01f, 650}).flags(), kRedraw);  // closer than 72 / 2540 points
  canvas->pressure.reset();
  (void)pointer.move({310, 650});
  canvas->pressure = 0.75f;
  (void)pointer.move({320, 652});
  ASSERT_TRUE(canvas->stroke);
  const auto& pen = std::get<tool_stroke::PenStroke>(*canvas->stroke);
  ASSERT_EQ(pen.points.size(), 3u);
  EXPECT_EQ(pen.pressures, (std::vector<float>{0.5f, 0.5f, 0.75f}));  // a missing pressure repeats the last
  expect_succeeded(pointer.release());
  EXPECT_FALSE(canvas->stroke);
}

TEST(PointerStroke, InkDrawnLassoedMovedAndErased) {
  PointerPage s = pointer_page();
  auto canvas = canvas_of(s.page, {1000, 1000});
  ASSERT_TRUE(canvas);
  Pointer pointer{*canvas};
  (void)set_tool(*canvas, canvas_tool::Pen{PenRecord{0x0000FF, 100.0f, false}});
  canvas->pressure = 0.5f;
  (void)pointer.press({300, 650});
  (void)pointer.move({320, 655});
  (void)pointer.move({340, 650});
  expect_succeeded(pointer.release());
  ASSERT_EQ(drawings_of(*canvas).size(), 1u);
  const ExGuid drawn = drawings_of(*canvas)[0]->id;
  ASSERT_EQ(drawings_of(*canvas)[0]->strokes.size(), 1u);
  EXPECT_EQ(drawings_of(*canvas)[0]->strokes[0].points.size(), 3u);
  expect_stored(s.page, *canvas);
  // The lasso around it selects it.
  (void)set_tool(*canvas, canvas_tool::Lasso{});
  (void)pointer.press({290, 640});
  (void)pointer.move({350, 640});
  (void)pointer.move({350, 665});
  (void)pointer.move({290, 665});
  EXPECT_EQ(pointer.release().flags(), kRedraw);
  EXPECT_EQ(canvas->selected_drawings, std::vector<ExGuid>{drawn});
  // With the selection tool a press inside the selection drags it.
  (void)set_tool(*canvas, canvas_tool::SelectType{});
  canvas->selected_drawings = {drawn};
  (void)pointer_moved(*canvas, window_of(*canvas, {320, 652}));
  EXPECT_EQ(pointer_cursor(*canvas), PointerCursor::Move);
  (void)pointer.press({320, 652});
  ASSERT_TRUE(canvas->stroke);
  EXPECT_TRUE(std::holds_alternative<tool_stroke::MoveDrawings>(*canvas->stroke));
  (void)pointer.move({340, 682});
  expect_succeeded(pointer.release());
  const std::optional<PageRect> moved = selected_drawings_bounds(canvas->editor.objects, canvas->selected_drawings,
                                                                 canvas->editor.drawing_drag);
  ASSERT_TRUE(moved);
  EXPECT_GT(moved->y0, 670.0f);
  expect_stored(s.page, *canvas);
  // The eraser drawn across it takes it off the page.
  (void)set_tool(*canvas, canvas_tool::Eraser{});
  (void)pointer.press({330, 660});
  (void)pointer.move({330, 690});
  EXPECT_EQ(pointer.release().flags(), kRedraw);
  EXPECT_TRUE(drawings_of(*canvas).empty());
  expect_stored(s.page, *canvas);
}

TEST(PointerStroke, AShapeReleasedWhereItWasPressedDrawsNothing) {
  PointerPage s = pointer_page();
  auto canvas = canvas_of(s.page, {1000, 1000});
  ASSERT_TRUE(canvas);
  (void)set_tool(*canvas, canvas_tool::Shape{});
  Pointer pointer{*canvas};
  (void)pointer.press({300, 650});
  ASSERT_TRUE(canvas->stroke);
  // Its start is snapped.
  EXPECT_EQ(std::get<tool_stroke::Shape>(*canvas->stroke).start, snap_point(*canvas, page_point(*canvas, canvas->pointer)));
  EXPECT_EQ(pointer.release().flags(), kRedraw);
}

TEST(MakeInkStroke, RoundsToStrokeUnitsAndPressureSteps) {
  const float unit = 72.0f / 2540.0f;
  const draw::Point points[] = {{10.0f, 20.0f}, {10.0f + unit * 0.4f, 20.0f}, {1.0f, unit * 2.6f}};
  const float pressures[] = {0.5f, 1.5f, -1.0f};
  auto pen = make_ink_stroke(0x00FF00, 50.0f, false, points, pressures);
  ASSERT_TRUE(pen);
  ASSERT_EQ(pen->points.size(), 3u);
  const auto unit_of = [&](float v) { return std::round(v / unit) * unit; };
  EXPECT_NEAR(pen->points[0].first, unit_of(10.0f), 1e-5f);
  EXPECT_NEAR(pen->points[1].first, pen->points[0].first, 1e-5f);  // rounded back onto the first
  EXPECT_NEAR(pen->points[2].second, 3 * unit, 1e-5f);             
  EXPECT_EQ(pen->pressure, (std::vector<float>{std::round(0.5f * 1023) / 1023, 1.0f, 0.0f}));
  EXPECT_NEAR(pen->width, 50 * unit, 1e-5f);
  EXPECT_EQ(pen->height, pen->width);
  EXPECT_EQ(pen->color, 0x00FF00u);
  EXPECT_FALSE(pen->transparency);
  auto highlighter = make_ink_stroke(0x00FFFF, 400.0f, true, points, {});
  ASSERT_TRUE(highlighter);
  EXPECT_FLOAT_EQ(highlighter->height, 11.338583f);
  EXPECT_EQ(highlighter->transparency, 127);
  EXPECT_EQ(highlighter->pen_tip, 1);
  EXPECT_EQ(highlighter->raster_operation, 9);
  EXPECT_TRUE(highlighter->pressure.empty());
  EXPECT_NE(highlighter->id, pen->id);
}

}  // namespace pointer_test
}  // namespace
