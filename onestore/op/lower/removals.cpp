// Not yet lowered: the phase records nothing.
#include "onestore/op/lower/removals.hpp"

namespace onestore {

Result<void> lower_removals(LoweringContext& context, const IndexedPage& before, const IndexedPage& after,
                            const std::set<ExGuid>& joined) {
  (void)context;
  (void)before;
  (void)after;
  (void)joined;
  return {};
}

}  // namespace onestore
