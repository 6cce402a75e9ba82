// Scrolling, zoom, the scroll range, revealing, the stale object focus and the caret blink, on pages the
// editor tests' fixtures build.
#include "canvas/interaction/view.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "canvas/editor/geometry.hpp"
#include "canvas/editor/object_edits.hpp"
#include "canvas/interaction/tests/canvas_fixture.hpp"
#include "draw/edit/caret.hpp"

namespace {
namespace view_test {

using namespace canvas;
using namespace canvas::testing;
using std::chrono::milliseconds;

constexpr float kHundred = 96.0f / 72.0f;

// An outline of two short lines and a picture at (300, 500), 200 × 100 points.
onestore::Page outline_and_picture(Ids& ids) {
  return page_of({text_outline(ids, {"One", "Two"}, 36.0f, 86.4f, 400.0f), png_picture(ids, 300, 500, 200, 100)});
}

// The caret of the active outline on the page (points): x, top and bottom.
PageBox caret_on_page(const PageCanvas& canvas) {
  const EditableOutline& outline = active_outline(canvas.editor);
  const OutlineSelection& s = outline.selection;
  auto box = caret_rect(canvas.editor, s.focus_element, s.focus_offset, false, 0.0f);
  EXPECT_TRUE(box);
  if (!box) return {};
  return {*outline.x + box->x0, *outline.y + box->y0, *outline.x + box->x1, *outline.y + box->y1};
}

// ---- the scroll range ----------------------------------------------------------------------------------

TEST(PageExtent, GathersOutlinesWidenedLeftAndUpAndObjectBoxes) {
  Ids ids;
  auto canvas = canvas_of(outline_and_picture(ids));
  ASSERT_TRUE(canvas);
  const std::optional<draw::Rectangle> bounds = content_bounds(*canvas);
  ASSERT_TRUE(bounds);
  // 7.5 points left of the outline for its frame, 6 above it for the grab bar.
  EXPECT_FLOAT_EQ(bounds->x0, 36.0f - 7.5f);
  EXPECT_FLOAT_EQ(bounds->y0, 86.4f - 6.0f);
  EXPECT_FLOAT_EQ(bounds->x1, 500.0f);
  EXPECT_FLOAT_EQ(bounds->y1, 600.0f);

  // Objects of the picture set stand at its drawing origin, and so do the outlines it lists.
  canvas->pictures->origin = {10, 20};
  const std::optional<draw::Rectangle> moved = content_bounds(*canvas);
  ASSERT_TRUE(moved);
  EXPECT_FLOAT_EQ(moved->x0, bounds->x0 + 10);
  EXPECT_FLOAT_EQ(moved->y0, bounds->y0 + 20);
  EXPECT_FLOAT_EQ(moved->x1, 510.0f);
  EXPECT_FLOAT_EQ(moved->y1, 620.0f);
}

TEST(PageExtent, ScrollingStopsAtTheMarginsOfTheContent) {
  struct Case {
    float scale;
    bool rtl;
  };
  for (const Case& c : {Case{1, false}, Case{2, false}, Case{1, true}, Case{2, true}}) {
    SCOPED_TRACE(::testing::Message() << "scale " << c.scale << (c.rtl ? " right-to-left" : " left-to-right"));
    Ids ids;
    auto canvas = canvas_of(outline_and_picture(ids), {300, 200}, c.scale, c.rtl);
    ASSERT_TRUE(canvas);
    const draw::Rectangle b = *content_bounds(*canvas);
    const float z = canvas->zoom;
    const float s = c.scale;
    EXPECT_EQ(scroll_to(*canvas, 0, 1e6f).flags(), kViewMoved);
    EXPECT_FLOAT_EQ(-canvas->scroll.x, c.rtl ? b.x1 * z + 11 * s - 300 : (b.x1 + 36) * z - 300);
    (void)scroll_to(*canvas, 0, -1e6f);
    // A left-to-right page reaches to its own left edge at least.
    EXPECT_FLOAT_EQ(-canvas->scroll.x, c.rtl ? b.x0 * z - 11 * s : std::min(b.x0 * z - 11 * s, 0.0f));
    (void)scroll_to(*canvas, 1, 1e6f);
    EXPECT_FLOAT_EQ(-canvas->scroll.y, (b.y1 + 36) * z - 200);
    (void)scroll_to(*canvas, 1, -1e6f);
    EXPECT_FLOAT_EQ(-canvas->scroll.y, b.y0 * z - 11 * s);
    (void)scroll_to(*canvas, 1, 250.0f);
    EXPECT_EQ(canvas->scroll.y, -250.0f);
  }
}

// A page opens with its left edge at the window's left edge, the margin between it and the content in
// view; content left of the page's edge is shown from 11 pixels beyond its own edge.
TEST(PageExtent, APageRestsAtItsLeftEdgeOrAtContentBeyondIt) {
  struct Case {
    const char* name;
    float x;      // the outline's left edge, points
    float scale;
    float rest;   // -scroll.x as the page opens, pixels
  };
  for (const Case& c : {Case{"in the margin", 36, 1, 0}, Case{"far in", 300, 1, 0}, Case{"at scale 2", 36, 2, 0},
                        Case{"just inside the edge", 10, 1, (10 - 7.5f) * kHundred - 11},
                        Case{"beyond the edge", -50, 1, (-50 - 7.5f) * kHundred - 11},
                        Case{"beyond the edge at scale 2", -50, 2, (-50 - 7.5f) * 2 * kHundred - 22}}) {
    SCOPED_TRACE(c.name);
    Ids ids;
    auto canvas = canvas_of(page_of({text_outline(ids, {"One", "Two"}, c.x, 86.4f, 200.0f)}), {300, 200}, c.scale);
    ASSERT_TRUE(canvas);
    EXPECT_FLOAT_EQ(-canvas->scroll.x, c.rest);
    EXPECT_FLOAT_EQ(page_extent(*canvas).min_x, c.rest);
  }
}

TEST(PageExtent, AViewportLargerThanThePageLeavesOneOffset) {
  Ids ids;
  auto canvas = canvas_of(outline_and_picture(ids), {3000, 3000});
  ASSERT_TRUE(canvas);
  const ScrollRange range = page_extent(*canvas);
  EXPECT_EQ(range.max_x, range.min_x);
  EXPECT_EQ(range.max_y, range.min_y);
  (void)scroll_by(*canvas, {-500, -500});
  EXPECT_EQ(canvas->scroll, (draw::Point{-range.min_x, -range.min_y}));
}

TEST(PageExtent, AreasSeenBeforeAZoomStayReachableUntilAnotherPage) {
  Ids ids;
  auto canvas = canvas_of(outline_and_picture(ids), {300, 200});
  ASSERT_TRUE(canvas);
  const draw::Rectangle b = *content_bounds(*canvas);
  // Out to 25 %, where the view shows far more than the page, and back in about the lower right.
  (void)zoom_at(*canvas, {0, 0}, 0.01f);
  ASSERT_FLOAT_EQ(canvas->zoom, 1.0f / 3);
  (void)zoom_at(*canvas, {300, 200}, 4.0f);
  ASSERT_FLOAT_EQ(canvas->zoom, kHundred);
  ASSERT_TRUE(canvas->zoom_region);
  const draw::Rectangle region = *canvas->zoom_region;
  const float z = canvas->zoom;
  ASSERT_GT(region.x1 * z - 300, (b.x1 + 36) * z - 300);
  (void)scroll_to(*canvas, 0, 1e6f);
  EXPECT_FLOAT_EQ(-canvas->scroll.x, region.x1 * z - 300);
  (void)scroll_to(*canvas, 1, 1e6f);
  EXPECT_FLOAT_EQ(-canvas->scroll.y, std::max(region.y1 * z - 200, (b.y1 + 36) * z - 200));

  Ids next_ids;
  auto next = open_page_view(outline_and_picture(next_ids), editor_context());
  ASSERT_TRUE(next);
  (void)replace_page(*canvas, std::move(next->editor), std::move(next->pictures), {0, 0}, std::nullopt);
  (void)scroll_to(*canvas, 0, 1e6f);
  EXPECT_FLOAT_EQ(-canvas->scroll.x, (b.x1 + 36) * z - 300);
}

// ---- zoom ----------------------------------------------------------------------------------------------

TEST(Zoom, StepsInAndOutStopAtFourHundredAndTwentyFivePercent) {
  Ids ids;
  auto canvas = canvas_of(tall_page(ids));
  ASSERT_TRUE(canvas);
  const float in[] = {1.666667f, 2.083333f, 2.604167f, 3.255208f, 4.069010f, 5.086263f, 5.333333f, 5.333333f};
  for (const float expected : in) {
    EXPECT_EQ(zoom_at(*canvas, {400, 300}, 1.25f).flags(), kViewMoved);
    EXPECT_NEAR(canvas->zoom, expected, 1e-5);
  }
  const float out[] = {4.266667f, 3.413333f, 2.730667f, 2.184533f, 1.747627f, 1.398101f, 1.118481f,
                       0.894785f, 0.715828f, 0.572662f, 0.458130f, 0.366504f, 0.333333f, 0.333333f};
  for (const float expected : out) {
    (void)zoom_at(*canvas, {400, 300}, 0.8f);
    EXPECT_NEAR(canvas->zoom, expected, 1e-5);
  }
}

TEST(Zoom, TheControlWheelZoomsAboutThePointer) {
  Ids ids;
  auto canvas = canvas_of(tall_page(ids));
  ASSERT_TRUE(canvas);
  canvas->scroll = {-300, -400};
  canvas->pointer = {150, 100};
  canvas->modifiers.control = true;
  const draw::Point under = page_point(*canvas, canvas->pointer);
  EXPECT_EQ(scroll_by(*canvas, {0, 100}).flags(), kViewMoved);
  EXPECT_NEAR(canvas->zoom, kHundred * 1.6487213f, 1e-4);
  const draw::Point after = page_point(*canvas, canvas->pointer);
  EXPECT_NEAR(after.x, under.x, 1e-3);
  EXPECT_NEAR(after.y, under.y, 1e-3);

  canvas->modifiers.control = false;
  const draw::Point before = canvas->scroll;
  (void)scroll_by(*canvas, {-20, -50});
  EXPECT_EQ(canvas->scroll, (draw::Point{before.x - 20, before.y - 50}));
}

TEST(Zoom, ALevelIsAFractionOfHundredPercentAboutTheViewportCentre) {
  struct Case {
    float scale;
    float level;
    float zoom;
  };
  for (const Case& c : {Case{2, 1.0f, 8.0f / 3}, Case{1, 2.0f, 8.0f / 3}, Case{1, 0.1f, 1.0f / 3},
                        Case{1, 9.0f, 16.0f / 3}}) {
    SCOPED_TRACE(::testing::Message() << "scale " << c.scale << " level " << c.level);
    Ids ids;
    auto canvas = canvas_of(tall_page(ids), {800, 600}, c.scale);
    ASSERT_TRUE(canvas);
    (void)zoom_at(*canvas, {0, 0}, 1.7f);
    canvas->scroll = {-900, -1200};
    const draw::Point centre = page_point(*canvas, {400, 300});
    EXPECT_EQ(set_zoom(*canvas, c.level).flags(), kViewMoved);
    EXPECT_NEAR(canvas->zoom, c.zoom, 1e-5);
    const draw::Point after = page_point(*canvas, {400, 300});
    if (c.level == 1.0f || c.level == 2.0f) {  // the others are pinned at the page's edge
      EXPECT_NEAR(after.x, centre.x, 1e-3);
      EXPECT_NEAR(after.y, centre.y, 1e-3);
    }
  }
}

// Zoomed out, the page's left edge is in view; Actual Size (or any level) then keeps it in view however
// much wider than the view the page becomes.
TEST(Zoom, ZoomingBackInKeepsTheLeftEdgeOfAZoomedOutPageInView) {
  for (const float level : {1.0f, 2.0f, 4.0f}) {
    SCOPED_TRACE(::testing::Message() << "level " << level);
    Ids ids;
    auto canvas = canvas_of(tall_page(ids), {200, 300});
    ASSERT_TRUE(canvas);
    // The page's own left edge, or content beyond it.
    const auto left_edge_on_screen = [&] {
      return std::min(content_bounds(*canvas)->x0, 0.0f) * canvas->zoom + canvas->scroll.x;
    };
    (void)set_zoom(*canvas, 0.25f);
    ASSERT_GE(left_edge_on_screen(), 0.0f) << "a zoomed-out page shows its left edge";
    (void)set_zoom(*canvas, level);
    ASSERT_GT(page_extent(*canvas).max_x, page_extent(*canvas).min_x) << "the page is wider than the view";
    EXPECT_GE(left_edge_on_screen(), -1e-3f) << "the page's left edge is hidden";
  }
}

TEST(Viewport, WideningARightToLeftPageKeepsItsRightEdgeInPlace) {
  Ids ids;
  auto canvas = canvas_of(outline_and_picture(ids), {300, 200}, 1.0f, true);
  ASSERT_TRUE(canvas);
  const float right = content_bounds(*canvas)->x1 * canvas->zoom;
  const float gap = 300 - (right + canvas->scroll.x);  // from the page's right edge to the window's
  EXPECT_FLOAT_EQ(gap, 11.0f);
  EXPECT_EQ(set_viewport_size(*canvas, {450, 200}).flags(), kViewMoved);
  EXPECT_FLOAT_EQ(450 - (right + canvas->scroll.x), gap);
  EXPECT_EQ(set_viewport_size(*canvas, {0, 0}).flags(), kNoFlags);
}

// ---- revealing -----------------------------------------------------------------------------------------

TEST(Reveal, ACaretOutsideTheViewportComesInWithinTheMargin) {
  struct Case {
    const char* name;
    ViewportSize viewport;
    float level;
    char side;  // where the caret starts, 10 pixels outside the viewport
    float moved;
  };
  // At 400 % the outline is wider and taller than the view, so only the caret is brought in; in a
  // 40-pixel view the margin is a quarter of it.
  for (const Case& c : {Case{"below", {400, 300}, 4, 'b', -26}, Case{"above", {400, 300}, 4, 't', 26},
                        Case{"left", {400, 300}, 4, 'l', 26}, Case{"right", {400, 300}, 4, 'r', -26},
                        Case{"below a low viewport", {400, 40}, 1, 'b', -20}}) {
    SCOPED_TRACE(c.name);
    Ids ids;
    auto canvas = canvas_of(tall_page(ids), c.viewport);
    ASSERT_TRUE(canvas);
    (void)set_zoom(*canvas, c.level);
    ASSERT_TRUE(focus_outline(canvas->editor, canvas->editor.outlines[1].identity));
    put_caret(*canvas, 39, 18);
    const PageBox caret = caret_on_page(*canvas);
    const float z = canvas->zoom;
    const auto w = static_cast<float>(c.viewport.width);
    const auto h = static_cast<float>(c.viewport.height);
    canvas->scroll = {100 - static_cast<float>(caret.x0) * z, h / 2 - static_cast<float>(caret.y0) * z};
    if (c.side == 'b') canvas->scroll.y = h + 10 - static_cast<float>(caret.y1) * z;
    if (c.side == 't') canvas->scroll.y = -10 - static_cast<float>(caret.y0) * z;
    if (c.side == 'l') canvas->scroll.x = -10 - static_cast<float>(caret.x0) * z;
    if (c.side == 'r') canvas->scroll.x = w + 10 - static_cast<float>(caret.x0) * z;
    const draw::Point before = canvas->scroll;
    clamp_offsets(*canvas);
    ASSERT_EQ(canvas->scroll, before) << "the start lies within the scroll range";

    EXPECT_EQ(reveal_selection(*canvas).flags(), kEdited);
    const bool vertical = c.side == 'b' || c.side == 't';
    EXPECT_NEAR(vertical ? canvas->scroll.y - before.y : canvas->scroll.x - before.x, c.moved, 1e-2);
    if (c.level == 4) {
      EXPECT_EQ(vertical ? canvas->scroll.x : canvas->scroll.y, vertical ? before.x : before.y);
    }
  }
}

TEST(Reveal, AShortOutlineIsShownWhole) {
  Ids ids;
  auto canvas = canvas_of(page_of({text_outline(ids, {"First", "Second", "Third"}, 36.0f, 1500.0f, 400.0f),
                                   text_outline(ids, numbered_lines(150), 600.0f, 86.4f, 400.0f)}),
                          {800, 300});
  ASSERT_TRUE(canvas);
  ASSERT_TRUE(focus_outline(canvas->editor, canvas->editor.outlines[0].identity));
  put_caret(*canvas, 0, 2);
  const PageRect bounds = outline_bounds(active_outline(canvas->editor));
  ASSERT_GT(bounds.y0 * canvas->zoom + canvas->scroll.y, 300.0f);  // below the view
  (void)reveal_selection(*canvas);
  // The caret is on the first line, yet the outline's bottom comes in just inside the margin.
  EXPECT_NEAR(bounds.y1 * canvas->zoom + canvas->scroll.y, 300 - 16, 1e-2);
}

TEST(Reveal, ACaretThatCannotBePlacedFailsAndScrollsNothing) {
  Ids ids;
  auto canvas = canvas_of(tall_page(ids));
  ASSERT_TRUE(canvas);
  ASSERT_TRUE(focus_outline(canvas->editor, canvas->editor.outlines[1].identity));
  active_outline(canvas->editor).selection.focus_offset = 999;
  const draw::Point before = canvas->scroll;
  const CanvasOutcome outcome = reveal_selection(*canvas);
  ASSERT_TRUE(outcome.is_failed());
  EXPECT_EQ(*outcome.failure(), CanvasFailure{EditError::InvalidRange});
  EXPECT_EQ(outcome.flags(), kNoFlags);
  EXPECT_EQ(canvas->scroll, before);
}

TEST(Reveal, AFocusedPictureIsBroughtIntoView) {
  Ids ids;
  onestore::Image picture = png_picture(ids, 300, 2000, 200, 100);
  const ExGuid id = picture.id;
  auto canvas = canvas_of(page_of({text_outline(ids, {"Text"}), std::move(picture)}), {800, 300});
  ASSERT_TRUE(canvas);
  set_focus(*canvas, object_focus::Picture{id});
  EXPECT_EQ(reveal_selection(*canvas).flags(), kEdited);
  EXPECT_EQ(canvas->focus, ObjectFocus{object_focus::Picture{id}});
  EXPECT_NEAR(2100 * canvas->zoom + canvas->scroll.y, 300 - 16, 1e-2);
}

// ---- a focused object that is gone -----------------------------------------------------------------------

TEST(StaleFocus, ADeletedFocusedPictureGivesTheFocusBackToTheText) {
  Ids ids;
  onestore::Image picture = png_picture(ids, 300, 2000, 200, 100);
  const ExGuid id = picture.id;
  const onestore::Page page = page_of({text_outline(ids, {"Text"}), picture});
  auto canvas = canvas_of(page, {800, 300});
  ASSERT_TRUE(canvas);
  set_focus(*canvas, object_focus::Picture{id});
  ASSERT_TRUE(focus_target_exists(*canvas));

  // Deleted while it had the focus: revealing shows the caret instead of ending the program.
  std::uint64_t index = 0;
  while (!std::holds_alternative<canvas_object::Picture>(canvas->editor.objects.at(index))) ++index;
  (void)remove_picture_object(canvas->editor, index);
  EXPECT_FALSE(focus_target_exists(*canvas));
  const CanvasOutcome outcome = reveal_selection(*canvas);
  EXPECT_FALSE(outcome.is_failed());
  EXPECT_EQ(outcome.flags(), kEdited);
  EXPECT_EQ(canvas->focus, ObjectFocus{object_focus::Text{}});

  // A restored state that deleted the picture does the same; one that still holds it keeps the focus.
  auto with_picture = canvas_of(page, {800, 300});
  ASSERT_TRUE(with_picture);
  set_focus(*with_picture, object_focus::Picture{id});
  auto same = open_page_view(page, editor_context());
  ASSERT_TRUE(same);
  ASSERT_TRUE(restore_editor(*with_picture, std::move(same->editor)));
  EXPECT_EQ(with_picture->focus, ObjectFocus{object_focus::Picture{id}});
  auto without = open_page_view(page, editor_context());
  ASSERT_TRUE(without);
  index = 0;
  while (!std::holds_alternative<canvas_object::Picture>(without->editor.objects.at(index))) ++index;
  (void)remove_picture_object(without->editor, index);
  ASSERT_TRUE(restore_editor(*with_picture, std::move(without->editor)));
  EXPECT_EQ(with_picture->focus, ObjectFocus{object_focus::Text{}});
  EXPECT_EQ(reveal_selection(*with_picture).flags(), kEdited);
}

TEST(StaleFocus, APlaceholderPastTheObjectListIsGoneToo) {
  Ids ids;
  auto canvas = canvas_of(tall_page(ids));
  ASSERT_TRUE(canvas);
  set_focus(*canvas, object_focus::Placeholder{0});
  EXPECT_FALSE(focus_target_exists(*canvas));
  EXPECT_EQ(reveal_selection(*canvas).flags(), kEdited);
  EXPECT_EQ(canvas->focus, ObjectFocus{object_focus::Text{}});
}

// ---- page keys -----------------------------------------------------------------------------------------

TEST(PageMove, PageDownMovesCaretAndViewTogetherByAViewport) {
  Ids ids;
  auto canvas = canvas_of(tall_page(ids), {800, 300});
  ASSERT_TRUE(canvas);
  ASSERT_TRUE(focus_outline(canvas->editor, canvas->editor.outlines[1].identity));
  put_caret(*canvas, 2, 0);
  const draw::Rectangle start = *caret_rect(*canvas);
  const float top = static_cast<float>(caret_on_page(*canvas).y0);
  const float scroll = canvas->scroll.y;
  ASSERT_TRUE(page_move(*canvas, false, false));
  const draw::Rectangle after = *caret_rect(*canvas);
  EXPECT_NEAR(after.y0, start.y0, 1e-2);  // the caret keeps its place on the screen
  const float moved = (static_cast<float>(caret_on_page(*canvas).y0) - top) * canvas->zoom;
  EXPECT_GE(moved, 300.0f);
  EXPECT_NEAR(scroll - canvas->scroll.y, moved, 1e-2);
  EXPECT_TRUE(active_outline(canvas->editor).selection.collapsed());

  ASSERT_TRUE(page_move(*canvas, true, true));  // back up, extending
  EXPECT_FALSE(active_outline(canvas->editor).selection.collapsed());
  EXPECT_NEAR(caret_rect(*canvas)->y0, start.y0, 1e-2);
}

TEST(PageMove, PageDownOnTheLastLineMovesNeitherCaretNorView) {
  Ids ids;
  auto canvas = canvas_of(tall_page(ids), {800, 300});
  ASSERT_TRUE(canvas);
  ASSERT_TRUE(focus_outline(canvas->editor, canvas->editor.outlines[1].identity));
  put_caret(*canvas, 79, 4);
  const OutlineSelection before = active_outline(canvas->editor).selection;
  const draw::Point scroll = canvas->scroll;
  ASSERT_TRUE(page_move(*canvas, false, false));
  EXPECT_EQ(active_outline(canvas->editor).selection, before);
  EXPECT_EQ(canvas->scroll, scroll);
}

// ---- the caret blink -----------------------------------------------------------------------------------

TEST(CaretBlink, PhasesAndWakeUps) {
  Ids ids;
  auto canvas = canvas_of(tall_page(ids));
  ASSERT_TRUE(canvas);
  const auto reset = std::chrono::steady_clock::time_point{} + std::chrono::seconds(100);
  canvas->caret_reset_at = reset;
  struct Case {
    milliseconds elapsed;
    float phase;
    bool redraw;  // the phase changed since the last tick
  };
  // Solid for 900 ms, a 300 ms fade, hidden for 300 ms, ...; shown for good after 10 s.
  for (const Case& c : {Case{milliseconds(0), 1, false}, Case{milliseconds(1300), 0, true},
                        Case{milliseconds(1400), 0, false}, Case{milliseconds(10'001), 1, true}}) {
    SCOPED_TRACE(::testing::Message() << c.elapsed.count() << " ms");
    const auto now = reset + c.elapsed;
    const CaretTick tick = caret_tick(*canvas, now);
    EXPECT_EQ(canvas->caret_phase, c.phase);
    EXPECT_EQ(tick.redraw, c.redraw);
    // The next wake-up is when the phase next changes; none once the caret rests.
    const draw::CaretPhase expected = draw::text_caret_phase(c.elapsed);
    if (c.elapsed < milliseconds(10'000)) {
      ASSERT_TRUE(expected.next_change);
      EXPECT_EQ(tick.next, now + *expected.next_change);
    } else {
      EXPECT_FALSE(tick.next);
    }
  }
  // The solid time runs into a first fade step that still shows the caret fully.
  EXPECT_GT(*caret_tick(*canvas, reset).next - reset, milliseconds(900));
}

TEST(CaretBlink, RestsWithoutWindowFocusTextFocusOrACollapsedCaret) {
  const auto now = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  for (const char* state : {"window unfocused", "object focus", "range selected"}) {
    SCOPED_TRACE(state);
    Ids ids;
    auto canvas = canvas_of(tall_page(ids));
    ASSERT_TRUE(canvas);
    canvas->caret_reset_at = now - milliseconds(1300);
    canvas->caret_phase = 0.5f;
    const std::string s = state;
    if (s == "window unfocused") canvas->window_focused = false;
    if (s == "object focus") set_focus(*canvas, object_focus::Placeholder{0});
    if (s == "range selected") active_outline(canvas->editor).selection.focus_offset = 4;
    EXPECT_EQ(caret_tick(*canvas, now), CaretTick{});
    EXPECT_EQ(canvas->caret_phase, 0.5f);
  }
}

TEST(CaretBlink, ClampScrollRestartsIt) {
  Ids ids;
  auto canvas = canvas_of(tall_page(ids));
  ASSERT_TRUE(canvas);
  canvas->caret_phase = 0;
  canvas->caret_reset_at = std::chrono::steady_clock::time_point{};
  const auto before = std::chrono::steady_clock::now();
  EXPECT_EQ(clamp_scroll(*canvas).flags(), kEdited);
  EXPECT_EQ(canvas->caret_phase, 1.0f);
  EXPECT_GE(canvas->caret_reset_at, before);
  EXPECT_LE(canvas->caret_reset_at, std::chrono::steady_clock::now());
}

}  // namespace view_test
}  // namespace
