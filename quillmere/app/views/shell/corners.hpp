// Filling the rounded corners of a closed shape: for every point of the shape rounded by a radius
// greater than 0, the piece between the point and its corner curve is filled, so that whatever lies
// under the square shape is covered (or cut away) outside the curve. Each piece is one path entry placed
// at the point, inserted into the display list where the application's own drawing goes
// (`ui_insert_command`).
//
// A corner "turns" when the shape bends clockwise on screen there: the outer corners of a shape listed
// clockwise. The three forms differ only in the colour a piece takes. A piece with no colour, or one of
// alpha 0, is an erasing piece in opaque black: it clears what was drawn under it.
#pragma once

#include <optional>
#include <span>

#include "ui/ui.hpp"

namespace quillmere {

// Turning corners in the blend of `top_colour` to `bottom_colour` at their height within the shape
// (top .. top + height); the other corners in `plain`.
void fill_corners_gradient(ui::UiContext& ui, std::span<const ui::PathPoint> corners, ui::Rgba top_colour,
                           ui::Rgba bottom_colour, float top, float height, std::optional<ui::Rgba> plain);
// Turning corners in `turning`, the others in `other`.
void fill_corners(ui::UiContext& ui, std::span<const ui::PathPoint> corners, std::optional<ui::Rgba> turning,
                  std::optional<ui::Rgba> other);
// The corners that do not turn in `colour`; the turning ones are erased.
void fill_corners_colour(ui::UiContext& ui, std::span<const ui::PathPoint> corners, std::optional<ui::Rgba> colour);

}  // namespace quillmere
