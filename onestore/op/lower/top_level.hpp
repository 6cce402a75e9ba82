// Pictures, files, ink and outlines placed directly on the page: changed, reordered and added.
#pragma once

#include <map>
#include <set>
#include <span>

#include "onestore/op/lower/lower.hpp"

namespace onestore {

Result<void> lower_existing_objects(LoweringContext& context, const Page& before, const Page& after,
                                    const IndexedPage& before_index, const IndexedPage& after_index);
Result<void> lower_object_order(LoweringContext& context, const IndexedPage& before, const IndexedPage& after);
// A pressure level snapped to the 1,024 levels stored: clamped to [0, 1], a NaN kept.
float quantize_unit(float value);

}  // namespace onestore
