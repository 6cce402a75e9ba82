// Ink drawings: the stroke a pen stores, the drawing under a point, lassos and the selection's rectangles;
// and the edits (a pen drawing added, strokes erased, drawings deleted and moved) on a real page, each one
// undo step that undoes and redoes exactly, whose page operations the store applies, to the page model and
// to a section its writer made, giving the drawings the editor shows.
//
// Sections: the page; the pen's stroke; geometry; edits and the store; edge cases of the edits.
#include "canvas/editor/ink/ink.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "canvas/editor/journal.hpp"
#include "canvas/editor/page_changes.hpp"
#include "canvas/editor/tests/editor_edits_fixture.hpp"
#include "canvas/editor/tests/editor_fixture.hpp"
#include "canvas/editor/tests/editor_store_fixture.hpp"
#include "onestore/onestore.hpp"

namespace {
namespace ink_test {

using namespace canvas;
using namespace canvas::testing;
namespace op = onestore::page_op;

// --- The page ---

constexpr float kRadius = 4.0f;  // the eraser's and the pointer's reach at 100 %, points

// A pen stroke as the pen tool stores it: 100 hundredths of a millimetre wide, red.
onestore::InkStroke pen(std::vector<draw::Point> points, std::vector<float> pressures = {}) {
  auto stroke = make_ink_stroke(0x0000FF, 100.0f, false, points, pressures);
  EXPECT_TRUE(stroke) << "no identity for a stroke";
  return stroke ? *stroke : onestore::InkStroke{};
}

onestore::Ink drawing(Ids& ids, std::vector<onestore::InkStroke> strokes, std::optional<float> x = std::nullopt,
                      std::optional<float> y = std::nullopt) {
  onestore::Ink ink;
  ink.id = ids.next();
  ink.layout.x = x;
  ink.layout.y = y;
  ink.strokes = std::move(strokes);
  return ink;
}

// A body outline and three drawings: A, one stroke from (100, 300) to (140, 300); B at (100, 400), three
// strokes 40 points long at its y 0, 20 and 40; C without a position, a stroke from (300, 300) to
// (340, 300) drawn with pressure. The title last, where the store keeps it.
struct InkPage {
  Ids ids;
  onestore::Page page;
  ExGuid a, b, c;
};

InkPage ink_page() {
  InkPage s;
  onestore::Ink a = drawing(s.ids, {pen({{0, 0}, {40, 0}})}, 100.0f, 300.0f);
  onestore::Ink b = drawing(s.ids, {pen({{0, 0}, {40, 0}}), pen({{0, 20}, {40, 20}}), pen({{0, 40}, {40, 40}})},
                            100.0f, 400.0f);
  onestore::Ink c = drawing(s.ids, {pen({{300, 300}, {340, 300}}, {0.25f, 0.75f})});
  s.a = a.id;
  s.b = b.id;
  s.c = c.id;
  s.page = page_of({text_outline(s.ids, {"Notes"}), std::move(a), std::move(b), std::move(c),
                    title_object(s.ids, "Ink")});
  return s;
}

std::vector<onestore::Ink> drawings_of(const PageEditor& editor) {
  std::vector<onestore::Ink> out;
  for (const CanvasObject& object : editor.objects) {
    if (const auto* d = std::get_if<canvas_object::Drawing>(&object)) out.push_back(d->ink);
  }
  return out;
}
std::vector<onestore::Ink> drawings_of(const onestore::Page& page) {
  std::vector<onestore::Ink> out;
  for (const onestore::PageObject& object : page.objects) {
    if (const auto* ink = std::get_if<onestore::Ink>(&object)) out.push_back(*ink);
  }
  return out;
}

onestore::Ink drawing_in(const PageEditor& editor, const ExGuid& id) {
  for (onestore::Ink& ink : drawings_of(editor)) {
    if (ink.id == id) return ink;
  }
  ADD_FAILURE() << "no such drawing";
  return {};
}

std::uint64_t index_of_drawing(const PageEditor& editor, const ExGuid& id) {
  for (std::uint64_t i = 0; i < editor.objects.size(); ++i) {
    const auto* d = std::get_if<canvas_object::Drawing>(&editor.objects[i]);
    if (d && d->ink.id == id) return i;
  }
  ADD_FAILURE() << "no such drawing";
  return 0;
}

// The store keeps positions in its own units; strokes it keeps as the pen stored them. `reordered`: the
// strokes compared regardless of order (a stroke put back between others is appended by the store).
void expect_same_drawings(const std::vector<onestore::Ink>& stored, const std::vector<onestore::Ink>& shown,
                          bool reordered = false) {
  ASSERT_EQ(stored.size(), shown.size()) << "the store holds another number of drawings";
  for (std::size_t i = 0; i < shown.size(); ++i) {
    SCOPED_TRACE("drawing " + std::to_string(i));
    EXPECT_EQ(stored[i].id, shown[i].id);
    EXPECT_NEAR(stored[i].layout.x.value_or(0.0f), shown[i].layout.x.value_or(0.0f), 0.01f);
    EXPECT_NEAR(stored[i].layout.y.value_or(0.0f), shown[i].layout.y.value_or(0.0f), 0.01f);
    std::vector<onestore::InkStroke> kept = stored[i].strokes;
    std::vector<onestore::InkStroke> drawn = shown[i].strokes;
    if (reordered) {
      const auto by_id = [](const onestore::InkStroke& x, const onestore::InkStroke& y) { return x.id < y.id; };
      std::ranges::sort(kept, by_id);
      std::ranges::sort(drawn, by_id);
    }
    EXPECT_EQ(kept, drawn);
    EXPECT_EQ(stored[i].groups, shown[i].groups);
    EXPECT_EQ(stored[i].shape, shown[i].shape);
  }
}

// Everything an undo must give back: the editor's state as the edit tests compare it (without the
// pending operations and the journals' lengths) and every object's identity with its drawing.
struct InkState {
  EditorState editor;
  std::vector<std::optional<ExGuid>> objects;
  std::vector<onestore::Ink> drawings;
  friend bool operator==(const InkState&, const InkState&) = default;
};

std::optional<ExGuid> identity_of(const CanvasObject& object) {
  return std::visit(onestore::overloaded{
                        [](const canvas_object::Drawing& o) -> std::optional<ExGuid> { return o.ink.id; },
                        [](const canvas_object::Picture& o) -> std::optional<ExGuid> { return o.image.id; },
                        [](const canvas_object::File& o) -> std::optional<ExGuid> { return o.attachment.id; },
                        [](const canvas_object::OutlineRef& o) -> std::optional<ExGuid> { return o.outline; },
                        [](const auto&) -> std::optional<ExGuid> { return std::nullopt; },
                    },
                    object);
}

InkState ink_state(const PageEditor& editor) {
  InkState state{state_of(editor), {}, drawings_of(editor)};
  state.editor.ops.clear();
  state.editor.undo = 0;
  state.editor.redo = 0;
  for (const CanvasObject& object : editor.objects) state.objects.push_back(identity_of(object));
  return state;
}

// An undo bringing back a drawing or erased strokes renews their identities (the store keeps what it
// deleted): the state with those taken back, the objects' order paired with the drawings' own identities,
// their strokes' and their nested drawings' in order, and the stored objects' places found again.
InkState renewals_undone(InkState actual, const InkState& expected) {
  const auto listed = [](const InkState& state) {
    IdentityList out = state.objects;
    for (const onestore::Ink& ink : state.drawings) drawing_identities(ink, out);
    return out;
  };
  const auto back = renewed_identities(listed(actual), listed(expected));
  actual.objects = canvas::testing::renewals_undone(std::move(actual.objects), expected.objects);
  for (onestore::Ink& ink : actual.drawings) ink = canvas::testing::renewals_undone<onestore::json::Record<onestore::Ink>>(std::move(ink), back);
  for (std::size_t i = 0; i < std::min(actual.editor.objects.size(), expected.editor.objects.size()); ++i) {
    if (actual.editor.objects[i] || !expected.editor.objects[i]) continue;
    for (const onestore::Ink& ink : actual.drawings) {
      if (ink.id == expected.editor.objects[i]->identity) actual.editor.objects[i] = ObjectPosition{ink.layout.x, ink.layout.y, ink.id};
    }
  }
  actual.editor = canvas::testing::renewals_undone(std::move(actual.editor), expected.editor);
  return actual;
}

// --- The pen's stroke ---

TEST(MakeInkStroke, KeepsWhatTheStoreKeeps) {
  const auto units = [](float n) { return n * 72.0f / 2540.0f; };  // hundredths of a millimetre in points
  struct Case {
    const char* name;
    std::optional<std::uint32_t> color;
    float width;  // hundredths of a millimetre
    bool highlighter;
    std::vector<draw::Point> points;
    std::vector<float> pressures;
    std::vector<onestore::Point> stored_points;
    std::vector<float> stored_pressures;
    float stored_width;
    float stored_height;
  };
  // 10 and 20 points are 352.76 and 705.51 hundredths of a millimetre.
  const std::vector<Case> cases = {
      {"points in whole hundredths of a millimetre", 0x00FF00, 100.0f, false,
       {{10.0f, 20.0f}, {10.0f + units(0.3f), units(0.7f)}, {-units(0.7f), -units(1.2f)}}, {},
       {{units(353), units(706)}, {units(353), units(1)}, {units(-1), units(-1)}}, {}, units(100), units(100)},
      {"pressures in 1023 steps, clamped", std::nullopt, 53.0f, false, {{0, 0}, {0, 0}, {0, 0}, {0, 0}},
       {-0.2f, 0.5f, 0.25f, 1.7f}, {{0, 0}, {0, 0}, {0, 0}, {0, 0}},
       {0.0f, 512.0f / 1023.0f, 256.0f / 1023.0f, 1.0f}, units(53), units(53)},
      {"a width between units rounds", std::nullopt, 99.6f, false, {{0, 0}}, {}, {{0, 0}}, {}, units(100), units(100)},
      {"a highlighter's tall tip", 0x00FFFF, 500.0f, true, {{0, 0}}, {}, {{0, 0}}, {}, units(500), kHighlighterTipHeight},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto stroke = make_ink_stroke(c.color, c.width, c.highlighter, c.points, c.pressures);
    ASSERT_TRUE(stroke);
    EXPECT_EQ(stroke->points, c.stored_points);
    EXPECT_EQ(stroke->pressure, c.stored_pressures);
    EXPECT_FLOAT_EQ(stroke->width, c.stored_width);
    EXPECT_FLOAT_EQ(stroke->height, c.stored_height);
    EXPECT_EQ(stroke->color, c.color);
    EXPECT_EQ(stroke->transparency, c.highlighter ? std::optional<std::uint8_t>(127) : std::nullopt);
    EXPECT_EQ(stroke->pen_tip, c.highlighter ? std::optional<std::uint8_t>(1) : std::nullopt);
    EXPECT_EQ(stroke->raster_operation, c.highlighter ? std::optional<std::uint8_t>(9) : std::nullopt);
    // What the store would keep of it is what it is.
    EXPECT_EQ(onestore::normalized_stroke(*stroke), *stroke);
  }
  auto a = make_ink_stroke(std::nullopt, 100.0f, false, std::vector<draw::Point>{{0, 0}}, {});
  auto b = make_ink_stroke(std::nullopt, 100.0f, false, std::vector<draw::Point>{{0, 0}}, {});
  ASSERT_TRUE(a && b);
  EXPECT_NE(a->id, b->id);
}

// --- Geometry ---

// A stroke with its own pen and points, at a drawing position.
onestore::Ink plain_drawing(Ids& ids, std::vector<onestore::Point> points, float width, float height,
                            std::optional<float> x = std::nullopt, std::optional<float> y = std::nullopt) {
  onestore::InkStroke stroke;
  stroke.id = ids.next();
  stroke.points = std::move(points);
  stroke.width = width;
  stroke.height = height;
  onestore::Ink ink;
  ink.id = ids.next();
  ink.layout.x = x;
  ink.layout.y = y;
  ink.strokes.push_back(std::move(stroke));
  return ink;
}

TEST(DrawingAt, IsTheTopDrawingWithinHalfThePenAndTheRadius) {
  Ids ids;
  // Pen 2 × 2 and radius 4: a stroke is reached within 5 points.
  const onestore::Ink segment = plain_drawing(ids, {{0, 0}, {10, 0}}, 2, 2, 100.0f, 100.0f);
  const onestore::Ink dot = plain_drawing(ids, {{0, 0}}, 2, 2);
  const onestore::Ink tall = plain_drawing(ids, {{50, 50}}, 2, 6);  // half the larger side: 3
  const onestore::Ink empty = plain_drawing(ids, {}, 2, 2);
  onestore::Ink grouped;
  grouped.id = ids.next();
  grouped.layout.x = 200.0f;
  grouped.layout.y = 0.0f;
  grouped.groups.push_back(plain_drawing(ids, {{0, 0}, {0, 10}}, 2, 2));  // at the outer drawing's place
  const onestore::Ink over = plain_drawing(ids, {{5, 0}, {5, 10}}, 2, 2, 100.0f, 95.0f);
  const onestore::Image picture = picture_object(ids, 0, 0, 500, 500);

  struct Case {
    const char* name;
    std::vector<CanvasObject> objects;
    draw::Point point;
    float radius;
    std::optional<ExGuid> found;
  };
  const std::vector<Case> cases = {
      {"beside a segment, at exactly the reach", {canvas_object::Drawing{segment}}, {105, 105}, kRadius, segment.id},
      {"just beyond the reach", {canvas_object::Drawing{segment}}, {105, 105.01f}, kRadius, std::nullopt},
      {"past a segment's end", {canvas_object::Drawing{segment}}, {114, 103}, kRadius, segment.id},
      {"a stroke of one point", {canvas_object::Drawing{dot}}, {3, 4}, kRadius, dot.id},
      {"beyond a stroke of one point", {canvas_object::Drawing{dot}}, {3, 4.01f}, kRadius, std::nullopt},
      {"the larger pen side counts", {canvas_object::Drawing{tall}}, {50, 53}, 0.0f, tall.id},
      {"the larger pen side and no further", {canvas_object::Drawing{tall}}, {50, 53.01f}, 0.0f, std::nullopt},
      {"a stroke without points", {canvas_object::Drawing{empty}}, {0, 0}, kRadius, std::nullopt},
      {"a group's stroke at the drawing's place", {canvas_object::Drawing{grouped}}, {201, 5}, 0.0f, grouped.id},
      {"the later drawing lies on top", {canvas_object::Drawing{segment}, canvas_object::Drawing{over}}, {105, 100},
       kRadius, over.id},
      {"pictures are not drawings", {canvas_object::Picture{picture}}, {3, 4}, kRadius, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(drawing_at(c.objects, c.point, c.radius), c.found) << c.name;
  }
}

TEST(DrawingInLasso, TakesADrawingWithMoreThanHalfItsPointsInside) {
  Ids ids;
  // Four points at x 110, 120, 130 and 140 (y 10) of the drawing at (100, 0); with a group, a fifth at 150.
  onestore::Ink four = plain_drawing(ids, {{10, 10}, {20, 10}, {30, 10}, {40, 10}}, 1, 1, 100.0f, 0.0f);
  onestore::Ink five = four;
  five.groups.push_back(plain_drawing(ids, {{50, 10}}, 1, 1));
  const auto box = [](float left, float right) {
    return std::vector<draw::Point>{{left, 0}, {right, 0}, {right, 20}, {left, 20}};
  };
  struct Case {
    const char* name;
    std::vector<draw::Point> lasso;
    const onestore::Ink* ink;
    bool selected;
  };
  const std::vector<Case> cases = {
      {"all points", box(100, 200), &four, true},
      {"exactly half", box(100, 125), &four, false},
      {"one point more than half", box(100, 135), &four, true},
      {"exactly half of the drawing's own points", box(125, 155), &four, false},
      {"the group's point makes it more than half", box(125, 155), &five, true},
      {"two of five", box(100, 125), &five, false},
      {"an empty lasso", {}, &four, false},
      {"a lasso of one point", {{120, 10}}, &four, false},
      // A box with a box inside it traced the same way round: by the even-odd rule the inner box (points
      // at 120 and 130) is outside, so only half the points are inside.
      {"the even-odd rule",
       {{100, 0}, {160, 0}, {160, 20}, {100, 20}, {100, 0}, {115, 5}, {135, 5}, {135, 15}, {115, 15}, {115, 5}},
       &four, false},
  };
  for (const Case& c : cases) {
    const auto found = drawing_in_lasso(c.lasso, CanvasObject{canvas_object::Drawing{*c.ink}});
    EXPECT_EQ(found, c.selected ? std::optional<ExGuid>(c.ink->id) : std::nullopt) << c.name;
  }
  EXPECT_EQ(drawing_in_lasso(box(100, 200), CanvasObject{canvas_object::Drawing{plain_drawing(ids, {}, 1, 1)}}),
            std::nullopt)
      << "a drawing without points";
  EXPECT_EQ(drawing_in_lasso(box(100, 200), CanvasObject{canvas_object::Picture{picture_object(ids, 100, 0, 10, 10)}}),
            std::nullopt)
      << "a picture";
}

TEST(DrawingInLasso, OverAPageSelectsTheDrawingsItEncloses) {
  InkPage s = ink_page();
  const PageEditor editor = opened(s.page);
  // Around A and C (y 300), not B (y 400 to 440).
  const std::vector<draw::Point> lasso{{90, 290}, {350, 290}, {350, 310}, {90, 310}};
  std::vector<ExGuid> selected;
  for (const CanvasObject& object : editor.objects) {
    if (auto id = drawing_in_lasso(lasso, object)) selected.push_back(*id);
  }
  EXPECT_EQ(selected, (std::vector<ExGuid>{s.a, s.c}));
}

TEST(SelectedDrawings, RectanglesWithPenPressureAndTheDrag) {
  Ids ids;
  // Pen 2: half-side 1, times 1.5 × pressure + 0.25 where the stroke has a pressure.
  onestore::Ink pressed = plain_drawing(ids, {{10, 10}, {30, 10}}, 2, 2, 100.0f, 200.0f);
  pressed.strokes[0].pressure = {1.0f, 0.5f};  // factors 1.75 and 1
  const onestore::Ink unplaced = plain_drawing(ids, {{0, 0}}, 4, 2);  // half-side 2
  const onestore::Ink other = plain_drawing(ids, {{500, 500}}, 2, 2);
  const onestore::Ink empty = plain_drawing(ids, {}, 2, 2);
  const std::vector<CanvasObject> objects{canvas_object::Drawing{pressed}, canvas_object::Drawing{unplaced},
                                          canvas_object::Drawing{other}, canvas_object::Drawing{empty}};
  const PageRect pressed_rect{108.25f, 208.25f, 131.0f, 211.75f};

  EXPECT_EQ(drawing_rect(std::vector<ExGuid>{pressed.id}, std::nullopt, objects[0]), pressed_rect);
  EXPECT_EQ(drawing_rect(std::vector<ExGuid>{other.id}, std::nullopt, objects[0]), std::nullopt) << "not selected";
  EXPECT_EQ(drawing_rect(std::vector<ExGuid>{empty.id}, std::nullopt, objects[3]), std::nullopt) << "no points";

  const std::vector<ExGuid> selection{pressed.id, unplaced.id, empty.id};
  EXPECT_EQ(selected_drawings_bounds(objects, selection, std::nullopt), (PageRect{-2, -2, 131.0f, 211.75f}));
  // Only the dragged drawings move with the drag.
  const std::optional<DrawingDrag> drag = DrawingDrag{{unplaced.id}, 10.0f, -5.0f};
  EXPECT_EQ(drawing_rect(selection, drag, objects[1]), (PageRect{8, -7, 12, -3}));
  EXPECT_EQ(drawing_rect(selection, drag, objects[0]), pressed_rect);
  EXPECT_EQ(selected_drawings_bounds(objects, selection, drag), (PageRect{8, -7, 131.0f, 211.75f}));
  EXPECT_EQ(selected_drawings_bounds(objects, std::vector<ExGuid>{empty.id}, drag), std::nullopt);
  EXPECT_EQ(selected_drawings_bounds(objects, {}, drag), std::nullopt);
}

// --- Edits and the store ---

struct Case {
  const char* name;
  std::function<void(PageEditor&, const InkPage&)> steps;
  // After the undo the store holds a stroke put back between others last.
  bool undo_reorders = false;
};

std::vector<Case> cases() {
  return {
      {"a pen drawing with pressure added",
       [](PageEditor& editor, const InkPage&) {
         onestore::Ink ink;
         ink.id = *onestore::new_ex_guid();
         ink.strokes.push_back(pen({{50, 600}, {60, 610}, {70, 600}}, {0.2f, 0.5f, 0.9f}));
         ASSERT_TRUE(add_drawing(editor, ink));
         EXPECT_EQ(drawings_of(editor).back(), ink);
       }},
      {"the only stroke erased by an eraser jumping across it",
       [](PageEditor& editor, const InkPage& s) {
         EXPECT_TRUE(erase_at(editor, {110, 250}, {110, 350}, false, kRadius));
         EXPECT_EQ(drawings_of(editor).size(), 2u);
         EXPECT_EQ(pending_ops(editor), (std::vector<onestore::PageOp>{op::Delete{s.a}}));
       }},
      {"the last of three strokes erased",
       [](PageEditor& editor, const InkPage& s) {
         const onestore::Ink before = drawing_in(editor, s.b);
         EXPECT_TRUE(erase_at(editor, {120, 440}, {120, 440}, false, kRadius));
         EXPECT_EQ(drawing_in(editor, s.b).strokes, (std::vector<onestore::InkStroke>{before.strokes[0], before.strokes[1]}));
         EXPECT_EQ(pending_ops(editor), (std::vector<onestore::PageOp>{op::Strokes{s.b, {}, {before.strokes[2].id}}}));
       }},
      {"the middle one of three strokes erased",
       [](PageEditor& editor, const InkPage& s) {
         const onestore::Ink before = drawing_in(editor, s.b);
         EXPECT_TRUE(erase_at(editor, {120, 420}, {120, 420}, false, kRadius));
         EXPECT_EQ(pending_ops(editor), (std::vector<onestore::PageOp>{op::Strokes{s.b, {}, {before.strokes[1].id}}}));
       },
       true},
      {"an eraser drag over three drawings",
       [](PageEditor& editor, const InkPage& s) {
         const onestore::Ink b = drawing_in(editor, s.b);
         EXPECT_TRUE(erase_at(editor, {120, 300}, {120, 300}, false, kRadius));  // A
         EXPECT_TRUE(erase_at(editor, {120, 300}, {120, 400}, true, kRadius));   // B's first stroke
         EXPECT_FALSE(erase_at(editor, {120, 400}, {200, 300}, true, kRadius));  // nothing more there
         EXPECT_TRUE(erase_at(editor, {200, 300}, {320, 300}, true, kRadius));   // C
         EXPECT_EQ(drawings_of(editor).size(), 1u);
         EXPECT_EQ(drawing_in(editor, s.b).strokes, (std::vector<onestore::InkStroke>{b.strokes[1], b.strokes[2]}));
       },
       true},
      {"two drawings deleted",
       [](PageEditor& editor, const InkPage& s) {
         EXPECT_TRUE(delete_drawings(editor, std::vector<ExGuid>{s.a, s.c}));
         EXPECT_EQ(pending_ops(editor), (std::vector<onestore::PageOp>{op::Delete{s.c}, op::Delete{s.a}}));
       }},
      {"several drawings moved, one without a position",
       [](PageEditor& editor, const InkPage& s) {
         editor.drawing_drag = DrawingDrag{{s.a, s.c}, 10.0f, 20.0f};
         EXPECT_TRUE(move_drawings(editor, std::vector<ExGuid>{s.a, s.c}, 10.0f, 20.0f));
         EXPECT_FALSE(editor.drawing_drag);
         EXPECT_EQ(drawing_in(editor, s.a).layout.x, 110.0f);
         EXPECT_EQ(drawing_in(editor, s.a).layout.y, 320.0f);
         EXPECT_EQ(drawing_in(editor, s.c).layout.x, 10.0f);
         EXPECT_EQ(drawing_in(editor, s.c).layout.y, 20.0f);
       }},
  };
}

// The states compared with an unset drawing position read as 0: a move records an unset coordinate as 0,
// so that its undo gives the store a position with both.
InkState placed(InkState state) {
  for (onestore::Ink& ink : state.drawings) {
    ink.layout.x = ink.layout.x.value_or(0.0f);
    ink.layout.y = ink.layout.y.value_or(0.0f);
  }
  for (std::optional<ObjectPosition>& position : state.editor.objects) {
    if (!position) continue;
    position->x = position->x.value_or(0.0f);
    position->y = position->y.value_or(0.0f);
  }
  return state;
}

TEST(InkEdits, EachIsOneUndoStepUndoneAndRedoneExactly) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    InkPage s = ink_page();
    PageEditor editor = opened(s.page);
    const InkState before = ink_state(editor);
    c.steps(editor, s);
    const InkState after = ink_state(editor);
    ASSERT_EQ(editor.undo.size(), 1u) << "one undo step";
    EXPECT_TRUE(editor.redo.empty());
    undo_once(editor);
    EXPECT_EQ(placed(renewals_undone(ink_state(editor), before)), placed(before));
    ASSERT_EQ(redo_edit(editor, editor_context()), Replayed::Entry);
    EXPECT_EQ(ink_state(editor), after);
  }
}

TEST(InkEdits, TheStoreAppliesTheirOperationsToTheEditorsDrawings) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    InkPage s = ink_page();
    PageEditor editor = opened(s.page);
    c.steps(editor, s);
    const onestore::Page changed = resolved(s.page, taken_ops(editor));
    expect_shows(changed, editor);
    expect_same_drawings(drawings_of(changed), drawings_of(editor));

    undo_once(editor);
    const onestore::Page back = resolved(changed, taken_ops(editor));
    expect_shows(back, editor);
    expect_same_drawings(drawings_of(back), drawings_of(editor), c.undo_reorders);

    ASSERT_EQ(redo_edit(editor, editor_context()), Replayed::Entry);
    const onestore::Page again = resolved(back, taken_ops(editor));
    expect_same_drawings(drawings_of(again), drawings_of(editor));
  }
}

TEST(InkEdits, AWrittenSectionTakesTheirOperationsEditByEdit) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    InkPage s = ink_page();
    std::optional<StoreSection> section = section_of(s.page);
    ASSERT_TRUE(section);
    // The store writes a page's free drawings without their places; one edit puts them back.
    std::optional<onestore::Page> read = page_after_ops(
        *section,
        {op::Outline{s.a, onestore::outline_edit::Position{100.0f, 300.0f}},
         op::Outline{s.b, onestore::outline_edit::Position{100.0f, 400.0f}}},
        kEditTime + 5'000'000ull);
    ASSERT_TRUE(read);
    expect_same_drawings(drawings_of(*read), drawings_of(s.page));
    PageEditor editor = opened(*read);
    c.steps(editor, s);
    std::optional<onestore::Page> stored = page_after_ops(*section, taken_ops(editor), kEditTime + 10'000'000ull);
    ASSERT_TRUE(stored);
    expect_shows(*stored, editor);
    expect_same_drawings(drawings_of(*stored), drawings_of(editor));

    undo_once(editor);
    stored = page_after_ops(*section, taken_ops(editor), kEditTime + 20'000'000ull);
    ASSERT_TRUE(stored);
    expect_same_drawings(drawings_of(*stored), drawings_of(editor), c.undo_reorders);

    ASSERT_EQ(redo_edit(editor, editor_context()), Replayed::Entry);
    stored = page_after_ops(*section, taken_ops(editor), kEditTime + 30'000'000ull);
    ASSERT_TRUE(stored);
    expect_same_drawings(drawings_of(*stored), drawings_of(editor));
  }
}

// --- Edge cases of the edits ---

// Nothing changed, journaled or recorded since `before`, taken from a freshly opened page.
void expect_untouched(const PageEditor& editor, const InkState& before) {
  EXPECT_EQ(ink_state(editor), before);
  EXPECT_TRUE(editor.undo.empty());
  EXPECT_TRUE(pending_ops(editor).empty());
}

TEST(AddDrawing, WithoutStrokesChangesNothing) {
  InkPage s = ink_page();
  PageEditor editor = opened(s.page);
  const InkState before = ink_state(editor);
  onestore::Ink ink;
  ink.id = s.ids.next();
  EXPECT_EQ(add_drawing(editor, ink), std::unexpected(EditorError{editor_error::InvalidGeometry{}}));
  expect_untouched(editor, before);
}

TEST(AddDrawing, GoesOnTopAndDropsTheRedoJournal) {
  InkPage s = ink_page();
  PageEditor editor = opened(s.page);
  ASSERT_TRUE(delete_drawings(editor, std::vector<ExGuid>{s.a}));
  undo_once(editor);
  ASSERT_EQ(editor.redo.size(), 1u);
  (void)take_page_changes(editor);
  onestore::Ink ink = drawing(s.ids, {pen({{1, 1}, {2, 2}})});
  ASSERT_TRUE(add_drawing(editor, ink));
  EXPECT_TRUE(editor.redo.empty());
  EXPECT_EQ(index_of_drawing(editor, ink.id), editor.objects.size() - 1);
  EXPECT_EQ(pending_ops(editor), (std::vector<onestore::PageOp>{op::Add{ink, next_in_page_order(editor, ink.id)}}));
}

TEST(EraseAt, ADrawingWithGroupsOrAShapeLeavesWholeWhenTouched) {
  Ids ids;
  onestore::Ink grouped = plain_drawing(ids, {{0, 0}, {10, 0}}, 2, 2, 100.0f, 100.0f);
  grouped.strokes.push_back(plain_drawing(ids, {{0, 50}, {10, 50}}, 2, 2).strokes[0]);
  grouped.groups.push_back(plain_drawing(ids, {{0, 100}, {10, 100}}, 2, 2));
  onestore::Ink shaped = plain_drawing(ids, {{0, 0}, {10, 0}}, 2, 2, 300.0f, 100.0f);
  shaped.strokes.push_back(plain_drawing(ids, {{0, 50}, {10, 50}}, 2, 2).strokes[0]);
  shaped.shape = onestore::ink_shape::Line{{0, 0}, {10, 0}};
  PageEditor editor = opened(page_of({text_outline(ids, {"Text"}), grouped, shaped}));
  const InkState before = ink_state(editor);

  // One stroke of each, and a group's stroke: each drawing goes whole.
  EXPECT_TRUE(erase_at(editor, {305, 150}, {305, 150}, false, 1.0f));
  EXPECT_TRUE(erase_at(editor, {105, 200}, {105, 200}, true, 1.0f));
  EXPECT_TRUE(drawings_of(editor).empty());
  EXPECT_EQ(pending_ops(editor), (std::vector<onestore::PageOp>{op::Delete{shaped.id}, op::Delete{grouped.id}}));
  ASSERT_EQ(editor.undo.size(), 1u);
  undo_once(editor);
  EXPECT_EQ(renewals_undone(ink_state(editor), before), before);
}

TEST(EraseAt, TouchingNothingChangesNothing) {
  InkPage s = ink_page();
  PageEditor editor = opened(s.page);
  const InkState before = ink_state(editor);
  EXPECT_FALSE(erase_at(editor, {600, 600}, {700, 700}, false, kRadius));
  // Near B's middle stroke (y 420) but out of its reach: 1.42 (half the pen) + 4.
  EXPECT_FALSE(erase_at(editor, {120, 425.5f}, {120, 425.5f}, false, kRadius));
  expect_untouched(editor, before);
}

TEST(EraseAt, AFreshPressStartsAStepOfItsOwn) {
  InkPage s = ink_page();
  PageEditor editor = opened(s.page);
  ASSERT_TRUE(erase_at(editor, {120, 300}, {120, 300}, false, kRadius));
  ASSERT_TRUE(erase_at(editor, {320, 300}, {320, 300}, false, kRadius));
  EXPECT_EQ(editor.undo.size(), 2u);
  undo_once(editor);
  EXPECT_EQ(drawings_of(editor).size(), 2u);
}

TEST(MoveDrawings, ByNothingOrOfDrawingsGoneRecordsNothing) {
  InkPage s = ink_page();
  PageEditor editor = opened(s.page);
  const InkState before = ink_state(editor);
  editor.drawing_drag = DrawingDrag{{s.a}, 0.0f, 0.0f};
  EXPECT_FALSE(move_drawings(editor, std::vector<ExGuid>{s.a}, 0.0f, 0.0f));
  EXPECT_FALSE(editor.drawing_drag) << "the drag ends all the same";
  EXPECT_FALSE(move_drawings(editor, std::vector<ExGuid>{s.ids.next()}, 5.0f, 5.0f));
  expect_untouched(editor, before);
}

TEST(MoveDrawings, UndoPutsAnUnplacedDrawingAtTheOrigin) {
  InkPage s = ink_page();
  PageEditor editor = opened(s.page);
  ASSERT_TRUE(move_drawings(editor, std::vector<ExGuid>{s.c}, 10.0f, 0.0f));
  (void)take_page_changes(editor);
  undo_once(editor);
  EXPECT_EQ(drawing_in(editor, s.c).layout.x, 0.0f);
  EXPECT_EQ(drawing_in(editor, s.c).layout.y, 0.0f);
  EXPECT_EQ(pending_ops(editor),
            (std::vector<onestore::PageOp>{op::Outline{s.c, onestore::outline_edit::Position{0.0f, 0.0f}}}));
}

TEST(DeleteDrawings, UndoPutsEachBackAtItsIndex) {
  InkPage s = ink_page();
  PageEditor editor = opened(s.page);
  const std::uint64_t a = index_of_drawing(editor, s.a);
  const std::uint64_t c = index_of_drawing(editor, s.c);
  const InkState before = ink_state(editor);
  EXPECT_FALSE(delete_drawings(editor, std::vector<ExGuid>{s.ids.next()}));
  EXPECT_TRUE(editor.undo.empty());
  ASSERT_TRUE(delete_drawings(editor, std::vector<ExGuid>{s.c, s.a}));
  undo_once(editor);
  const InkState undone = renewals_undone(ink_state(editor), before);
  EXPECT_EQ(undone.objects[a], s.a);
  EXPECT_EQ(undone.objects[c], s.c);
}

}  // namespace ink_test
}  // namespace
