// The space tool driven through the canvas's entry points only: armed by its command, pressed, dragged
// and released. Space opened between two outlines, an outline cut by a line through it, the space
// taken away again, then both undone through the canvas's undo command, which joins the cut outline up
// again, and the join redone. After each step the page is drawn headless and compared with
// testdata/canvas/, and the page operations the canvas hands over reach the stored page, which then shows
// what the editor shows:
//   space_session_opened: the other outline and the free file 60 points lower; the free picture beside the
//     body and the unsupported box (which cannot be moved) where they were;
//   space_session_cut: the body's first line alone in its frame, the rest of it 30 points below;
//   space_session_taken_away: the other outline pulled up to 5 points under the unsupported box;
//   space_session_rejoined: the body whole again and the other outline where the opening left it (the
//     undone move leaves it the active outline);
//   space_session_cut_again: the cut redone, as in space_session_cut with the other outline still active.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <vector>

#include "canvas/editor/edits.hpp"
#include "canvas/editor/geometry.hpp"
#include "canvas/editor/space/space.hpp"
#include "canvas/interaction/commands.hpp"
#include "canvas/editor/tests/editor_store_fixture.hpp"
#include "canvas/interaction/pointer.hpp"
#include "canvas/interaction/tests/canvas_snapshot.hpp"
#include "canvas/interaction/tests/layers_page.hpp"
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

// A line in the gap that a paragraph's space before opens above it lies above that paragraph: the
// outline is cut there and the paragraph goes with the part that moves. A line through the first
// paragraph's own text cuts at the same place; a line below the last paragraph cuts nothing.
TEST(SpaceSession, ALineInTheGapAboveAParagraphCutsTheOutlineAtIt) {
  struct Case {
    const char* name;
    float at;  // from the first paragraph's bottom (0) to the second's top (1)
    bool cut;
  };
  const Case cases[] = {
      {"in the gap the space before opens", 0.5f, true},
      {"through the first paragraph", -0.5f, true},
      {"below the second paragraph", 3.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Ids ids;
    PageParagraph first = text_paragraph(ids, "First");
    Format spaced;
    spaced.space_before = 24.0f;
    PageParagraph second = text_paragraph(ids, pieces({{"Second", spaced}}));
    const ExGuid moved = second.id;
    onestore::Outline body = body_outline(ids, {std::move(first), std::move(second)}, 36.0f, 100.0f);
    const ExGuid identity = body.id;
    onestore::Page stored = page_of({std::move(body)});
    auto canvas = canvas_of(stored, {1000, 1000});
    ASSERT_TRUE(canvas);
    (void)take_page_changes(*canvas);
    const EditableOutline& outline = outline_named(*canvas, identity);
    const float y = outline.y.value_or(0.0f);
    const float first_bottom = y + static_cast<float>(outline.layout.elements.at(0).y_after);
    const float second_top = y + outline.layout.paragraphs.at(1).y;
    ASSERT_GE(second_top - first_bottom, 24.0f) << "the space before opens a gap";
    const float line = first_bottom + c.at * (second_top - first_bottom);
    drag_space(*canvas, 300.0f, line, line + 30.0f);
    ASSERT_EQ(canvas->editor.outlines.size(), c.cut ? 2u : 1u);
    EXPECT_EQ(outline_named(*canvas, identity).document.paragraphs.size(), c.cut ? 1u : 2u);
    if (c.cut) {
      const auto part = std::ranges::find_if(canvas->editor.outlines, [&](const EditableOutline& o) {
        return o.identity != identity && o.document.paragraphs.at(0).id == moved;
      });
      EXPECT_NE(part, canvas->editor.outlines.end()) << "the second paragraph moves with the lower part";
      expect_stored(stored, *canvas);
    }
  }
}

// The body, the other outline and the free objects right of them, as far down as the space moves them.
const PageRect kWindow{0, 100, 750, 700};

TEST(SpaceSession, SpaceOpenedAnOutlineCutTheSpaceTakenAwayBothUndoneAndTheCutRedone) {
  PointerPage s = pointer_page();
  // Banded pictures in place of the white ones, so the drawn page shows where they went.
  const onestore::SharedBytes banded(draw::testing::encode_png_rgba(24, 16, banded_picture(24, 16)));
  for (onestore::PageObject& object : s.page.objects) {
    if (auto* picture = std::get_if<onestore::Image>(&object); picture && picture->id == s.picture) picture->bytes = banded;
    if (auto* body = std::get_if<onestore::Outline>(&object); body && body->id == s.body) {
      for (PageParagraph& paragraph : body->paragraphs) {
        if (auto* picture = std::get_if<onestore::Image>(&paragraph.content)) picture->bytes = banded;
      }
    }
  }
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
    EXPECT_TRUE(matches_canvas_snapshot(*canvas, "space_session_opened", kWindow));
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
    EXPECT_TRUE(matches_canvas_snapshot(*canvas, "space_session_cut", kWindow));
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
    EXPECT_TRUE(matches_canvas_snapshot(*canvas, "space_session_taken_away", kWindow));
    expect_stored(s.page, *canvas);
  }
  {
    SCOPED_TRACE("a line whose staying neighbour reaches past it lets nothing be taken away");
    const float part_top = top_of(*canvas, *lower);
    drag_space(*canvas, 300.0f, part_top - 5.0f, part_top - 100.0f);
    EXPECT_FLOAT_EQ(top_of(*canvas, *lower), part_top);
    EXPECT_TRUE(taken_ops(canvas->editor).empty());
  }
  const float cut_other_top = other_top + 90.0f;
  {
    // The taking away undone, then the cut: the lower part's paragraphs go back to the body and the
    // lower outline leaves the page, in the editor and in the store.
    SCOPED_TRACE("the space taken away and the cut undone");
    expect_succeeded(undo_redo(*canvas, false));
    EXPECT_FLOAT_EQ(top_of(*canvas, s.other), cut_other_top);
    expect_stored(s.page, *canvas);
    expect_succeeded(undo_redo(*canvas, false));
    ASSERT_EQ(canvas->editor.outlines.size(), outlines);
    EXPECT_FALSE(outline_by_identity(canvas->editor, *lower));
    std::vector<ExGuid> rejoined, original;
    for (const PageParagraph& p : outline_named(*canvas, s.body).document.paragraphs) rejoined.push_back(p.id);
    for (const PageParagraph& p : paragraphs) original.push_back(p.id);
    EXPECT_EQ(rejoined, original);
    EXPECT_FLOAT_EQ(top_of(*canvas, s.other), other_top + 60.0f);
    EXPECT_TRUE(matches_canvas_snapshot(*canvas, "space_session_rejoined", kWindow));
    expect_stored(s.page, *canvas);
    for (const onestore::PageObject& object : s.page.objects) {
      const auto* outline = std::get_if<onestore::Outline>(&object);
      EXPECT_FALSE(outline && outline->id == *lower) << "the stored page keeps the joined-up outline";
    }
  }
  {
    SCOPED_TRACE("the cut redone");
    std::set<ExGuid> before;
    for (const EditableOutline& outline : canvas->editor.outlines) before.insert(outline.identity);
    expect_succeeded(undo_redo(*canvas, true));
    ASSERT_EQ(canvas->editor.outlines.size(), outlines + 1);
    // The lower part comes back under a fresh identity: the store keeps the one the join took away.
    std::optional<ExGuid> again;
    for (const EditableOutline& outline : canvas->editor.outlines) {
      if (!before.contains(outline.identity)) again = outline.identity;
    }
    ASSERT_TRUE(again);
    EXPECT_NE(*again, *lower);
    EXPECT_FLOAT_EQ(top_of(*canvas, s.other), cut_other_top);
    EXPECT_TRUE(matches_canvas_snapshot(*canvas, "space_session_cut_again", kWindow));
    expect_stored(s.page, *canvas);
    std::size_t stored_lower = 0;
    for (const onestore::PageObject& object : s.page.objects) {
      const auto* outline = std::get_if<onestore::Outline>(&object);
      stored_lower += outline && outline->id == *again;
      EXPECT_FALSE(outline && outline->id == *lower) << "the stored page keeps the joined-up outline";
    }
    EXPECT_EQ(stored_lower, 1u) << "the redone cut stores the lower outline once";
  }
}

}  // namespace space_session_test
}  // namespace
