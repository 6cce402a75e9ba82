// How a floating layer moves while it opens or fades out: it grows about an origin on its anchor's
// side from a little under its size, fades in, and tilts in from a small angle that runs out (the
// vertical offset, which the renderer's group turns into a flip about the origin's horizontal line).
// Progress t runs from 0 (closed) to 1 (open); a closing layer runs it back down. Pure function.
#pragma once

#include "ui/lib/node.hpp"

namespace ui {

// Default: scale and tilt with the fade; FadeOnly: the opacity alone changes.
enum class TransformManner : std::uint8_t { Default, FadeOnly };

// The transform of a layer laid out at `layer` for placement `placement` at progress `t`. `layer`
// must be well formed (x0 <= x1, y0 <= y1), as the layout always makes it.
NodeTransform popup_transform(const Placement& placement, Rect layer, TransformManner manner, float t);

}  // namespace ui
