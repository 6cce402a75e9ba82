// An ink session driven through the pointer's entry points only: two strokes drawn with the pen with
// rising pressure, the first erased, the second lassoed, then dragged by the selection tool (drawn mid-drag too). After each
// step the page is drawn headless and compared with testdata/canvas/, and the page operations handed
// over are applied to the stored page, which must show what the canvas shows:
//   ink_session_drawn: two blue strokes thickening left to right below the outlines;
//   ink_session_erased: only the lower stroke left;
//   ink_session_lassoed: the lower stroke inside the dashed frame of the selection;
//   ink_session_dragging: mid-drag, the stroke and its frame 60 points right and 40 up;
//   ink_session_moved: released there, the same.
#include <gtest/gtest.h>

#include <algorithm>

#include "canvas/editor/ink/ink.hpp"
#include "canvas/interaction/pointer.hpp"
#include "canvas/interaction/tests/canvas_snapshot.hpp"
#include "canvas/interaction/tests/canvas_store_check.hpp"
#include "canvas/interaction/tests/layers_page.hpp"

namespace {
namespace ink_session_test {

using namespace canvas;
using namespace canvas::testing;

// A stroke from `from` rightwards in ten steps, the pressure rising from 0.1 to 0.9.
void stroke_with_pressure(PageCanvas& canvas, Pointer& pointer, draw::Point from) {
  canvas.pressure = 0.1f;
  expect_succeeded(pointer.press(from));
  for (int i = 1; i <= 10; ++i) {
    canvas.pressure = 0.1f + 0.08f * static_cast<float>(i);
    (void)pointer.move({from.x + 20.0f * static_cast<float>(i), from.y + (i % 2 == 0 ? 0.0f : 8.0f)});
  }
  expect_succeeded(pointer.release());
  canvas.pressure.reset();
}

TEST(InkSession, DrawnWithPressureErasedLassoedAndMoved) {
  LayersPage s = layers_page();
  auto canvas = layers_canvas(s);
  ASSERT_TRUE(canvas);
  Pointer pointer{*canvas};

  (void)set_tool(*canvas, canvas_tool::Pen{PenRecord{0xC05030, 150.0f, false}});
  stroke_with_pressure(*canvas, pointer, {80, 430});
  stroke_with_pressure(*canvas, pointer, {80, 500});
  ASSERT_EQ(drawings_of(*canvas).size(), 2u);
  const ExGuid upper = drawings_of(*canvas)[0]->id, lower = drawings_of(*canvas)[1]->id;
  for (const onestore::Ink* ink : drawings_of(*canvas)) {
    ASSERT_EQ(ink->strokes.size(), 1u);
    EXPECT_EQ(ink->strokes[0].pressure.size(), ink->strokes[0].points.size());
  }
  EXPECT_TRUE(matches_canvas_snapshot(*canvas, "ink_session_drawn"));
  expect_stored(s.page, *canvas);

  (void)set_tool(*canvas, canvas_tool::Eraser{});
  expect_succeeded(pointer.press({140, 425}));
  (void)pointer.move({140, 445});
  expect_succeeded(pointer.release());
  ASSERT_EQ(drawings_of(*canvas).size(), 1u);
  EXPECT_EQ(drawings_of(*canvas)[0]->id, lower);
  EXPECT_NE(drawings_of(*canvas)[0]->id, upper);
  EXPECT_TRUE(matches_canvas_snapshot(*canvas, "ink_session_erased"));
  expect_stored(s.page, *canvas);

  (void)set_tool(*canvas, canvas_tool::Lasso{});
  expect_succeeded(pointer.press({60, 480}));
  for (const draw::Point p : {draw::Point{300, 480}, {300, 530}, {60, 530}}) (void)pointer.move(p);
  expect_succeeded(pointer.release());
  ASSERT_EQ(canvas->selected_drawings, std::vector<ExGuid>{lower});
  EXPECT_TRUE(matches_canvas_snapshot(*canvas, "ink_session_lassoed"));
  expect_stored(s.page, *canvas);

  const std::optional<PageRect> before = selected_drawings_bounds(canvas->editor.objects, canvas->selected_drawings, {});
  ASSERT_TRUE(before);
  // The selection tool drags what the lasso selected; the tool's change drops the selection, so it is
  // given back as the lasso left it.
  (void)set_tool(*canvas, canvas_tool::SelectType{});
  canvas->selected_drawings = {lower};
  const draw::Point inside{(before->x0 + before->x1) / 2, (before->y0 + before->y1) / 2};
  expect_succeeded(pointer.press(inside));
  (void)pointer.move({inside.x + 30, inside.y - 20});
  (void)pointer.move({inside.x + 60, inside.y - 40});
  // Mid-drag the stroke and its frame are drawn where the drag would leave them.
  EXPECT_TRUE(matches_canvas_snapshot(*canvas, "ink_session_dragging"));
  expect_succeeded(pointer.release());
  const std::optional<PageRect> after = selected_drawings_bounds(canvas->editor.objects, canvas->selected_drawings, {});
  ASSERT_TRUE(after);
  EXPECT_NEAR(after->x0 - before->x0, 60, 1e-3);
  EXPECT_NEAR(after->y0 - before->y0, -40, 1e-3);
  EXPECT_TRUE(matches_canvas_snapshot(*canvas, "ink_session_moved"));
  expect_stored(s.page, *canvas);
}

}  // namespace ink_session_test
}  // namespace
