// Pictures, files, ink and outlines placed directly on the page: changed, reordered and added.
//
// Order: each kept top-level object that is not a title is paired with its place among the page after's
// objects that are not titles. Pictures, files, ink and unsupported objects cannot be moved by an
// operation, so their pairs are fixed and must keep their relative order; outlines move. The outlines
// that stay are the longest chain of pairs in increasing place, leaving out outlines that would have to
// stand on the wrong side of a fixed object; every other kept outline is moved before the object that
// follows it on the page after, and every new object is added there, walking from the last object back.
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
