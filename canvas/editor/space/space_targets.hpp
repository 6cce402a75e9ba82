// What the insert-space tool would move for a line on the page: the things that lie beyond the line
// along the axis, whole or (on the vertical axis) split at the first top-level element at or below the
// line, and how far back space can be taken before the line meets what stays. The tool's drawing shows
// these rectangles during the drag; applying the space moves the same things.
//
// Rectangles are page points (x0, y0, x1, y1); positions absent in the model count as 0.
#pragma once

#include <cstdint>
#include <vector>

#include "canvas/document/extent.hpp"
#include "canvas/editor/records.hpp"

namespace canvas {

struct SpaceTarget {
  enum class Kind : std::uint8_t { MoveWhole, SplitAt };
  Kind kind = Kind::MoveWhole;
  ExGuid identity;             // the outline or page object
  std::uint64_t element = 0;  // SplitAt: the first top-level element that moves
  PageRect rect;              // what moves
  friend bool operator==(const SpaceTarget&, const SpaceTarget&) = default;
};

struct SpaceTargets {
  std::vector<SpaceTarget> targets;  // editable outlines in list order, then the page's objects
  float limit = -INFINITY;           // the largest far edge of what stays and begins before the line
};

// For `axis` 0 (a vertical line at x = at) or 1 (a horizontal line at y = at). The page title never
// moves; a read-only outline hanging under an editable outline follows it and is not collected; a
// placeholder for anything but an outline or a picture never moves; outline references, the date and
// drawings without points are not collected.
SpaceTargets space_targets(const PageEditor& editor, std::uint8_t axis, float at);

// The band the space tool shows for a drag from `start` to `at`: as far back as space can be removed.
inline float space_band_end(float start, float at, float limit) {
  const float d = at - start;
  const float least = limit - start < 0 ? limit - start : 0;
  return start + (d > least ? d : least);
}

}  // namespace canvas
