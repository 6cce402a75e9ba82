// What the page area shows while a page switch has been waiting for its laid-out page a while: a few
// grey bars where a title, a date and paragraphs would be, pulsing slowly so the wait reads as work.
#pragma once

#include <chrono>
#include <vector>

#include "draw/model/frame.hpp"

namespace quillmere {

// Below this wait the old page stays drawn, so that quick switches never flash.
inline constexpr std::chrono::milliseconds kPlaceholderDelay{80};

// The bars in page coordinates, in the given colour at the opacity of `since` seconds into the pulse.
std::vector<draw::primitive::Box> page_placeholder(draw::LinearRgba colour, double since);

}  // namespace quillmere
