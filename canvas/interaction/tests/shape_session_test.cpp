// The shape tool driven through the pointer's entry points only: each kind it offers is pressed, dragged
// and released on a real page, becomes one drawing of one undo step, and the page operations handed over
// are applied to the stored page, which must show what the canvas shows. Drawn headless and compared with
// testdata/canvas/:
//   shape_session_dragging: halfway through the ellipse's drag, its preview a quarter of its final box,
//     beside the three shapes already drawn (a line, an arrow, a highlighter rectangle);
//   shape_session_drawn: the four shapes on the page below the outlines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "canvas/editor/ink/ink.hpp"
#include "canvas/interaction/commands.hpp"
#include "canvas/interaction/pointer.hpp"
#include "canvas/interaction/tests/canvas_snapshot.hpp"
#include "canvas/interaction/tests/canvas_store_check.hpp"
#include "canvas/interaction/tests/layers_page.hpp"

namespace {
namespace shape_session_test {

using namespace canvas;
using namespace canvas::testing;

struct ShapeCase {
  const char* name;
  ShapeRecord record;
  draw::Point from, to;
  std::size_t strokes;       // the paths the kind is made of
  std::size_t first_points;  // the points of its first path
  bool closed;               // a rectangle or ellipse, described by its box
};

const float kUnit = 72.0f / 2540.0f;

const ShapeCase kShapes[] = {
    {"line", {0x2050C0, 50.0f, false, 0}, {40, 360}, {130, 450}, 1, 2, false},
    // Drawn from right to left: the arrow's head is at the release.
    {"arrow", {0xC03020, 80.0f, false, 1}, {240, 450}, {150, 360}, 2, 2, false},
    {"highlighter rectangle", {0xF0D000, 400.0f, true, 2}, {260, 360}, {350, 450}, 1, 5, true},
    {"ellipse without a colour", {std::nullopt, 50.0f, false, 3}, {460, 450}, {370, 360}, 1, 51, true},
};

TEST(ShapeSession, EveryKindDrawnByThePointerIsOneStoredDrawingOfOneUndoStep) {
  LayersPage s = layers_page();
  auto canvas = layers_canvas(s);
  ASSERT_TRUE(canvas);
  Pointer pointer{*canvas};

  for (const ShapeCase& c : kShapes) {
    SCOPED_TRACE(c.name);
    (void)set_tool(*canvas, canvas_tool::Shape{c.record});
    const std::size_t before = drawings_of(*canvas).size();
    const std::size_t undo_steps = canvas->editor.undo.size();
    expect_succeeded(pointer.press(c.from));
    // The end follows the pointer; nothing is on the page until the release.
    (void)pointer.move({(c.from.x + c.to.x) / 2, (c.from.y + c.to.y) / 2});
    ASSERT_EQ(drawings_of(*canvas).size(), before);
    if (c.record.kind == 3) {
      EXPECT_TRUE(matches_canvas_snapshot(*canvas, "shape_session_dragging"));
    }
    (void)pointer.move(c.to);
    const draw::Point start = snap_point(*canvas, page_point(*canvas, window_of(*canvas, c.from)));
    const draw::Point end = snap_point(*canvas, page_point(*canvas, window_of(*canvas, c.to)));
    expect_succeeded(pointer.release());
    EXPECT_FALSE(canvas->stroke);

    ASSERT_EQ(drawings_of(*canvas).size(), before + 1);
    EXPECT_EQ(canvas->editor.undo.size(), undo_steps + 1);
    const onestore::Ink& ink = *drawings_of(*canvas).back();
    ASSERT_EQ(ink.strokes.size(), c.strokes);
    ASSERT_TRUE(ink.shape);
    EXPECT_EQ(std::holds_alternative<onestore::ink_shape::Closed>(*ink.shape), c.closed);
    const onestore::InkStroke& first = ink.strokes.front();
    ASSERT_EQ(first.points.size(), c.first_points);
    // The pen as the shape record gives it, in stroke units.
    EXPECT_FLOAT_EQ(first.width, in_stroke_units(c.record.width * kUnit));
    EXPECT_FLOAT_EQ(first.height, c.record.highlighter ? kHighlighterTipHeight : first.width);
    EXPECT_EQ(first.color, c.record.color);
    EXPECT_EQ(first.transparency.has_value(), c.record.highlighter);
    for (const onestore::InkStroke& stroke : ink.strokes) {
      EXPECT_TRUE(stroke.pressure.empty());
      for (const auto& [x, y] : stroke.points) {
        EXPECT_FLOAT_EQ(x, in_stroke_units(x));
        EXPECT_FLOAT_EQ(y, in_stroke_units(y));
      }
    }
    // Every path lies in the snapped box from the press to the release (an arrow's head may reach past
    // the shaft's end by its arms only).
    const float x0 = std::min(start.x, end.x), x1 = std::max(start.x, end.x);
    const float y0 = std::min(start.y, end.y), y1 = std::max(start.y, end.y);
    for (const auto& [x, y] : first.points) {
      EXPECT_GE(x, x0 - kUnit);
      EXPECT_LE(x, x1 + kUnit);
      EXPECT_GE(y, y0 - kUnit);
      EXPECT_LE(y, y1 + kUnit);
    }
    if (!c.closed) {
      EXPECT_NEAR(first.points.front().first, start.x, kUnit);
      EXPECT_NEAR(first.points.front().second, start.y, kUnit);
      EXPECT_NEAR(first.points.back().first, end.x, kUnit);
      EXPECT_NEAR(first.points.back().second, end.y, kUnit);
    }
    expect_stored(s.page, *canvas);

    // One undo takes the whole shape off the page and the store follows; a redo puts it back.
    expect_succeeded(undo_redo(*canvas, false));
    EXPECT_EQ(drawings_of(*canvas).size(), before);
    expect_stored(s.page, *canvas);
    expect_succeeded(undo_redo(*canvas, true));
    ASSERT_EQ(drawings_of(*canvas).size(), before + 1);
    EXPECT_EQ(drawings_of(*canvas).back()->id, ink.id);
    expect_stored(s.page, *canvas);
  }
  EXPECT_TRUE(matches_canvas_snapshot(*canvas, "shape_session_drawn"));
}

TEST(ShapeSession, AShapeReleasedUnderAnotherToolDrawsNothing) {
  LayersPage s = layers_page();
  auto canvas = layers_canvas(s);
  ASSERT_TRUE(canvas);
  Pointer pointer{*canvas};
  (void)set_tool(*canvas, canvas_tool::Shape{});
  expect_succeeded(pointer.press({40, 360}));
  (void)pointer.move({130, 450});
  // A stroke whose tool is no longer the shape tool at the release adds nothing.
  canvas->tool = canvas_tool::Eraser{};
  EXPECT_EQ(pointer.release().flags(), kNoFlags);
  EXPECT_TRUE(drawings_of(*canvas).empty());
  expect_stored(s.page, *canvas);
}

}  // namespace shape_session_test
}  // namespace
