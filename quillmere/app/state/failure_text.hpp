// The display texts of the canvas's failures, as the window shows them beneath its own titles.
#pragma once

#include <string>

#include "canvas/canvas.hpp"

namespace quillmere {

std::string failure_text(const canvas::CanvasFailure& failure);

}  // namespace quillmere
