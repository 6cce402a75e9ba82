// The page canvas's records and view-state calls: construction, page replacement, the outcome rules,
// focus, scale, the caret rectangle, zooming about a point and the playback highlight.
#include "canvas/interaction/page_canvas.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "canvas/editor/geometry.hpp"
#include "canvas/interaction/tests/canvas_fixture.hpp"
#include "canvas/interaction/view.hpp"

namespace {
namespace page_canvas_test {

using namespace canvas;
using namespace canvas::testing;

constexpr float kHundred = 96.0f / 72.0f;

TEST(NewCanvas, StartsAtHundredPercentOnTheTopOfThePage) {
  struct Case {
    float scale;
    bool rtl;
  };
  for (const Case& c : {Case{1.0f, false}, Case{2.0f, false}, Case{1.0f, true}, Case{1.5f, true}}) {
    SCOPED_TRACE(::testing::Message() << "scale " << c.scale << (c.rtl ? " right-to-left" : " left-to-right"));
    Ids ids;
    auto canvas = canvas_of(tall_page(ids), {800, 600}, c.scale, c.rtl);
    ASSERT_TRUE(canvas);
    EXPECT_FLOAT_EQ(canvas->zoom, c.scale * kHundred);
    const ScrollRange range = page_extent(*canvas);
    EXPECT_EQ(canvas->scroll.y, -range.min_y);
    EXPECT_EQ(canvas->scroll.x, c.rtl ? -range.max_x : -range.min_x);
    EXPECT_LT(range.min_x, range.max_x);  // the two ends differ on this page
  }
}

TEST(NewCanvas, FieldsTakeTheirConstructionValues) {
  Ids ids;
  auto canvas = canvas_of(tall_page(ids), {640, 480}, 2.0f);
  ASSERT_TRUE(canvas);
  EXPECT_FLOAT_EQ(canvas->zoom, 8.0f / 3.0f);
  EXPECT_FALSE(canvas->spelling);
  EXPECT_TRUE(canvas->search_hits.empty());
  EXPECT_TRUE(canvas->selected_drawings.empty());
  EXPECT_FALSE(canvas->stroke);
  EXPECT_FALSE(canvas->pressure);
  EXPECT_TRUE(std::holds_alternative<canvas_tool::SelectType>(canvas->tool));
  ASSERT_TRUE(canvas->pictures);
  EXPECT_EQ(canvas->focus, ObjectFocus{object_focus::Text{}});
  EXPECT_FALSE(canvas->last_click.time);
  EXPECT_EQ(canvas->click_interval, kClickInterval);
  EXPECT_FALSE(canvas->playback_highlight);
  EXPECT_TRUE(std::holds_alternative<pointer_mode::Idle>(canvas->pointer_mode));
  ASSERT_TRUE(canvas->picture_cache);
  EXPECT_TRUE(canvas->picture_cache->empty());
  EXPECT_EQ(canvas->pointer, (draw::Point{0, 0}));
  EXPECT_FALSE(canvas->zoom_region);
  EXPECT_EQ(canvas->modifiers, Modifiers{});
  EXPECT_EQ(canvas->viewport, (ViewportSize{640, 480}));
  EXPECT_EQ(canvas->scale, 2.0f);
  EXPECT_EQ(canvas->caret_phase, 1.0f);
  EXPECT_FALSE(canvas->hovering);
  EXPECT_FALSE(canvas->space_armed);
  EXPECT_TRUE(canvas->window_focused);
  EXPECT_TRUE(canvas->snap_to_grid);
}

// ---- outcomes ------------------------------------------------------------------------------------------

TEST(CanvasOutcome, AFailureCarriesNoFlagsAndFlagsCombine) {
  const CanvasOutcome failed = CanvasOutcome::failed(EditError::InvalidRange);
  EXPECT_TRUE(failed.is_failed());
  EXPECT_EQ(failed.flags(), kNoFlags);
  ASSERT_NE(failed.failure(), nullptr);
  EXPECT_EQ(*failed.failure(), CanvasFailure{EditError::InvalidRange});
  EXPECT_EQ(CanvasOutcome::failed(PageError{page_error::MissingImage{}}).flags(), kNoFlags);
  EXPECT_EQ(CanvasOutcome::failed(EditorError{editor_error::InvalidGeometry{}}).flags(), kNoFlags);

  const CanvasOutcome request = CanvasOutcome::request(canvas_request::FollowLink{"https://example.org/"}, kEdited);
  EXPECT_FALSE(request.is_failed());
  EXPECT_EQ(request.failure(), nullptr);
  const auto* link = std::get_if<canvas_result::Request>(&request.result());
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(std::get<canvas_request::FollowLink>(link->request).address, "https://example.org/");

  EXPECT_EQ(kEdited | kViewMoved, (CanvasFlags{true, true, true}));
  EXPECT_EQ(kNoFlags | kRedraw, kRedraw);
}

TEST(CanvasOutcome, ViewStateCallsAnswerTheirFlags) {
  Ids ids;
  auto canvas = canvas_of(tall_page(ids));
  ASSERT_TRUE(canvas);
  struct Case {
    const char* call;
    CanvasFlags expected;
  };
  const auto run = [&](const std::string& call) -> CanvasOutcome {
    if (call == "focus lost") return set_window_focused(*canvas, false);
    if (call == "focus gained") return set_window_focused(*canvas, true);
    if (call == "modifiers") return set_modifiers(*canvas, Modifiers{true, false, false, false});
    if (call == "scale") return set_scale_factor(*canvas, 1.25f);
    if (call == "scroll") return scroll_by(*canvas, {0, -40});
    if (call == "zoom") return zoom_at(*canvas, {100, 100}, 1.5f);
    if (call == "clamp view") return clamp_view(*canvas);
    if (call == "clamp scroll") return clamp_scroll(*canvas);
    if (call == "reveal") return reveal_selection(*canvas);
    if (call == "empty viewport") return set_viewport_size(*canvas, {0, 300});
    if (call == "viewport") return set_viewport_size(*canvas, {700, 500});
    ADD_FAILURE() << call;
    return CanvasOutcome::unchanged();
  };
  for (const Case& c : {Case{"focus lost", kEdited}, Case{"focus gained", kEdited}, Case{"modifiers", kNoFlags},
                        Case{"scale", kViewMoved}, Case{"scroll", kViewMoved}, Case{"zoom", kViewMoved},
                        Case{"clamp view", kViewMoved}, Case{"clamp scroll", kEdited}, Case{"reveal", kEdited},
                        Case{"empty viewport", kNoFlags}, Case{"viewport", kViewMoved}}) {
    const CanvasOutcome outcome = run(c.call);
    EXPECT_FALSE(outcome.is_failed()) << c.call;
    EXPECT_TRUE(std::holds_alternative<canvas_result::Unchanged>(outcome.result())) << c.call;
    EXPECT_EQ(outcome.flags(), c.expected) << c.call;
  }
}

// ---- gestures the view state ends ----------------------------------------------------------------------

TEST(WindowFocus, LosingItDuringAnOutlineDragEndsTheDragWithoutMovingTheOutline) {
  Ids ids;
  auto canvas = canvas_of(tall_page(ids));
  ASSERT_TRUE(canvas);
  const EditableOutline& outline = canvas->editor.outlines.back();
  const auto before = std::pair{outline.x, outline.y};
  canvas->pointer_mode = pointer_mode::MovingOutline{outline.identity, {5, 5}, false, {10, 10}};
  canvas->pointer = {300, 300};
  canvas->space_armed = true;
  canvas->stroke = tool_stroke::Lasso{{{1, 1}, {2, 2}}};
  canvas->editor.drawing_drag = DrawingDrag{{}, 5, 5};

  // Alt decides a dragged outline's drop place, so modifiers count while dragging.
  EXPECT_EQ(set_modifiers(*canvas, Modifiers{false, false, true, false}).flags(), kEdited);
  ASSERT_TRUE(drag_preview(*canvas));

  EXPECT_EQ(set_window_focused(*canvas, false).flags(), kEdited);
  EXPECT_FALSE(canvas->window_focused);
  EXPECT_TRUE(std::holds_alternative<pointer_mode::Idle>(canvas->pointer_mode));
  EXPECT_FALSE(drag_preview(*canvas));
  EXPECT_FALSE(canvas->space_armed);
  EXPECT_FALSE(canvas->stroke);
  EXPECT_FALSE(canvas->editor.drawing_drag);
  const EditableOutline& after = canvas->editor.outlines.back();
  EXPECT_EQ(std::pair(after.x, after.y), before);
}

TEST(SetFocus, AChangeAbandonsTheGestureAndTheSameFocusDoesNothing) {
  Ids ids;
  auto canvas = canvas_of(tall_page(ids));
  ASSERT_TRUE(canvas);
  canvas->pointer_mode = pointer_mode::InsertingSpace{10, 1};
  set_focus(*canvas, object_focus::Text{});
  EXPECT_TRUE(std::holds_alternative<pointer_mode::InsertingSpace>(canvas->pointer_mode));
  set_focus(*canvas, object_focus::Placeholder{0});
  EXPECT_TRUE(std::holds_alternative<pointer_mode::Idle>(canvas->pointer_mode));
  EXPECT_EQ(canvas->focus, ObjectFocus{object_focus::Placeholder{0}});
  EXPECT_NE(canvas->focus, ObjectFocus{object_focus::Placeholder{1}});
}

// ---- scale and zoom ------------------------------------------------------------------------------------

TEST(ScaleFactor, DoublingTheScaleDoublesZoomAndBothOffsets) {
  Ids ids;
  auto canvas = canvas_of(tall_page(ids));
  ASSERT_TRUE(canvas);
  canvas->scroll = {-300, -400};
  clamp_offsets(*canvas);
  ASSERT_EQ(canvas->scroll, (draw::Point{-300, -400}));
  EXPECT_EQ(set_scale_factor(*canvas, 2.0f).flags(), kViewMoved);
  EXPECT_FLOAT_EQ(canvas->zoom, 2 * kHundred);
  EXPECT_EQ(canvas->scale, 2.0f);
  EXPECT_EQ(canvas->scroll, (draw::Point{-600, -800}));
}

TEST(ZoomAbout, ClampsBetweenAQuarterAndFourTimesAndKeepsTheAnchorFixed) {
  struct Case {
    float scale;
    float factor;
    draw::Point anchor;
    float zoom;
  };
  for (const Case& c : {Case{1, 10, {100, 100}, 16.0f / 3}, Case{1, 0.01f, {100, 100}, 1.0f / 3},
                        Case{1, 1.5f, {400, 250}, 2.0f}, Case{2, 0.01f, {10, 500}, 2.0f / 3},
                        Case{2, 100, {790, 5}, 32.0f / 3}, Case{2, 0.75f, {0, 0}, 2.0f}}) {
    SCOPED_TRACE(::testing::Message() << "scale " << c.scale << " factor " << c.factor);
    Ids ids;
    auto canvas = canvas_of(tall_page(ids), {800, 600}, c.scale);
    ASSERT_TRUE(canvas);
    const draw::Point before = page_point(*canvas, c.anchor);
    zoom_about(*canvas, c.anchor, c.factor);
    EXPECT_FLOAT_EQ(canvas->zoom, c.zoom);
    const draw::Point after = page_point(*canvas, c.anchor);
    EXPECT_NEAR(after.x, before.x, 1e-3);
    EXPECT_NEAR(after.y, before.y, 1e-3);
  }
}

TEST(ZoomAbout, GathersTheVisibleAreasIntoTheZoomRegion) {
  Ids ids;
  auto canvas = canvas_of(tall_page(ids), {800, 600});
  ASSERT_TRUE(canvas);
  canvas->scroll = {-40, -100};
  zoom_about(*canvas, {0, 0}, 2.0f);
  ASSERT_TRUE(canvas->zoom_region);
  const draw::Rectangle first{40 / kHundred, 100 / kHundred, 840 / kHundred, 700 / kHundred};
  EXPECT_FLOAT_EQ(canvas->zoom_region->x0, first.x0);
  EXPECT_FLOAT_EQ(canvas->zoom_region->y1, first.y1);
  canvas->scroll = {-2000, -80};
  zoom_about(*canvas, {0, 0}, 0.5f);
  const float z = 2 * kHundred;
  EXPECT_FLOAT_EQ(canvas->zoom_region->x0, first.x0);
  EXPECT_FLOAT_EQ(canvas->zoom_region->y0, 80 / z);
  EXPECT_FLOAT_EQ(canvas->zoom_region->x1, 2800 / z);
  EXPECT_FLOAT_EQ(canvas->zoom_region->y1, first.y1);
}

// ---- the caret rectangle -------------------------------------------------------------------------------

TEST(CaretRect, IsTheCaretBoxScrolledAndZoomedAtLeastAPixelWide) {
  for (const float zoom_factor : {1.0f, 3.0f, 0.4f}) {
    Ids ids;
    auto canvas = canvas_of(tall_page(ids));
    ASSERT_TRUE(canvas);
    zoom_about(*canvas, {0, 0}, zoom_factor);
    ASSERT_TRUE(focus_outline(canvas->editor, canvas->editor.outlines[1].identity));
    put_caret(*canvas, 3, 2);
    const EditableOutline& outline = active_outline(canvas->editor);
    auto box = caret_rect(canvas->editor, 3, 2, false, 0.0f);
    ASSERT_TRUE(box);
    auto rect = caret_rect(*canvas);
    ASSERT_TRUE(rect);
    const float z = canvas->zoom;
    EXPECT_FLOAT_EQ(rect->x0, canvas->scroll.x + (*outline.x + box->x0) * z);
    EXPECT_FLOAT_EQ(rect->y0, canvas->scroll.y + (*outline.y + box->y0) * z);
    EXPECT_FLOAT_EQ(rect->x1 - rect->x0, 1.0f);  // the caret box has no width
    EXPECT_NEAR(rect->y1 - rect->y0, std::max((box->y1 - box->y0) * z, 1.0f), 1e-3);
  }
}

TEST(CaretRect, FollowsTheDraggedOutlineAndFailsOffTheText) {
  Ids ids;
  auto canvas = canvas_of(tall_page(ids));
  ASSERT_TRUE(canvas);
  const ExGuid id = canvas->editor.outlines[1].identity;
  ASSERT_TRUE(focus_outline(canvas->editor, id));
  put_caret(*canvas, 0, 0);
  auto resting = caret_rect(*canvas);
  ASSERT_TRUE(resting);
  canvas->snap_to_grid = false;
  canvas->pointer = {500, 400};
  const draw::Point p = page_point(*canvas, canvas->pointer);
  const EditableOutline& outline = active_outline(canvas->editor);
  canvas->pointer_mode = pointer_mode::MovingOutline{id, {p.x - *outline.x - 30, p.y - *outline.y - 20}, false, {}};
  auto dragged = caret_rect(*canvas);
  ASSERT_TRUE(dragged);
  EXPECT_NEAR(dragged->x0 - resting->x0, 30 * canvas->zoom, 1e-2);
  EXPECT_NEAR(dragged->y0 - resting->y0, 20 * canvas->zoom, 1e-2);

  active_outline(canvas->editor).selection.focus_offset = 9999;
  EXPECT_EQ(caret_rect(*canvas), std::unexpected(EditError::InvalidRange));
}

// ---- the playback highlight ----------------------------------------------------------------------------

TEST(PlaybackHighlight, IsScrolledIntoViewOnceAndClearedOnce) {
  Ids ids;
  auto canvas = canvas_of(tall_page(ids));
  ASSERT_TRUE(canvas);
  const EditableOutline& outline = canvas->editor.outlines[1];
  OutlineSelection line;
  line.anchor_element = line.focus_element = 70;
  line.focus_offset = 7;  // "Line 71"
  const PlaybackHighlight range{outline.identity, line};
  const draw::Point before = canvas->scroll;

  const CanvasOutcome shown = set_playback_highlight(*canvas, range);
  EXPECT_EQ(shown.flags(), kViewMoved);
  EXPECT_EQ(canvas->playback_highlight, range);
  EXPECT_LT(canvas->scroll.y, before.y);
  auto rects = selection_rectangles(outline, line);
  ASSERT_TRUE(rects && !rects->empty());
  const float bottom = (*outline.y + rects->back().y1) * canvas->zoom + canvas->scroll.y;
  EXPECT_NEAR(bottom, 600 - 16, 1e-2);  // just inside the bottom margin

  EXPECT_EQ(set_playback_highlight(*canvas, range).flags(), kNoFlags);
  EXPECT_EQ(set_playback_highlight(*canvas, std::nullopt).flags(), kRedraw);
  EXPECT_FALSE(canvas->playback_highlight);
  EXPECT_EQ(set_playback_highlight(*canvas, std::nullopt).flags(), kNoFlags);

  const PlaybackHighlight elsewhere{ids.next(), line};
  const draw::Point still = canvas->scroll;
  EXPECT_EQ(set_playback_highlight(*canvas, elsewhere).flags(), kRedraw);
  EXPECT_EQ(canvas->scroll, still);

  line.focus_offset = 999;
  const CanvasOutcome broken = set_playback_highlight(*canvas, PlaybackHighlight{outline.identity, line});
  ASSERT_TRUE(broken.is_failed());
  EXPECT_EQ(*broken.failure(), CanvasFailure{EditError::InvalidRange});
  EXPECT_EQ(canvas->playback_highlight->range, line);  // stored before it failed
}

// The note written last before the playback position is marked by its place among the outline's text
// paragraphs, which a picture or a table (whose cells hold text paragraphs of their own) does not take.
TEST(PlaybackHighlight, MarksTheWrittenParagraphPastPicturesAndTables) {
  Ids ids;
  const onestore::Guid recording{{0x5E, 0xC0}};
  const auto written = [&](const std::string& text, std::uint32_t at) {
    PageParagraph paragraph = text_paragraph(ids, text);
    paragraph.media = onestore::MediaIndex{{recording}, at};
    return paragraph;
  };
  std::vector<PageParagraph> paragraphs;
  paragraphs.push_back(picture_paragraph(ids));
  paragraphs.push_back(table_paragraph(ids, {{one(text_paragraph(ids, "cell")), one(written("noted", 1000))}}));
  paragraphs.push_back(written("after", 3000));
  auto canvas = canvas_of(page_of({body_outline(ids, std::move(paragraphs))}));
  ASSERT_TRUE(canvas);
  const ExGuid outline = canvas->editor.outlines.front().identity;
  struct Case {
    const char* name;
    std::uint32_t position;
    std::optional<OutlineSelection> marked;
  };
  const Case cases[] = {
      {"before anything was written", 500, std::nullopt},
      {"the note in the table's second cell", 2000, OutlineSelection{1, 0, 1, 5, 0, 0}},
      {"the paragraph after the table", 4000, OutlineSelection{2, 0, 2, 5, 0, 0}},
  };
  for (const Case& c : cases) {
    const std::optional<PlaybackHighlight> range = playback_paragraph_range(*canvas, recording, c.position);
    ASSERT_EQ(range.has_value(), c.marked.has_value()) << c.name;
    if (!range) continue;
    EXPECT_EQ(*range, (PlaybackHighlight{outline, *c.marked})) << c.name;
    EXPECT_FALSE(set_playback_highlight(*canvas, range).is_failed()) << c.name;
  }
}

// ---- replacing the page --------------------------------------------------------------------------------

TEST(ReplacePage, ClearsThePagesViewStateAndKeepsTheCanvasOwn) {
  Ids ids;
  auto canvas = canvas_of(tall_page(ids), {800, 600}, 1.5f);
  ASSERT_TRUE(canvas);
  const ExGuid first_outline = canvas->editor.outlines[1].identity;
  canvas->editor.default_font = DefaultFont{"Tinos", std::nullopt, 14.0f};
  canvas->search_hits = {SearchHit{first_outline, {}}};
  canvas->selected_drawings = {ids.next()};
  canvas->stroke = tool_stroke::Shape{{1, 2}};
  canvas->playback_highlight = PlaybackHighlight{first_outline, {}};
  canvas->pointer_mode = pointer_mode::ResizingOutline{3, std::make_unique<EditableOutline>()};
  canvas->space_armed = true;
  canvas->focus = object_focus::Placeholder{2};
  canvas->tool = canvas_tool::Pen{PenRecord{0x0000FF, 50, false}};
  canvas->snap_to_grid = false;
  canvas->modifiers = Modifiers{true, true, false, true};
  zoom_about(*canvas, {0, 0}, 2.0f);
  ASSERT_TRUE(canvas->zoom_region);
  canvas->window_focused = false;
  const float zoom = canvas->zoom;

  Ids next_ids;
  auto next = open_page_view(text_page(next_ids, {{"Another page"}}), editor_context());
  ASSERT_TRUE(next);
  const PageEditor old =
      replace_page(*canvas, std::move(next->editor), std::move(next->pictures), {0, 0}, std::nullopt);

  EXPECT_EQ(old.outlines[1].identity, first_outline);
  EXPECT_EQ(old.default_font.face, "Calibri");
  EXPECT_EQ(old.default_font.size, 11.0f);
  EXPECT_EQ(canvas->editor.default_font.face, "Tinos");
  EXPECT_EQ(canvas->editor.default_font.size, 14.0f);

  EXPECT_TRUE(canvas->search_hits.empty());
  EXPECT_TRUE(canvas->selected_drawings.empty());
  EXPECT_FALSE(canvas->stroke);
  EXPECT_FALSE(canvas->playback_highlight);
  EXPECT_TRUE(std::holds_alternative<pointer_mode::Idle>(canvas->pointer_mode));
  EXPECT_FALSE(canvas->space_armed);
  EXPECT_EQ(canvas->focus, ObjectFocus{object_focus::Text{}});
  EXPECT_FALSE(canvas->zoom_region);

  EXPECT_EQ(canvas->zoom, zoom);
  EXPECT_EQ(canvas->scale, 1.5f);
  EXPECT_EQ(canvas->viewport, (ViewportSize{800, 600}));
  EXPECT_EQ(canvas->tool, (CanvasTool{canvas_tool::Pen{PenRecord{0x0000FF, 50, false}}}));
  EXPECT_FALSE(canvas->snap_to_grid);
  EXPECT_FALSE(canvas->window_focused);
  EXPECT_EQ(canvas->modifiers, (Modifiers{true, true, false, true}));
  const ScrollRange range = page_extent(*canvas);
  EXPECT_EQ(canvas->scroll, (draw::Point{-range.min_x, -range.min_y}));
}

TEST(ReplacePage, APlaceRestoresItsOffsetsAndSelectionWhereItStillFits) {
  struct Case {
    const char* name;
    bool same_outline;
    bool with_selection;
  };
  for (const Case& c : {Case{"place on the page", true, true}, Case{"outline gone", false, true},
                        Case{"no selection", true, false}}) {
    SCOPED_TRACE(c.name);
    Ids ids;
    auto canvas = canvas_of(text_page(ids, {{"First"}}));
    ASSERT_TRUE(canvas);
    Ids next_ids;
    auto next = open_page_view(tall_page(next_ids), editor_context());
    ASSERT_TRUE(next);
    const ExGuid outline = next->editor.outlines[1].identity;
    const OutlineSelection own = active_outline(next->editor).selection;
    const ExGuid own_active = active_outline(next->editor).identity;
    OutlineSelection remembered;
    remembered.anchor_element = 4;
    remembered.focus_element = 6;
    remembered.focus_offset = 3;
    const ViewPlace place{{-150, -700},
                          c.with_selection ? std::optional(remembered) : std::nullopt,
                          c.same_outline ? outline : next_ids.next()};
    (void)replace_page(*canvas, std::move(next->editor), std::move(next->pictures), {0, 0}, place);
    const EditableOutline& active = active_outline(canvas->editor);
    if (!c.with_selection) {
      const ScrollRange range = page_extent(*canvas);
      EXPECT_EQ(canvas->scroll, (draw::Point{-range.min_x, -range.min_y}));
      EXPECT_EQ(active.identity, own_active);
      continue;
    }
    EXPECT_EQ(canvas->scroll, (draw::Point{-150, -700}));
    if (c.same_outline) {
      EXPECT_EQ(active.identity, outline);
      EXPECT_EQ(active.selection, remembered);
    } else {
      EXPECT_EQ(active.identity, own_active);
      EXPECT_EQ(active.selection, own);
    }
  }
}

TEST(ReplacePage, APlaceBeyondTheNewPageIsClamped) {
  Ids ids;
  auto canvas = canvas_of(tall_page(ids));
  ASSERT_TRUE(canvas);
  Ids next_ids;
  auto next = open_page_view(text_page(next_ids, {{"Short"}}), editor_context());
  ASSERT_TRUE(next);
  OutlineSelection caret;
  const ViewPlace place{{-5000, -5000}, caret, next->editor.outlines[1].identity};
  (void)replace_page(*canvas, std::move(next->editor), std::move(next->pictures), {0, 0}, place);
  const ScrollRange range = page_extent(*canvas);
  EXPECT_EQ(canvas->scroll, (draw::Point{-range.max_x, -range.max_y}));
}

}  // namespace page_canvas_test
}  // namespace
