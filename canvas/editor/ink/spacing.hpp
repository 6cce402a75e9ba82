// The width factor of a stroke's points as the editor's ink code names it: the store's rule, so that what
// the canvas measures and draws is what the store measures.
#pragma once

#include "onestore/onestore.hpp"

namespace canvas {

using onestore::spacing_points;

}  // namespace canvas
