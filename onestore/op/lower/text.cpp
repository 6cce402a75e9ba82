// Not yet lowered: the phase records nothing.
#include "onestore/op/lower/text.hpp"

namespace onestore {

Result<void> lower_equations(LoweringContext& context, const IndexedPage& after) {
  (void)context;
  (void)after;
  return {};
}

Result<void> lower_text_changes(LoweringContext& context, const IndexedPage& after) {
  (void)context;
  (void)after;
  return {};
}

Result<void> lower_text_formatting(LoweringContext& context, const IndexedPage& before, const IndexedPage& after) {
  (void)context;
  (void)before;
  (void)after;
  return {};
}

}  // namespace onestore
