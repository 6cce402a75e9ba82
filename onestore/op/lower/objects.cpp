// Not yet lowered: the phase records nothing.
#include "onestore/op/lower/objects.hpp"

namespace onestore {

Result<void> lower_paragraph_objects(LoweringContext& context, const IndexedPage& before, const IndexedPage& after) {
  (void)context;
  (void)before;
  (void)after;
  return {};
}

Result<void> lower_ink_strokes(LoweringContext& context, const Ink& before, const Ink& after) {
  (void)context;
  (void)before;
  (void)after;
  return {};
}

}  // namespace onestore
