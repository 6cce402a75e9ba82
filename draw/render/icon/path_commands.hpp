// SVG path data read into absolute commands of five kinds (move, line, cubic, quadratic, close):
// relative commands are made absolute, H and V become lines, S and T get their reflected control
// points and elliptical arcs become cubics (at most a quarter turn each). For writers that keep paths as
// vectors (the PDF writer); the rasterizer reads path data itself. Only the start that path_data_prefix
// keeps is read, and reading stops at the first malformed command, keeping what came before, as the
// rasterizer draws it.
#pragma once

#include <string_view>
#include <vector>

#include "draw/model/geometry.hpp"

namespace draw::icon {

enum class PathVerb { Move, Line, Cubic, Quadratic, Close };

// The points a verb uses: none for Close, the end for Move and Line, control and end for Quadratic,
// two controls and the end for Cubic.
struct PathCommand {
  PathVerb verb = PathVerb::Move;
  Point points[3];
  friend bool operator==(const PathCommand&, const PathCommand&) = default;
};

std::vector<PathCommand> path_commands(std::string_view path_data);

}  // namespace draw::icon
