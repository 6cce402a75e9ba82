// The outline below a band of opened space, a paragraph style found by name and gaps collapsed between
// stacked items.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "canvas/editor/geometry.hpp"
#include "canvas/editor/insert.hpp"
#include "canvas/editor/queries.hpp"
#include "canvas/editor/tests/editor_fixture.hpp"

namespace {
namespace range_queries_test {

using namespace canvas;
using namespace canvas::testing;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(OutlineBelow, TakesTheFirstOutlineStartingInTheBandAcrossTheSpan) {
  Ids ids;
  // The title at the top, then outlines 10.8 below y 50 and at y 200, both from x 36 to
  // the end of their text.
  const float first_y = 50.0f + 10.8f;
  PageEditor editor =
      opened(page_of({title_object(ids, "Title"), text_outline(ids, {"First"}, 36.0f, first_y),
                      text_outline(ids, {"Second"}, 36.0f, 200.0f)}));
  const std::vector<const EditableOutline*> outlines = editor_outlines(editor);
  const auto identity = [&](const char* text) {
    for (const EditableOutline* outline : outlines) {
      if (!outline->title && leaf_text(outline->document.paragraphs[0]).text == text) return outline->identity;
    }
    return ExGuid{};
  };
  struct Case {
    const char* name;
    float top, bottom, left, right;
    std::optional<std::string> found;
  };
  const std::vector<Case> cases = {
      {"a top exactly 10.8 below the band's top", 50.0f, 300.0f, 40.0f, 60.0f, "First"},
      {"a top closer than 10.8 is passed over", 55.0f, 300.0f, 40.0f, 60.0f, "Second"},
      {"a top at the band's bottom is outside", 0.0f, first_y, 40.0f, 60.0f, std::nullopt},
      {"the span must lie within the outline", 0.0f, 300.0f, 30.0f, 60.0f, std::nullopt},
      {"the title is never taken", -100.0f, 40.0f, 36.0f, 40.0f, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto below = outline_below(outlines, c.top, c.bottom, c.left, c.right);
    ASSERT_EQ(below.has_value(), c.found.has_value());
    if (!below) continue;
    EXPECT_EQ(below->identity, identity(c.found->c_str()));
    EXPECT_EQ(below->bounds, outline_bounds(*below->outline));
  }
}

TEST(NextTopBelow, TheSmallestTopOfTheItemsStartingBelowALine) {
  Ids ids;
  const float inf = std::numeric_limits<float>::infinity();
  // Body outlines at y 60.8 and 200 from x 36; a wide picture at y 100 from x 0 to 300, a narrow one at
  // y 80 from x 50 to 55, and a wide picture behind the page at y 70.
  onestore::Image wide = picture_object(ids, 0, 100, 300, 20);
  onestore::Image narrow = picture_object(ids, 50, 80, 5, 20);
  onestore::Image behind = picture_object(ids, 0, 70, 300, 20);
  behind.background = true;
  PageEditor editor = opened(page_of({title_object(ids, "Title"), text_outline(ids, {"First"}, 36.0f, 60.8f),
                                      text_outline(ids, {"Second"}, 36.0f, 200.0f), wide, narrow, behind}));
  const std::vector<const EditableOutline*> outlines = editor_outlines(editor);
  const PageRect title = outline_bounds(**std::ranges::find_if(outlines, &EditableOutline::title));
  struct Case {
    const char* name;
    float line, limit, left, right, start;
    float top;
  };
  const std::vector<Case> cases = {
      {"an outline exactly 10.8 below the line", 50.0f, 300.0f, 40.0f, 60.0f, inf, 60.8f},
      {"an outline closer than 10.8 gives way to the picture", 55.0f, 300.0f, 40.0f, 60.0f, inf, 100.0f},
      {"an outline only 10 below the line is passed over", 190.0f, 300.0f, 40.0f, 60.0f, inf, inf},
      {"a top at the limit is outside", 0.0f, 60.8f, 40.0f, 60.0f, inf, inf},
      {"the start when it is smaller", 50.0f, 300.0f, 40.0f, 60.0f, 20.0f, 20.0f},
      {"only what reaches over the whole span", 50.0f, 300.0f, 10.0f, 60.0f, inf, 100.0f},
      {"a narrow picture inside its own span", 50.0f, 300.0f, 51.0f, 54.0f, inf, 60.8f},
      {"a narrow picture when the outline is too close", 55.0f, 300.0f, 51.0f, 54.0f, inf, 80.0f},
      {"no background picture, no title", title.y0 - 20.0f, title.y1 + 1.0f, title.x0, title.x0, inf, inf},
      {"a NaN start gives way to any top", 50.0f, 300.0f, 40.0f, 60.0f, kNaN, 60.8f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const float top = next_top_below(outlines, editor.objects, c.line, c.limit, c.left, c.right, c.start);
    EXPECT_EQ(top, c.top);
  }
}

TEST(ContentBottom, BodyOutlinesAndStoredObjectHeights) {
  Ids ids;
  PageEditor editor = opened(page_of({title_object(ids, "Title"), text_outline(ids, {"Body"}, 36.0f, 100.0f)}));
  for (EditableOutline& outline : editor.outlines) {
    if (outline.title) outline.y = 5000.0f;  // far below everything, yet never counted
  }
  const std::vector<const EditableOutline*> outlines = editor_outlines(editor);
  float body = 0;
  for (const EditableOutline* outline : outlines) {
    if (!outline->title) body = outline_bounds(*outline).y1;
  }
  const auto picture = [&](float y, float height, auto change) {
    onestore::Image image = picture_object(ids, 0, y, 100, height);
    change(image);
    return CanvasObject{canvas_object::Picture{std::move(image)}};
  };
  const auto keep = [](onestore::Image&) {};
  onestore::Attachment file = attachment_object(ids, "a.txt", 0.0f, 400.0f);
  file.layout.max_height = 20.0f;
  onestore::Ink ink = ink_object(ids, {{0, 0}}, 0.0f, 600.0f);
  const struct {
    const char* name;
    std::vector<CanvasObject> objects;
    float start;
    float bottom;
  } cases[] = {
      {"the body outline, not the title", {}, -1000.0f, body},
      {"the start when it is lower", {}, 2000.0f, 2000.0f},
      {"a picture's y + max_height", {picture(300, 50, keep)}, 0.0f, 350.0f},
      {"a picture behind the page does not count",
       {picture(900, 100, [](onestore::Image& i) { i.background = true; })}, 0.0f, body},
      {"a natural height alone does not count",
       {picture(900, 100, [](onestore::Image& i) { i.layout.max_height.reset(); })}, 0.0f, body},
      {"nor a height without a y", {picture(900, 100, [](onestore::Image& i) { i.layout.y.reset(); })}, 0.0f, body},
      {"a file's stored height", {CanvasObject{canvas_object::File{file, {}}}}, 0.0f, 420.0f},
      {"a drawing without a stored height", {CanvasObject{canvas_object::Drawing{ink}}}, 0.0f, body},
      {"a NaN height replaces nothing", {picture(900, kNaN, keep)}, 0.0f, body},
      {"a NaN start gives way", {}, kNaN, body},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(content_bottom(outlines, c.objects, c.start), c.bottom);
  }
}

TEST(StyleDefinitionNamed, PrefersTheRequestedStyleElseTheFirstSoNamed) {
  Ids ids;
  const auto style = [](std::string name, bool bold) {
    onestore::Definition definition;
    definition.kind = onestore::kind::Style{name, std::nullopt};
    definition.format.bold = bold;
    return definition;
  };
  Definitions definitions;
  const ExGuid plain_h1 = ids.next();
  const ExGuid bold_h1 = ids.next();
  const ExGuid other = ids.next();
  definitions.emplace(plain_h1, style("h1", false));
  definitions.emplace(bold_h1, style("h1", true));
  definitions.emplace(other, style("h2", true));
  const onestore::Definition wanted = style("h1", true);
  const onestore::Definition missing = style("h1", false);
  ASSERT_NE(style_definition_named(definitions, "h1", &wanted), nullptr);
  EXPECT_EQ(style_definition_named(definitions, "h1", &wanted)->first, bold_h1);
  EXPECT_EQ(style_definition_named(definitions, "h1", nullptr)->first, plain_h1);
  EXPECT_EQ(style_definition_named(definitions, "h1", &missing)->first, plain_h1);
  EXPECT_EQ(style_definition_named(definitions, "h3", nullptr), nullptr);
}

// Text paragraphs "one", a picture, "two 😀" (the emoji two UTF-16 units) and "three": elements 0, 1
// and 2, the picture being no text element.
TEST(CollapsedOffsets, GapsCollapseAfterAnItemOfKindOne) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    std::uint8_t previous_kind;
    float previous_trailing;
    std::vector<CollapsedItem> items;
    std::vector<CollapsedOffset> expected;
  };
  const std::vector<Case> cases = {
      {"the larger gap, not the sum", 1, 6, {{true, 10, 50, 1, 0}}, {{true, 110, 50}}},
      {"the trailing gap when larger", 1, 12, {{true, 10, 50, 1, 0}}, {{true, 112, 50}}},
      {"no gap after another kind", 0, 6, {{true, 10, 50, 1, 0}}, {{true, 100, 50}}},
      {"a NaN gap gives way", 1, nan, {{true, 10, 50, 1, 0}}, {{true, 110, 50}}},
      {"an unflagged item opens no gap and still moves the position",
       1,
       6,
       {{false, 10, 200, 1, 4}, {true, 3, 250.5, 0, 0}},
       {{false, 100, 200}, {true, 204, 250.5f}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(collapsed_offsets(100, c.previous_kind, c.previous_trailing, c.items), c.expected);
  }
}

}  // namespace range_queries_test
}  // namespace
