#include "canvas/interaction/page_frame.hpp"

#include <gtest/gtest.h>

#include "canvas/editor/caret.hpp"
#include "canvas/interaction/tests/canvas_fixture.hpp"

namespace {
namespace page_frame_test {

using namespace canvas;
using namespace canvas::testing;

const PageColors kColors{{1, 1, 1, 1}, {0, 0, 0, 1}, {0, 0, 1, 1}, {0.6f, 0.75f, 1, 1}};

TEST(OutlineDrawingContext, CaretShowsOnlyWithWindowFocusWhileIdleOrSelecting) {
  struct Case {
    const char* name;
    bool window_focused;
    PointerMode mode;
    float phase;
  };
  Case cases[] = {
      {"idle", true, pointer_mode::Idle{}, 0.6f},
      {"extending a selection", true, pointer_mode::Selecting{}, 0.6f},
      {"window without focus", false, pointer_mode::Idle{}, 0},
      {"dragging an outline", true, pointer_mode::MovingOutline{}, 0},
      {"moving a picture", true, pointer_mode::MovingObject{}, 0},
      {"inserting space", true, pointer_mode::InsertingSpace{}, 0},
  };
  Ids ids;
  for (Case& c : cases) {
    auto canvas = canvas_of(page_of({text_outline(ids, {"Some text"})}));
    ASSERT_TRUE(canvas);
    canvas->caret_phase = 0.6f;
    canvas->window_focused = c.window_focused;
    canvas->pointer_mode = std::move(c.mode);
    const FrameRanges ranges = frame_ranges(*canvas);
    const OutlineDrawingContext context = outline_drawing_context(*canvas, kColors, {}, ranges, nullptr, nullptr);
    EXPECT_EQ(context.caret_phase, c.phase) << c.name;
  }
}

TEST(OutlineDrawingContext, WholeSelectionCountsOnlyWhileTheFocusIsOnText) {
  Ids ids;
  onestore::Image picture = png_picture(ids, 400, 40, 50, 50);
  const ExGuid picture_id = picture.id;
  auto canvas = canvas_of(page_of({text_outline(ids, {"Some text", "More text"}), std::move(picture)}));
  ASSERT_TRUE(canvas);
  ASSERT_TRUE(select_outline(canvas->editor, active_outline(canvas->editor).identity));
  const FrameRanges ranges = frame_ranges(*canvas);
  EXPECT_EQ(outline_drawing_context(*canvas, kColors, {}, ranges, nullptr, nullptr).whole_selection,
            WholeSelectionMode::Outline);
  canvas->focus = object_focus::Picture{picture_id};
  const OutlineDrawingContext context = outline_drawing_context(*canvas, kColors, {}, ranges, nullptr, nullptr);
  EXPECT_FALSE(context.text_focus);
  EXPECT_EQ(context.whole_selection, std::nullopt);
}

TEST(OutlineDrawingContext, ViewBandAndPixelFollowTheCanvas) {
  Ids ids;
  auto canvas = canvas_of(page_of({text_outline(ids, {"Some text"})}), {800, 600}, 2.0f);
  ASSERT_TRUE(canvas);
  canvas->zoom = 4;
  canvas->scroll = {-40, -200};
  const FrameRanges ranges = frame_ranges(*canvas);
  const OutlineDrawingContext context = outline_drawing_context(*canvas, kColors, {}, ranges, nullptr, nullptr);
  EXPECT_EQ(context.active, active_outline(canvas->editor).identity);
  EXPECT_FLOAT_EQ(context.visible_top, 50);
  EXPECT_FLOAT_EQ(context.visible_bottom, 200);
  EXPECT_FLOAT_EQ(context.px, 0.5f);
  EXPECT_EQ(context.scroll, canvas->scroll);
}

TEST(FrameRanges, HitsAndPlaybackAreInDocumentOrder) {
  Ids ids;
  auto canvas = canvas_of(page_of({text_outline(ids, {"Some text", "More text"})}));
  ASSERT_TRUE(canvas);
  const ExGuid outline = active_outline(canvas->editor).identity;
  // Made backwards, as a drag up leaves them.
  canvas->search_hits.push_back({outline, OutlineSelection{1, 4, 0, 2, 0, 0}});
  canvas->playback_highlight = PlaybackHighlight{outline, OutlineSelection{0, 9, 0, 5, 0, 0}};
  const FrameRanges ranges = frame_ranges(*canvas);
  ASSERT_EQ(ranges.search_hits.size(), 1u);
  EXPECT_EQ(ranges.search_hits[0].range, (TextRange{{0, 2}, {1, 4}}));
  ASSERT_TRUE(ranges.playback);
  EXPECT_EQ(ranges.playback->range, (TextRange{{0, 5}, {0, 9}}));
  const OutlineDrawingContext context = outline_drawing_context(*canvas, kColors, {}, ranges, nullptr, nullptr);
  EXPECT_EQ(context.search_hits.data(), ranges.search_hits.data());
}

TEST(CanvasPageView, ReadsTheCanvasPictureSet) {
  Ids ids;
  onestore::Image picture = png_picture(ids, 400, 40, 50, 50);
  const ExGuid picture_id = picture.id;
  auto canvas = canvas_of(page_of({text_outline(ids, {"Some text"}), std::move(picture)}));
  ASSERT_TRUE(canvas);
  const PageView view = canvas_page_view(*canvas);
  ASSERT_EQ(view.pictures, &canvas->pictures->set);
  EXPECT_TRUE(view.pictures->pictures.contains(picture_id));
  canvas->pictures.reset();
  EXPECT_EQ(canvas_page_view(*canvas).pictures, nullptr);
}

}  // namespace page_frame_test
}  // namespace
