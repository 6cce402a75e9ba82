// The space tool driven through the canvas's entry points only: armed by its command, pressed, dragged
// and released. Space opened between two outlines, an outline cut by a line through it, and the space
// taken away again; after each step the page operations the canvas hands over reach the stored page,
// which then shows what the editor shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "canvas/editor/edits.hpp"
#include "canvas/editor/geometry.hpp"
#include "canvas/editor/space/space.hpp"
#include "canvas/editor/tests/editor_store_fixture.hpp"
#include "canvas/interaction/pointer.hpp"
#include "canvas/interaction/tests/pointer_fixture.hpp"

namespace {
namespace space_session_test {

using namespace canvas;
using namespace canvas::testing;

void expect_stored(onestore::Page& stored, PageCanvas& canvas) {
  SCOPED_TRACE("the stored page");
  PendingPageChanges taken = take_page_changes(canvas);
  if (const auto* failed = std::get_if<pending_changes::Failed>(&taken)) FAIL() << failed->message;
  const std::vector<onestore::PageOp>& ops = std::get<pending_changes::Ok>(taken).ops;
  EXPECT_FALSE(ops.empty()) << "the step recorded nothing";
  stored = resolved(std::move(stored), ops);
  expect_shows(stored, canvas.editor);
}

// The space tool armed, pressed at `from` and released at `to` (page points, same x).
void drag_space(PageCanvas& canvas, float x, float from, float to) {
  Pointer pointer{canvas};
  expect_succeeded(begin_insert_space(canvas));
  expect_succeeded(pointer.press({x, from}));
  const auto* space = std::get_if<pointer_mode::InsertingSpace>(&canvas.pointer_mode);
  ASSERT_TRUE(space);
  ASSERT_EQ(space->axis, 1) << "away from the edge bands the line is horizontal";
  expect_succeeded(pointer.move({x, (from + to) / 2}));
  expect_succeeded(pointer.move({x, to}));
  expect_succeeded(pointer.release());
  EXPECT_TRUE(std::holds_alternative<pointer_mode::Idle>(canvas.pointer_mode));
  EXPECT_FALSE(canvas.space_armed);
}

float top_of(const PageCanvas& canvas, const ExGuid& identity) {
  const std::optional<ObjectPosition> p = outline_by_identity(canvas.editor, identity);
  return p ? p->y.value_or(0.0f) : -1.0f;
}

TEST(SpaceSession, SpaceOpenedBetweenOutlinesAnOutlineCutAndTheSpaceTakenAway) {
  PointerPage s = pointer_page();
  auto canvas = canvas_of(s.page, {1000, 1000});
  ASSERT_TRUE(canvas);
  (void)take_page_changes(*canvas);
  const PageRect body = outline_bounds(outline_named(*canvas, s.body));
  const float other_top = top_of(*canvas, s.other);
  ASSERT_LT(body.y1 + 10.0f, other_top);

  {
    SCOPED_TRACE("space opened between the two outlines");
    const float line = body.y1 + 5.0f;
    std::vector<std::pair<ExGuid, float>> below;
    for (const ExGuid& thing : {s.picture, s.file}) {
      below.emplace_back(thing, top_of(*canvas, thing));
    }
    drag_space(*canvas, 300.0f, line, line + 60.0f);
    EXPECT_FLOAT_EQ(top_of(*canvas, s.body), body.y0);
    EXPECT_FLOAT_EQ(top_of(*canvas, s.other), other_top + 60.0f);
    for (const auto& [thing, top] : below) {
      // Objects above the line stay, those beyond it move with the outline.
      EXPECT_FLOAT_EQ(top_of(*canvas, thing), top >= line ? top + 60.0f : top);
    }
    expect_stored(s.page, *canvas);
  }

  const std::size_t outlines = canvas->editor.outlines.size();
  const std::vector<PageParagraph> paragraphs = outline_named(*canvas, s.body).document.paragraphs;
  std::optional<ExGuid> lower;
  {
    SCOPED_TRACE("the body cut by a line through its first paragraph");
    drag_space(*canvas, 300.0f, body.y0 + 1.0f, body.y0 + 31.0f);
    ASSERT_EQ(canvas->editor.outlines.size(), outlines + 1);
    const EditableOutline& kept = outline_named(*canvas, s.body);
    ASSERT_EQ(kept.document.paragraphs.size(), 1u);
    EXPECT_EQ(kept.document.paragraphs[0].id, paragraphs[0].id);
    for (const EditableOutline& outline : canvas->editor.outlines) {
      if (!outline.document.paragraphs.empty() && outline.document.paragraphs[0].id == paragraphs[1].id) {
        lower = outline.identity;
      }
    }
    ASSERT_TRUE(lower);
    const EditableOutline& part = outline_named(*canvas, *lower);
    EXPECT_EQ(part.document.paragraphs.size(), paragraphs.size() - 1);
    EXPECT_EQ(part.x, kept.x);
    EXPECT_NEAR(part.y.value_or(0.0f), body.y0 + kept.layout.height + 30.0f, 0.01f);
    EXPECT_FLOAT_EQ(top_of(*canvas, s.other), other_top + 90.0f);
    expect_stored(s.page, *canvas);
  }
  {
    // The free picture beside the body stays and reaches below the lower part's top, so the space is
    // taken away above the other outline: as far as the lowest bottom of what stays above the line.
    SCOPED_TRACE("the space above the other outline taken away");
    const float part_top = top_of(*canvas, *lower);
    const float line = top_of(*canvas, s.other) - 5.0f;
    float lowest = -1000.0f;
    for (const EditableOutline& outline : canvas->editor.outlines) {
      const PageRect r = outline_bounds(outline);
      if (r.y0 < line) lowest = std::max(lowest, r.y1);
    }
    for (const CanvasObject& object : canvas->editor.objects) {
      const std::optional<PageRect> r = object_bounds(canvas->editor, object);
      if (r && r->y0 < line) lowest = std::max(lowest, r->y1);
    }
    ASSERT_LT(lowest, line);
    drag_space(*canvas, 300.0f, line, line - 400.0f);
    EXPECT_NEAR(top_of(*canvas, s.other), lowest + 5.0f, 0.01f);
    EXPECT_FLOAT_EQ(top_of(*canvas, *lower), part_top);
    expect_stored(s.page, *canvas);
  }
  {
    SCOPED_TRACE("a line whose staying neighbour reaches past it lets nothing be taken away");
    const float part_top = top_of(*canvas, *lower);
    drag_space(*canvas, 300.0f, part_top - 5.0f, part_top - 100.0f);
    EXPECT_FLOAT_EQ(top_of(*canvas, *lower), part_top);
    EXPECT_TRUE(taken_ops(canvas->editor).empty());
  }
}

}  // namespace space_session_test
}  // namespace
