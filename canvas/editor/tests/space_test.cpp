// Space inserted and removed along a line: what moves, how far, what is cut, and the undo step; then
// the same through a section our writer made, undone and redone.
#include "canvas/editor/space/space.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "canvas/editor/geometry.hpp"
#include "canvas/editor/journal.hpp"
#include "canvas/editor/tests/editor_edits_fixture.hpp"
#include "canvas/editor/tests/editor_store_fixture.hpp"

namespace {
namespace space_test {

using namespace canvas;
using namespace canvas::testing;

// A title, outline A (three paragraphs) at y 86.4, outline B at y 300, a picture at (300, 400), an
// unsupported object at (36, 500), a file at (300, 600) and a drawing at (36, 700).
struct SpacePage {
  Ids ids;
  onestore::Page page;
  ExGuid a;
  ExGuid b;
  ExGuid picture;
  ExGuid unsupported;
  ExGuid file;
  ExGuid drawing;
};

SpacePage space_page() {
  SpacePage s;
  onestore::Outline a = text_outline(s.ids, {"Alpha", "Beta", "Gamma"}, 36.0f, 86.4f);
  onestore::Outline b = text_outline(s.ids, {"Delta"}, 36.0f, 300.0f);
  onestore::Image picture = picture_object(s.ids, 300.0f, 400.0f, 40.0f, 30.0f);
  onestore::Unsupported unsupported{s.ids.next(), 9, {}};
  unsupported.layout.x = 36.0f;
  unsupported.layout.y = 500.0f;
  s.a = a.id;
  s.b = b.id;
  s.picture = picture.id;
  s.unsupported = unsupported.id;
  onestore::Attachment file = attachment_object(s.ids, "notes.txt", 300.0f, 600.0f);
  onestore::Ink drawing = ink_object(s.ids, {{4.0f, 5.0f}, {40.0f, 20.0f}}, 36.0f, 700.0f);
  s.file = file.id;
  s.drawing = drawing.id;
  // The title last: the store puts an object added at the end of the page in front of the title.
  s.page = page_of({std::move(a), std::move(b), std::move(picture), std::move(unsupported), std::move(file),
                    std::move(drawing), title_object(s.ids, "Space page")});
  return s;
}

const EditableOutline* outline_of(const PageEditor& editor, const ExGuid& identity) {
  for (const EditableOutline& outline : editor.outlines) {
    if (outline.identity == identity) return &outline;
  }
  return nullptr;
}

// Where the outline or object stands: x and y, unset as NaN.
std::pair<float, float> place_of(const PageEditor& editor, const ExGuid& identity) {
  const float none = std::numeric_limits<float>::quiet_NaN();
  const std::optional<ObjectPosition> p = outline_by_identity(editor, identity);
  if (!p) return {none, none};
  return {p->x.value_or(none), p->y.value_or(none)};
}

float bottom_of(const PageEditor& editor, const ExGuid& outline) {
  return outline_bounds(*outline_of(editor, outline)).y1;
}

struct MoveCase {
  const char* name;
  std::uint8_t axis;
  // The line and the distance, from the opened editor.
  std::function<std::pair<float, float>(const PageEditor&, const SpacePage&)> drag;
  SpaceOutcome outcome;
  // How far A, B, the picture, the unsupported object, the file and the drawing move, along the axis.
  std::function<std::vector<float>(const PageEditor&, const SpacePage&)> moves;
};

std::vector<MoveCase> move_cases() {
  return {
      {"downwards from a line between two outlines the lower one and what lies below move",
       1, [](const PageEditor& e, const SpacePage& s) { return std::pair{bottom_of(e, s.a) + 5.0f, 50.0f}; },
       SpaceOutcome::Changed,
       [](const PageEditor&, const SpacePage&) { return std::vector<float>{0, 50, 50, 0, 50, 50}; }},
      {"dragged back the space goes only up to the bottom of what stays above",
       1, [](const PageEditor&, const SpacePage&) { return std::pair{290.0f, -1000.0f}; }, SpaceOutcome::Changed,
       [](const PageEditor& e, const SpacePage& s) {
         const float d = bottom_of(e, s.a) - 290.0f;
         return std::vector<float>{0, d, d, 0, d, d};
       }},
      {"a vertical line crossing an outline lets no space be removed",
       0, [](const PageEditor&, const SpacePage&) { return std::pair{100.0f, -50.0f}; }, SpaceOutcome::Unchanged,
       [](const PageEditor&, const SpacePage&) { return std::vector<float>{0, 0, 0, 0, 0, 0}; }},
      {"a vertical line never cuts an outline that begins left of it",
       0, [](const PageEditor&, const SpacePage&) { return std::pair{200.0f, 30.0f}; }, SpaceOutcome::Changed,
       [](const PageEditor&, const SpacePage&) { return std::vector<float>{0, 0, 30, 0, 30, 0}; }},
      {"below everything nothing moves",
       1, [](const PageEditor&, const SpacePage&) { return std::pair{900.0f, 40.0f}; }, SpaceOutcome::Unchanged,
       [](const PageEditor&, const SpacePage&) { return std::vector<float>{0, 0, 0, 0, 0, 0}; }},
      {"a distance of nothing moves nothing",
       1, [](const PageEditor&, const SpacePage&) { return std::pair{290.0f, 0.0f}; }, SpaceOutcome::Unchanged,
       [](const PageEditor&, const SpacePage&) { return std::vector<float>{0, 0, 0, 0, 0, 0}; }},
  };
}

TEST(ApplySpace, MovesWhatLiesBeyondTheLineByTheDistanceTheLimitAllows) {
  for (const MoveCase& c : move_cases()) {
    SCOPED_TRACE(c.name);
    SpacePage s = space_page();
    PageEditor editor = opened(s.page);
    const std::vector<ExGuid> things{s.a, s.b, s.picture, s.unsupported, s.file, s.drawing};
    std::vector<std::pair<float, float>> before;
    for (const ExGuid& thing : things) before.push_back(place_of(editor, thing));
    const auto title = editor.title_block ? std::optional(editor.title_block->date.outline.layout) : std::nullopt;
    const auto [at, distance] = c.drag(editor, s);
    const std::vector<float> moves = c.moves(editor, s);
    const std::size_t outlines = editor.outlines.size();

    auto applied = apply_space(editor, editor_context(), c.axis, at, distance);
    ASSERT_TRUE(applied) << debug_text(applied.error());
    EXPECT_EQ(*applied, c.outcome);
    EXPECT_EQ(editor.outlines.size(), outlines) << "nothing is cut";
    for (std::size_t i = 0; i < things.size(); ++i) {
      const auto [x, y] = place_of(editor, things[i]);
      EXPECT_NEAR(x, before[i].first + (c.axis == 0 ? moves[i] : 0.0f), 0.001f) << "thing " << i;
      EXPECT_NEAR(y, before[i].second + (c.axis == 1 ? moves[i] : 0.0f), 0.001f) << "thing " << i;
    }
    if (title) {
      EXPECT_EQ(editor.title_block->date.outline.layout, *title) << "the title never moves";
    }
    EXPECT_EQ(editor.undo.size(), c.outcome == SpaceOutcome::Changed ? 1u : 0u) << "one undo step";
    if (c.outcome == SpaceOutcome::Changed) {
      undo_once(editor);
      for (std::size_t i = 0; i < things.size(); ++i) {
        const auto [x, y] = place_of(editor, things[i]);
        EXPECT_NEAR(x, before[i].first, 0.001f) << "undone, thing " << i;
        EXPECT_NEAR(y, before[i].second, 0.001f) << "undone, thing " << i;
      }
    }
  }
}

TEST(ApplySpace, RefusesANonFiniteStartOrDistanceAndAnotherAxisChangingNothing) {
  struct Refusal {
    const char* name;
    std::uint8_t axis;
    float start;
    float distance;
  };
  const float inf = std::numeric_limits<float>::infinity();
  const std::vector<Refusal> refusals{
      {"axis 2", 2, 290.0f, 10.0f},
      {"a start of NaN", 1, std::numeric_limits<float>::quiet_NaN(), 10.0f},
      {"an infinite distance", 1, 290.0f, inf},
      {"an infinite start", 0, -inf, 10.0f},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    SpacePage s = space_page();
    PageEditor editor = opened(s.page);
    const EditorState before = state_of(editor);
    auto applied = apply_space(editor, editor_context(), r.axis, r.start, r.distance);
    ASSERT_FALSE(applied);
    EXPECT_EQ(applied.error(), EditorError(editor_error::InvalidGeometry{}));
    EXPECT_EQ(state_of(editor), before);
  }
}

TEST(ApplySpace, AHorizontalLineThroughAnOutlineCutsItAndUndoPutsThePartBack) {
  SpacePage s = space_page();
  PageEditor editor = opened(s.page);
  const OutlineDocument whole = outline_of(editor, s.a)->document;
  const float a_y = place_of(editor, s.a).second;
  const float b_y = place_of(editor, s.b).second;
  (void)take_page_changes(editor);

  // Just below the top of "Alpha": "Beta" is the first paragraph at or below the line.
  auto applied = apply_space(editor, editor_context(), 1, a_y + 1.0f, 40.0f);
  ASSERT_TRUE(applied) << debug_text(applied.error());
  EXPECT_EQ(*applied, SpaceOutcome::Changed);
  ASSERT_EQ(editor.outlines.size(), 4u);  // the title's own text, A, its lower part, B
  const EditableOutline& kept = *outline_of(editor, s.a);
  EXPECT_EQ(leaf_texts(kept.document), (std::vector<std::string>{"Alpha"}));
  const auto at = index_of(editor, s.a);
  ASSERT_TRUE(at);
  const EditableOutline& lower = editor.outlines[*at + 1];
  EXPECT_EQ(leaf_texts(lower.document), (std::vector<std::string>{"Beta", "Gamma"}));
  // The lower part keeps A's x and starts where "Beta" stood (right under "Alpha"), plus the distance.
  EXPECT_EQ(lower.x, kept.x);
  EXPECT_NEAR(lower.y.value_or(0.0f), a_y + kept.layout.height + 40.0f, 0.001f);
  EXPECT_EQ(lower.max_width, kept.max_width);
  EXPECT_EQ(lower.indents, kept.indents);
  EXPECT_NEAR(place_of(editor, s.b).second, b_y + 40.0f, 0.001f);
  const ExGuid lower_id = lower.identity;
  ASSERT_EQ(editor.undo.size(), 1u);

  undo_once(editor);
  ASSERT_EQ(editor.outlines.size(), 3u);
  EXPECT_TRUE(outline_of(editor, s.a)->document == whole);
  EXPECT_EQ(outline_of(editor, lower_id), nullptr);
  EXPECT_NEAR(place_of(editor, s.b).second, b_y, 0.001f);
  for (const CanvasObject& object : editor.objects) {
    const auto* ref = std::get_if<canvas_object::OutlineRef>(&object);
    EXPECT_FALSE(ref && ref->outline == lower_id) << "the joined outline is no longer referred to";
  }

  // Redone, the lower part comes back with its identity at its place.
  ASSERT_EQ(redo_edit(editor, editor_context()), Replayed::Entry);
  ASSERT_EQ(editor.outlines.size(), 4u);
  const EditableOutline* again = outline_of(editor, lower_id);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(leaf_texts(again->document), (std::vector<std::string>{"Beta", "Gamma"}));
  EXPECT_NEAR(again->y.value_or(0.0f), a_y + outline_of(editor, s.a)->layout.height + 40.0f, 0.001f);
}

TEST(ApplySpace, AParagraphIndentedUnderOneThatStaysBecomesARootAndUndoGivesItsParentBack) {
  Ids ids;
  std::vector<PageParagraph> paragraphs = text_paragraphs(ids, {"Parent"});
  const ExGuid parent = paragraphs.back().id;
  paragraphs.push_back(text_paragraph(ids, "Child one", 2, parent));
  paragraphs.push_back(text_paragraph(ids, "Child two", 2, parent));
  const ExGuid second_child = paragraphs.back().id;
  paragraphs.push_back(text_paragraph(ids, "Grandchild", 3, second_child));
  PageEditor editor = opened(page_of({body_outline(ids, std::move(paragraphs), 36.0f, 100.0f)}));
  const EditableOutline& outline = editor.outlines[0];
  const OutlineDocument whole = outline.document;
  // Half a point above the bottom of "Child one": "Child two" begins below the line.
  const float at = outline.y.value_or(0.0f) + static_cast<float>(outline.layout.elements[1].y_after) - 0.5f;

  auto applied = apply_space(editor, editor_context(), 1, at, 20.0f);
  ASSERT_TRUE(applied) << debug_text(applied.error());
  ASSERT_EQ(editor.outlines.size(), 2u);
  const std::vector<PageParagraph>& lower = editor.outlines[1].document.paragraphs;
  ASSERT_EQ(lower.size(), 2u);
  EXPECT_EQ(lower[0].id, second_child);
  EXPECT_EQ(lower[0].parent, std::nullopt);
  EXPECT_EQ(lower[1].parent, second_child) << "its own child follows it";

  undo_once(editor);
  ASSERT_EQ(editor.outlines.size(), 1u);
  EXPECT_TRUE(editor.outlines[0].document == whole);
}

TEST(ApplySpace, APictureWithoutAPositionMovesFromTheOriginAndGetsBothCoordinates) {
  Ids ids;
  onestore::Image picture = picture_object(ids, 0.0f, 0.0f, 20.0f, 20.0f);
  picture.layout.x.reset();
  picture.layout.y.reset();
  const ExGuid identity = picture.id;
  PageEditor editor = opened(page_of({text_outline(ids, {"Text"}, 36.0f, 86.4f), std::move(picture)}));
  auto applied = apply_space(editor, editor_context(), 1, 0.0f, 25.0f);
  ASSERT_TRUE(applied) << debug_text(applied.error());
  const std::optional<ObjectPosition> p = outline_by_identity(editor, identity);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->x, 0.0f);
  EXPECT_EQ(p->y, 25.0f);
  EXPECT_NEAR(place_of(editor, editor.outlines[0].identity).second, 86.4f + 25.0f, 0.001f);
}

TEST(SpaceTargets, CollectsOutlinesThenObjectsAndTheLimitOfWhatStays) {
  SpacePage s = space_page();
  const PageEditor editor = opened(s.page);
  const float a_bottom = bottom_of(editor, s.a);
  const SpaceTargets below_a = space_targets(editor, 1, a_bottom + 5.0f);
  std::vector<ExGuid> moving;
  for (const SpaceTarget& t : below_a.targets) moving.push_back(t.identity);
  // The unsupported object's placeholder never moves, and stands below the line.
  EXPECT_EQ(moving, (std::vector<ExGuid>{s.b, s.picture, s.file, s.drawing}));
  EXPECT_FLOAT_EQ(below_a.limit, a_bottom);
  EXPECT_EQ(below_a.targets[1].rect, (PageRect{300.0f, 400.0f, 340.0f, 430.0f}));

  // Above everything the limit is minus infinity; the title is no target even then.
  const SpaceTargets above = space_targets(editor, 1, -100.0f);
  EXPECT_EQ(above.limit, -std::numeric_limits<float>::infinity());
  for (const SpaceTarget& t : above.targets) {
    EXPECT_FALSE(outline_of(editor, t.identity) && outline_of(editor, t.identity)->title);
  }
  // Past the placeholder's top it counts for the limit.
  EXPECT_GT(space_targets(editor, 1, 510.0f).limit, 500.0f);
}

// --- Through a section ---

bool has_empty_outline(const onestore::Page& page) {
  for (const onestore::PageObject& object : page.objects) {
    const auto* outline = std::get_if<onestore::Outline>(&object);
    if (outline && outline->paragraphs.empty()) return true;
  }
  return false;
}

// Each step's operations applied by the store to the section, committed and read back: the page read
// shows what the editor shows and holds no outline without paragraphs.
TEST(ApplySpace, ACutUndoneAndRedoneReachesAWrittenSectionStepByStep) {
  SpacePage s = space_page();
  // The store takes no unsupported object from the page model.
  std::erase_if(s.page.objects,
                [](const onestore::PageObject& o) { return std::holds_alternative<onestore::Unsupported>(o); });
  std::optional<StoreSection> section = section_of(s.page);
  ASSERT_TRUE(section);
  std::optional<onestore::Page> read = page_in(*section);
  ASSERT_TRUE(read);
  PageEditor editor = opened(*read);
  const float a_y = place_of(editor, s.a).second;
  std::uint64_t time = kEditTime;
  const auto stored = [&](const char* step) {
    SCOPED_TRACE(step);
    time += 10'000'000ull;
    std::optional<onestore::Page> page = page_after_ops(*section, taken_ops(editor), time);
    ASSERT_TRUE(page);
    EXPECT_FALSE(has_empty_outline(*page));
    expect_shows(*page, editor);
  };
  auto applied = apply_space(editor, editor_context(), 1, a_y + 1.0f, 40.0f);
  ASSERT_TRUE(applied) << debug_text(applied.error());
  ASSERT_EQ(editor.outlines.size(), 4u);
  stored("cut");
  undo_once(editor);
  ASSERT_EQ(editor.outlines.size(), 3u);
  stored("undone");
  ASSERT_EQ(redo_edit(editor, editor_context()), Replayed::Entry);
  ASSERT_EQ(editor.outlines.size(), 4u);
  stored("redone");
  undo_once(editor);
  stored("undone again");
}

}  // namespace space_test
}  // namespace
