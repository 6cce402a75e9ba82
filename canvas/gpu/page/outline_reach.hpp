// How far an outline's list markers and note-tag pictures reach left of its text: the outline frame
// starts there and the page's scroll range keeps it reachable. Positions are in the outline's own
// points, x growing to the right, so a reach is 0 or less.
#pragma once

#include "canvas/outline/outline.hpp"

namespace canvas {

// The least of `start`, of x + 7.5 over every list marker of the layout and of `tag_offset` + x over
// every note-tag picture of its paragraphs, tables and inline objects.
float marker_reach(const OutlineLayout& layout, float start, float tag_offset);

}  // namespace canvas
