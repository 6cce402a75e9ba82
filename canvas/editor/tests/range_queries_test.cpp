// The outline below a band of opened space, and a paragraph style found by name.
#include <gtest/gtest.h>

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

}  // namespace range_queries_test
}  // namespace
