// Not yet lowered: the phase records nothing.
#include "onestore/op/lower/top_level.hpp"

namespace onestore {

Result<void> lower_existing_objects(LoweringContext& context, const Page& before, const Page& after,
                                    const IndexedPage& before_index, const IndexedPage& after_index) {
  (void)context;
  (void)before;
  (void)after;
  (void)before_index;
  (void)after_index;
  return {};
}

Result<void> lower_object_order(LoweringContext& context, const IndexedPage& before, const IndexedPage& after) {
  (void)context;
  (void)before;
  (void)after;
  return {};
}

float quantize_unit(float value) {
  return value;
}

}  // namespace onestore
