// How far an outline's list markers and note-tag pictures reach left of its text.
#include "canvas/outline/drawing.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {
namespace outline_reach_test {

using namespace canvas;

TagIcon tag_at(float x) {
  TagIcon tag;
  tag.x = x;
  tag.size = 12;
  return tag;
}

struct Parts {
  std::vector<float> markers;  // x of each list marker
  std::vector<float> paragraph_tags;
  std::optional<float> table_tag;
  std::optional<float> object_tag;
};

OutlineLayout layout_of(const Parts& parts) {
  OutlineLayout layout;
  ParagraphLayout paragraph;
  for (const float x : parts.markers) {
    ListMarker marker;
    marker.x = x;
    paragraph.markers.push_back(std::move(marker));
  }
  for (const float x : parts.paragraph_tags) paragraph.tags.push_back(tag_at(x));
  layout.paragraphs.push_back(std::move(paragraph));
  if (parts.table_tag) {
    TableLayout table;
    table.tags = canvas::ObjectTags{{tag_at(*parts.table_tag)}, std::nullopt, {}, 0};
    layout.tables.push_back(std::move(table));
  }
  if (parts.object_tag) {
    ObjectLayout object;
    object.tags = canvas::ObjectTags{{tag_at(*parts.object_tag)}, std::nullopt, {}, 0};
    layout.objects.push_back(std::move(object));
  }
  return layout;
}

TEST(MarkerReach, TheLeastOfTheStartTheMarkersAndTheTags) {
  struct Case {
    const char* name;
    Parts parts;
    float start;
    float offset;
    float reach;
  };
  const Case cases[] = {
      {"nothing reaches out", {}, -7.5f, 0, -7.5f},
      {"a marker within the start", {{-10}, {}, {}, {}}, -7.5f, 0, -7.5f},
      {"a marker beyond it", {{-30, -12}, {}, {}, {}}, -7.5f, 0, -22.5f},
      {"a paragraph's tag", {{}, {-4}, {}, {}}, -7.5f, -10, -14},
      {"a table's tag", {{}, {}, -2.0f, {}}, -7.5f, -20, -22},
      {"an inline object's tag", {{}, {}, {}, 1.0f}, -7.5f, -12, -11},
      {"the farthest of all", {{-30}, {-4}, -2.0f, 1.0f}, -7.5f, -30, -34},
      // The outline frame's form: start 0 and the offset 20.25 − K − 12 with K = 12.
      {"the frame's start", {{}, {-30}, {}, {}}, 0, 20.25f - 12 - 12, -33.75f},
      {"a frame with nothing to its left", {{6}, {}, {}, {}}, 0, -3.75f, 0},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(marker_reach(layout_of(c.parts), c.start, c.offset), c.reach) << c.name;
  }
}

}  // namespace outline_reach_test
}  // namespace
