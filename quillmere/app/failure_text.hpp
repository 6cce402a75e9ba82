// The one-line texts of the failures the application writes to standard error.
#pragma once

#include <string>

#include "canvas/canvas.hpp"

namespace quillmere {

std::string failure_text(const canvas::CanvasFailure& failure);

}  // namespace quillmere
