// The frame's page drawing of a canvas: snapshots of a page with every layer present, each gesture
// brought about through the pointer's entry points and left in progress (the focused picture's frame
// with the play button under the pointer and the lasso's selection framed, on light and dark pages; the
// space tool mid-drag; an outline being dragged; an outline's width being changed; a picture resized by
// its handle; an ink stroke being drawn with pressure; a lasso being drawn); the pointer preview (hover,
// none with the space tool armed, the dragged outline's offset); and the frame's rules read from its
// primitives: a focused object that is gone fails the frame, a placeholder without a size is framed
// 160 points wide, a lasso of n points draws n − 1 segments, an outline begun on empty page shows its
// caret, the space tool's line follows the viewport's edges before a drag and its band stops where
// space can no longer be removed.
//
// Compared with testdata/canvas/:
//   canvas_layers_focus_{light,dark}: rule lines, both outlines, the picture framed with eight handles,
//     the play button beside "written while recording", the ink drawing framed by the lasso's selection;
//   canvas_space_drag: the band from between the outlines 60 points down, its arrow, the second outline's
//     and the objects' rectangles moved with it, the two guide lines;
//   canvas_outline_drag: the second outline framed and drawn 80 points right and 40 down;
//   canvas_outline_resize: the first outline's width preview, its frame 90 points wider;
//   canvas_picture_resize: the picture framed at its new size, drawn there;
//   canvas_ink_preview: a pen stroke thickening with its pressure;
//   canvas_lasso: an ink drawing and the grey lasso path around it.
#include "canvas/interaction/page_primitives.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "canvas/editor/geometry.hpp"
#include "canvas/editor/space/space.hpp"
#include "canvas/interaction/pointer.hpp"
#include "canvas/interaction/tests/canvas_snapshot.hpp"
#include "canvas/interaction/tests/layers_page.hpp"

namespace {
namespace page_primitives_test {

using namespace canvas;
using namespace canvas::testing;

// The play button beside the recorded paragraph, from the page's own queries.
draw::Point play_button_centre(const PageCanvas& canvas, const LayersPage& s) {
  const EditableOutline& outline = outline_named(canvas, s.first);
  const ParagraphLayout& paragraph = outline.layout.paragraphs.at(1);
  const float y = outline.y.value_or(0) + paragraph.y + paragraph.text_layout.lines.at(0).height / 2;
  const float right = outline.x.value_or(0) + paragraph.x - 24;
  return {right - 5.25f, y};
}

// The middle of an outline's grab bar.
draw::Point grab_bar_of(const PageCanvas& canvas, const ExGuid& identity) {
  const OutlineFrame frame = outline_frame_rect(outline_named(canvas, identity), canvas.scale / canvas.zoom);
  return {(frame.x0 + frame.x1) / 2, (frame.y0 + frame.yb) / 2};
}

// A pen stroke drawn with pressure and released: a drawing on the page, blue (red in the low byte).
void pen_stroke(PageCanvas& canvas, Pointer& pointer) {
  (void)set_tool(canvas, canvas_tool::Pen{PenRecord{0xC05030, 120.0f, false}});
  canvas.pressure = 0.4f;
  expect_succeeded(pointer.press({100, 420}));
  for (const draw::Point p : {draw::Point{130, 440}, {160, 425}, {190, 450}, {220, 430}}) (void)pointer.move(p);
  expect_succeeded(pointer.release());
  canvas.pressure.reset();
}

void lasso_around_ink(PageCanvas& canvas, Pointer& pointer, bool release) {
  (void)set_tool(canvas, canvas_tool::Lasso{});
  (void)pointer.press({85, 400});
  for (const draw::Point p : {draw::Point{240, 395}, {245, 470}, {90, 475}}) (void)pointer.move(p);
  if (release) (void)pointer.release();
}

struct Snapshot {
  const char* name;
  const PageColors* colors;
  std::function<void(PageCanvas&, Pointer&, const LayersPage&)> steps;
};

void focus_steps(PageCanvas& canvas, Pointer& pointer, const LayersPage& s) {
  expect_succeeded(pointer.click({360, 140}));
  ASSERT_EQ(canvas.focus, ObjectFocus{object_focus::Picture{s.picture}});
  pen_stroke(canvas, pointer);
  lasso_around_ink(canvas, pointer, true);
  ASSERT_EQ(canvas.selected_drawings.size(), 1u);
  EXPECT_EQ(canvas.focus, ObjectFocus{object_focus::Picture{s.picture}});  // the tools leave the focus
  (void)pointer.move(play_button_centre(canvas, s));
  ASSERT_TRUE(play_button_at(canvas, pointer_page_point(canvas)));
}

const Snapshot kSnapshots[] = {
    {"canvas_layers_focus_light", &kSnapshotLight, focus_steps},
    {"canvas_layers_focus_dark", &kSnapshotDark, focus_steps},
    {"canvas_space_drag", &kSnapshotLight,
     [](PageCanvas& canvas, Pointer& pointer, const LayersPage&) {
       (void)begin_insert_space(canvas);
       expect_succeeded(pointer.press({200, 220}));
       (void)pointer.move({200, 280});
       ASSERT_TRUE(std::holds_alternative<pointer_mode::InsertingSpace>(canvas.pointer_mode));
       EXPECT_EQ(std::get<pointer_mode::InsertingSpace>(canvas.pointer_mode).axis, 1);
     }},
    {"canvas_outline_drag", &kSnapshotLight,
     [](PageCanvas& canvas, Pointer& pointer, const LayersPage& s) {
       const draw::Point bar = grab_bar_of(canvas, s.second);
       expect_succeeded(pointer.press(bar));
       (void)pointer.move({bar.x + 80, bar.y + 40});
       ASSERT_TRUE(std::holds_alternative<pointer_mode::MovingOutline>(canvas.pointer_mode));
       EXPECT_FALSE(std::get<pointer_mode::MovingOutline>(canvas.pointer_mode).pending);
     }},
    {"canvas_outline_resize", &kSnapshotLight,
     [](PageCanvas& canvas, Pointer& pointer, const LayersPage& s) {
       const PageRect b = outline_bounds(outline_named(canvas, s.first));
       const float px = canvas.scale / canvas.zoom;
       const draw::Point handle{b.x1 + 8 * px, (b.y0 + b.y1) / 2};
       expect_succeeded(pointer.press(handle));
       ASSERT_TRUE(std::holds_alternative<pointer_mode::ResizingOutline>(canvas.pointer_mode));
       (void)pointer.move({handle.x + 90, handle.y});
       ASSERT_TRUE(std::get<pointer_mode::ResizingOutline>(canvas.pointer_mode).preview);
     }},
    {"canvas_picture_resize", &kSnapshotLight,
     [](PageCanvas& canvas, Pointer& pointer, const LayersPage& s) {
       expect_succeeded(pointer.click({360, 140}));
       ASSERT_EQ(canvas.focus, ObjectFocus{object_focus::Picture{s.picture}});
       const float px = canvas.scale / canvas.zoom;
       expect_succeeded(pointer.press({420 + 5 * px, 180 + 5 * px}));  // the bottom-right handle
       (void)pointer.move({480, 220});
       ASSERT_TRUE(object_drag_preview(canvas));
     }},
    {"canvas_ink_preview", &kSnapshotLight,
     [](PageCanvas& canvas, Pointer& pointer, const LayersPage&) {
       (void)set_tool(canvas, canvas_tool::Pen{PenRecord{0xC04020, 200.0f, false}});
       canvas.pressure = 0.05f;
       expect_succeeded(pointer.press({80, 430}));
       for (int i = 1; i <= 12; ++i) {
         canvas.pressure = 0.05f + 0.08f * static_cast<float>(i);
         (void)pointer.move({80 + 25.0f * static_cast<float>(i), 430 + 20 * std::sin(static_cast<float>(i) / 2)});
       }
       ASSERT_TRUE(canvas.stroke);
     }},
    {"canvas_lasso", &kSnapshotLight,
     [](PageCanvas& canvas, Pointer& pointer, const LayersPage&) {
       pen_stroke(canvas, pointer);
       lasso_around_ink(canvas, pointer, false);
       ASSERT_TRUE(canvas.stroke);
     }},
};

TEST(PagePrimitives, SnapshotsOfEveryLayer) {
  for (const Snapshot& snapshot : kSnapshots) {
    SCOPED_TRACE(snapshot.name);
    LayersPage s = layers_page();
    auto canvas = layers_canvas(s);
    ASSERT_TRUE(canvas);
    Pointer pointer{*canvas};
    snapshot.steps(*canvas, pointer, s);
    EXPECT_TRUE(matches_canvas_snapshot(*canvas, snapshot.name, *snapshot.colors));
  }
}

// --- Rules read from the primitives ---

bool is_grey_segment(const draw::RenderPrimitive& p) {
  const auto* line = std::get_if<draw::primitive::Line>(&p);
  return line && line->round_ends && line->colour == draw::srgb8_to_linear(128, 128, 128);
}

TEST(PagePrimitives, ThePointerPreview) {
  struct Case {
    const char* name;
    bool armed;
    draw::Point at;
    bool hovers_second;
  };
  const Case cases[] = {
      {"over the second outline's text", false, {80, 268}, true},
      {"the same with the space tool armed", true, {80, 268}, false},
      {"over empty page", false, {200, 640}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LayersPage s = layers_page();
    auto canvas = layers_canvas(s);
    ASSERT_TRUE(canvas);
    if (c.armed) (void)begin_insert_space(*canvas);
    (void)pointer_moved(*canvas, window_of(*canvas, c.at));
    const PointerPreview preview = pointer_preview(*canvas);
    EXPECT_FALSE(preview.object);
    if (c.hovers_second) {
      ASSERT_TRUE(std::holds_alternative<outline_preview::Hover>(preview.outline));
      EXPECT_EQ(std::get<outline_preview::Hover>(preview.outline).outline, s.second);
    } else {
      EXPECT_TRUE(std::holds_alternative<std::monostate>(preview.outline));
    }
  }
  // Dragged by its grab bar: the offset from its stored place to where it would land.
  LayersPage s = layers_page();
  auto canvas = layers_canvas(s);
  ASSERT_TRUE(canvas);
  Pointer pointer{*canvas};
  const draw::Point bar = grab_bar_of(*canvas, s.second);
  expect_succeeded(pointer.press(bar));
  (void)pointer.move({bar.x + 80, bar.y + 40});
  const std::optional<OutlineDragPlace> place = drag_preview(*canvas);
  ASSERT_TRUE(place);
  const PointerPreview preview = pointer_preview(*canvas);
  ASSERT_TRUE(std::holds_alternative<outline_preview::OutlineMove>(preview.outline));
  const auto& move = std::get<outline_preview::OutlineMove>(preview.outline);
  EXPECT_EQ(move.outline, s.second);
  EXPECT_EQ(move.offset, (draw::Point{place->position.x - 60, place->position.y - 260}));
}

TEST(PagePrimitives, AFocusedObjectThatIsGoneFailsTheFrame) {
  struct Case {
    const char* name;
    bool picture;
    const char* text;
  };
  const Case cases[] = {
      {"picture", true, "The selected picture is missing."},
      {"file", false, "The selected file is missing."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LayersPage s = layers_page();
    auto canvas = layers_canvas(s);
    ASSERT_TRUE(canvas);
    const ExGuid target = c.picture ? s.picture : s.file;
    set_focus(*canvas, c.picture ? ObjectFocus{object_focus::Picture{target}} : ObjectFocus{object_focus::File{target}});
    ASSERT_TRUE(page_primitives(*canvas, kSnapshotLight));
    // Another edit takes it off the page while it keeps the focus.
    std::erase_if(canvas->editor.objects, [&](const CanvasObject& object) {
      const auto* picture = std::get_if<canvas_object::Picture>(&object);
      const auto* file = std::get_if<canvas_object::File>(&object);
      return (picture && picture->image.id == target) || (file && file->attachment.id == target);
    });
    if (canvas->pictures && canvas->pictures->set.objects) canvas->pictures->set.objects = canvas->editor.objects;
    auto drawn = page_primitives(*canvas, kSnapshotLight);
    ASSERT_FALSE(drawn);
    EXPECT_EQ(display_text(drawn.error()), c.text);
  }
}

TEST(PagePrimitives, APlaceholderWithoutASizeIsFramedAt160Points) {
  LayersPage s = layers_page();
  auto canvas = layers_canvas(s);
  ASSERT_TRUE(canvas);
  set_focus(*canvas, object_focus::Placeholder{0});
  auto drawn = page_primitives(*canvas, kSnapshotLight);
  ASSERT_TRUE(drawn);
  std::vector<draw::Rectangle> bars;
  for (const auto& p : *drawn) {
    const auto* rect = std::get_if<draw::primitive::Rect>(&p);
    if (rect && rect->colour == draw::LinearRgba{0.25f, 0.45f, 0.7f, 1.0f}) bars.push_back(rect->rect);
  }
  ASSERT_EQ(bars.size(), 4u);
  const float d = 2 / canvas->zoom;
  const draw::Rectangle& top = bars[0];
  EXPECT_FLOAT_EQ(top.x0, 300);
  EXPECT_FLOAT_EQ(top.y0, 380);
  EXPECT_FLOAT_EQ(top.x1 - top.x0, 160);
  EXPECT_FLOAT_EQ(top.y1 - top.y0, d);
  // At least 42 points tall, more when the label needs it.
  const draw::Rectangle& left = bars[2];
  EXPECT_GE(left.y1 - left.y0, 42);
  EXPECT_FLOAT_EQ(left.x1 - left.x0, d);
  EXPECT_FLOAT_EQ(bars[1].y1, left.y1);
  EXPECT_FLOAT_EQ(bars[3].x1, top.x1);
}

TEST(PagePrimitives, ALassoOfNPointsDrawsNMinusOneSegments) {
  LayersPage s = layers_page();
  auto canvas = layers_canvas(s);
  ASSERT_TRUE(canvas);
  Pointer pointer{*canvas};
  (void)set_tool(*canvas, canvas_tool::Lasso{});
  (void)pointer.press({100, 400});
  const draw::Point more[] = {{150, 400}, {150, 450}, {100, 450}};
  for (std::size_t n = 1; n <= 4; ++n) {
    if (n > 1) (void)pointer.move(more[n - 2]);
    auto drawn = page_primitives(*canvas, kSnapshotLight);
    ASSERT_TRUE(drawn);
    EXPECT_EQ(std::ranges::count_if(*drawn, is_grey_segment), static_cast<std::ptrdiff_t>(n - 1)) << n << " points";
  }
}

// The last two primitives of a frame with the space tool are its guide lines.
std::pair<draw::Rectangle, draw::Rectangle> guides_of(const std::vector<draw::RenderPrimitive>& drawn) {
  EXPECT_GE(drawn.size(), 2u);
  return {std::get<draw::primitive::Rect>(drawn[drawn.size() - 2]).rect, std::get<draw::primitive::Rect>(drawn.back()).rect};
}

TEST(PagePrimitives, TheArmedSpaceToolFollowsTheViewportsEdges) {
  struct Case {
    const char* name;
    float window_x;
    bool vertical_line;
  };
  // 48 pixels at scale 1 from either edge of the 640-pixel viewport.
  const Case cases[] = {
      {"left edge", 20, true}, {"just inside the left band", 47.5f, true}, {"middle", 320, false},
      {"just inside the right band", 592.5f, true}, {"right edge", 630, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LayersPage s = layers_page();
    auto canvas = layers_canvas(s);
    ASSERT_TRUE(canvas);
    (void)begin_insert_space(*canvas);
    (void)pointer_moved(*canvas, {c.window_x, 600});
    auto drawn = page_primitives(*canvas, kSnapshotLight);
    ASSERT_TRUE(drawn);
    const auto [start, end] = guides_of(*drawn);
    EXPECT_EQ(start, end);  // no drag: one line
    const float px = canvas->scale / canvas->zoom;
    const draw::Point p = pointer_page_point(*canvas);
    if (c.vertical_line) {
      EXPECT_FLOAT_EQ(start.x1 - start.x0, px);
      EXPECT_FLOAT_EQ((start.x0 + start.x1) / 2, p.x);
    } else {
      EXPECT_FLOAT_EQ(start.y1 - start.y0, px);
      EXPECT_FLOAT_EQ((start.y0 + start.y1) / 2, p.y);
    }
  }
}

TEST(PagePrimitives, TheSpaceBandStopsWhereSpaceCanNoLongerBeRemoved) {
  LayersPage s = layers_page();
  auto canvas = layers_canvas(s);
  ASSERT_TRUE(canvas);
  Pointer pointer{*canvas};
  (void)begin_insert_space(*canvas);
  expect_succeeded(pointer.press({200, 220}));
  const SpaceTargets targets = space_targets(canvas->editor, 1, 220);
  ASSERT_TRUE(std::isfinite(targets.limit));
  ASSERT_LT(targets.limit, 220.0f);
  struct Step {
    float y;
    float band_end;
  };
  const Step steps[] = {{260, 260}, {220, 220}, {(220 + targets.limit) / 2, (220 + targets.limit) / 2},
                        {targets.limit - 30, targets.limit}, {20, targets.limit}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.y);
    (void)pointer.move({200, step.y});
    auto drawn = page_primitives(*canvas, kSnapshotLight);
    ASSERT_TRUE(drawn);
    const auto [start, end] = guides_of(*drawn);
    EXPECT_FLOAT_EQ((start.y0 + start.y1) / 2, 220);
    EXPECT_NEAR((end.y0 + end.y1) / 2, step.band_end, 1e-3);
  }
}

TEST(PagePrimitives, AnOutlineBegunOnEmptyPageShowsItsCaret) {
  LayersPage s = layers_page();
  auto canvas = layers_canvas(s);
  ASSERT_TRUE(canvas);
  Pointer pointer{*canvas};
  const draw::Point empty{150, 620};
  const auto carets_near = [&] {
    auto drawn = page_primitives(*canvas, kSnapshotLight);
    EXPECT_TRUE(drawn);
    std::size_t n = 0;
    // The caret: a filled bar one pixel wide with round ends.
    const float px = canvas->scale / canvas->zoom;
    for (const auto& p : drawn ? *drawn : std::vector<draw::RenderPrimitive>{}) {
      const auto* bar = std::get_if<draw::primitive::Box>(&p);
      if (bar && bar->style == draw::primitive::BoxStyle::Fill && std::fabs(bar->rect.x1 - bar->rect.x0 - px) < 1e-4 &&
          bar->rx == px / 2 && std::fabs(bar->rect.x0 - empty.x) < 20 && std::fabs(bar->rect.y0 - empty.y) < 20) {
        ++n;
      }
    }
    return n;
  };
  EXPECT_EQ(carets_near(), 0u);
  expect_succeeded(pointer.click(empty));
  ASSERT_TRUE(std::holds_alternative<active_outline_kind::New>(canvas->editor.active));
  EXPECT_EQ(carets_near(), 1u);
}

}  // namespace page_primitives_test
}  // namespace
