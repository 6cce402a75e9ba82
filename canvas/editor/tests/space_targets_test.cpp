// What the space tool moves for a line: whole outlines and objects beyond it, an outline split at the
// first top-level element at or below a horizontal line through it, the title and placeholders of
// unsupported content never, and the limit that bounds how much space can be taken out.
#include "canvas/editor/space/space.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "canvas/editor/geometry.hpp"
#include "canvas/editor/queries.hpp"
#include "canvas/editor/tests/editor_fixture.hpp"

namespace {
namespace space_targets_test {

using namespace canvas;
using namespace canvas::testing;

// A title; outline A "one", "two", "three" at (36, 100), 400 wide; outline B at (36, 300); a picture
// without a place (50 × 50); a picture at (300, 400); an unsupported object at (300, 600); a drawing at
// (300, 500).
struct SpacePage {
  Ids ids;
  ExGuid a, b, unplaced, picture, drawing;
  PageEditor editor;
  SpacePage() {
    onestore::Outline first = text_outline(ids, {"one", "two", "three"}, 36.0f, 100.0f, 400.0f);
    a = first.id;
    onestore::Outline second = text_outline(ids, {"below"}, 36.0f, 300.0f, 400.0f);
    b = second.id;
    onestore::Image nowhere = picture_object(ids, 0, 0, 50, 50);
    nowhere.layout.x.reset();
    nowhere.layout.y.reset();
    unplaced = nowhere.id;
    onestore::Image placed = picture_object(ids, 300, 400, 80, 60);
    picture = placed.id;
    onestore::Unsupported unsupported{ids.next(), 7, {}};
    unsupported.layout.x = 300.0f;
    unsupported.layout.y = 600.0f;
    onestore::Ink ink = ink_object(ids, {{0, 0}, {40, 10}}, 300.0f, 500.0f);
    drawing = ink.id;
    editor = opened(page_of({title_object(ids, "Space"), std::move(first), std::move(second), std::move(nowhere),
                             std::move(placed), std::move(unsupported), std::move(ink)}));
  }
  const EditableOutline& outline(const ExGuid& identity) const {
    for (const EditableOutline* o : editor_outlines(editor)) {
      if (o->identity == identity) return *o;
    }
    ADD_FAILURE() << "no such outline";
    return editor.outlines.front();
  }
  PageRect bounds_of(const ExGuid& object) const {
    for (const CanvasObject& o : editor.objects) {
      const std::optional<PageRect> r = object_bounds(editor, o);
      const auto* picture_entry = std::get_if<canvas_object::Picture>(&o);
      const auto* ink_entry = std::get_if<canvas_object::Drawing>(&o);
      if (r && ((picture_entry && picture_entry->image.id == object) || (ink_entry && ink_entry->ink.id == object))) {
        return *r;
      }
    }
    return {};
  }
  PageRect title_bounds() const {
    for (const EditableOutline* o : editor_outlines(editor)) {
      if (o->title) return outline_bounds(*o);
    }
    ADD_FAILURE() << "no title";
    return {};
  }
};

SpaceTarget whole(const SpacePage& s, const ExGuid& identity, bool outline) {
  return {SpaceMove::MoveWhole, identity, 0, outline ? outline_bounds(s.outline(identity)) : s.bounds_of(identity)};
}

TEST(SpaceTargets, WhatMovesForEachLine) {
  const SpacePage s;
  const PageRect a = outline_bounds(s.outline(s.a));
  const PageRect b = outline_bounds(s.outline(s.b));
  ASSERT_LT(a.y1, b.y0);
  const ParagraphLayout& second = s.outline(s.a).layout.paragraphs.at(1);
  const float second_top = a.y0 + second.y;
  const float first_bottom = a.y0 + static_cast<float>(s.outline(s.a).layout.elements.at(0).y_after);
  const float unplaced_far = s.bounds_of(s.unplaced).y1;
  ASSERT_EQ(s.bounds_of(s.unplaced).y0, 0);
  ASSERT_EQ(s.bounds_of(s.unplaced).x0, 0);

  struct Case {
    const char* name;
    std::uint8_t axis;
    float at;
    std::vector<SpaceTarget> targets;
    float limit;
  };
  const Case cases[] = {
      {"between the outlines: the lower one and what lies below move", 1, (a.y1 + b.y0) / 2,
       {whole(s, s.b, true), whole(s, s.picture, false), whole(s, s.drawing, false)},
       std::max({s.title_bounds().y1, a.y1, unplaced_far})},
      {"through the first outline: split at the first element at or below the line", 1, second_top - 0.5f,
       {{SpaceMove::SplitAt, s.a, 1, {a.x0, second_top, a.x1, a.y1}}, whole(s, s.b, true),
        whole(s, s.picture, false), whole(s, s.drawing, false)},
       std::max({s.title_bounds().y1, first_bottom, unplaced_far})},
      {"a vertical line never splits: outlines left of it stay and bound the removal", 0, 100,
       {whole(s, s.picture, false), whole(s, s.drawing, false)}, std::max({s.title_bounds().x1, a.x1, b.x1})},
      {"from the page's top: all but the title and the unsupported object, the unplaced picture from (0, 0)", 1,
       0, {whole(s, s.a, true), whole(s, s.b, true), whole(s, s.unplaced, false), whole(s, s.picture, false),
           whole(s, s.drawing, false)},
       -INFINITY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SpaceTargets found = space_targets(s.editor, c.axis, c.at);
    EXPECT_EQ(found.targets, c.targets);
    EXPECT_EQ(found.limit, c.limit);
  }
}

TEST(SpaceTargets, TheBandStopsAtWhatStays) {
  struct Case {
    const char* name;
    float start, at, limit, end;
  };
  const Case cases[] = {
      {"inserting", 200, 260, 150, 260},
      {"removing down to the far edge of what stays", 200, 100, 150, 150},
      {"nothing stays before the line", 200, 20, -INFINITY, 20},
      {"what stays reaches past the line: nothing can be removed", 200, 150, 230, 200},
      {"still inserting when something reaches past", 200, 240, 230, 240},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(space_band_end(c.start, c.at, c.limit), c.end);
  }
}

}  // namespace space_targets_test
}  // namespace
