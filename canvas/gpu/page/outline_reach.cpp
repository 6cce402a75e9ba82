#include "canvas/gpu/page/outline_reach.hpp"

#include <cmath>

namespace canvas {

float marker_reach(const OutlineLayout& layout, float start, float tag_offset) {
  // fmin passes over a NaN operand, as every minimum of the page's geometry does.
  float reach = start;
  const auto tags = [&](const std::vector<TagIcon>& icons) {
    for (const TagIcon& tag : icons) reach = std::fmin(reach, tag_offset + tag.x);
  };
  for (const ParagraphLayout& paragraph : layout.paragraphs) {
    for (const ListMarker& marker : paragraph.markers) reach = std::fmin(reach, marker.x + 7.5f);
    tags(paragraph.tags);
  }
  for (const TableLayout& table : layout.tables) {
    if (table.tags) tags(table.tags->icons);
  }
  for (const ObjectLayout& object : layout.objects) {
    if (object.tags) tags(object.tags->icons);
  }
  return reach;
}

}  // namespace canvas
