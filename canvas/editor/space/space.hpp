// Space inserted into or removed from the page along one axis: everything that begins beyond a line
// moves by the dragged distance. Whole outlines and page objects change their position; on the vertical
// axis an outline the line crosses is cut before its first top-level paragraph at or below the line and
// the lower part moves as a new outline. The page title never moves. One release is one undo step.
//
// Axis 0 is x (a vertical line, space to its right), axis 1 is y (a horizontal line, space below it).
// Coordinates and distances are page points.
#pragma once

#include <algorithm>
#include <cstdint>
#include <expected>
#include <vector>

#include "canvas/document/extent.hpp"
#include "canvas/editor/records.hpp"

namespace canvas {

enum class SpaceMove : std::uint8_t { MoveWhole, SplitAt };

// One thing a space change moves: a whole outline or page object, or an outline cut at `element` (the
// index of its first top-level paragraph that moves). `rect` is what moves: the thing's rectangle, or for
// a cut outline its x0 and x1, the top of the first moving paragraph and its bottom.
struct SpaceTarget {
  SpaceMove kind = SpaceMove::MoveWhole;
  ExGuid identity;
  std::uint64_t element = 0;
  PageRect rect;
  friend bool operator==(const SpaceTarget&, const SpaceTarget&) = default;
};

// The targets in collection order (editable outlines in list order, then page objects in list order)
// and `limit`: the largest far edge along the axis among the things that stay and begin before the line,
// minus infinity when there are none. Space can be taken away only down to it.
struct SpaceTargets {
  std::vector<SpaceTarget> targets;
  float limit = 0;
};

// What lies beyond the line `at` on `axis` (0 or 1). The drawing of the tool asks this for the rectangles
// that will move.
SpaceTargets space_targets(const PageEditor& editor, std::uint8_t axis, float at);

// The distance a drag of `distance` from the line `start` moves things: space is taken away only until
// the line meets what stays (`limit`, from space_targets).
inline float clamped_space_distance(float start, float distance, float limit) {
  return std::max(distance, std::min(limit - start, 0.0f));
}
// Where the band the space tool shows for a drag from `start` to `at` ends.
inline float space_band_end(float start, float at, float limit) {
  return start + clamped_space_distance(start, at - start, limit);
}

enum class SpaceOutcome : std::uint8_t { Unchanged, Changed };

// Moves what lies beyond `start` on `axis` by `distance`, taking space away (a negative distance) only as
// far as the limit allows. InvalidGeometry for a non-finite start or distance or another axis, nothing
// changed then; Unchanged when the distance comes to 0 or nothing lies beyond. A failed cut ends the
// change with its error, the moves made before it kept as one undo step.
[[nodiscard]] std::expected<SpaceOutcome, EditorError> apply_space(PageEditor& editor, const LayoutContext& context,
                                                                   std::uint8_t axis, float start, float distance);

}  // namespace canvas
