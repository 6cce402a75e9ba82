// Not yet lowered: the phase records nothing.
#include "onestore/op/lower/page_properties.hpp"

namespace onestore {

Result<void> lower_page_properties(LoweringContext& context, const Page& before, const Page& after) {
  (void)context;
  (void)before;
  (void)after;
  return {};
}

}  // namespace onestore
