// Not yet lowered: the phase records nothing.
#include "onestore/op/lower/table.hpp"

namespace onestore {

Result<void> lower_table_edits(LoweringContext& context, const IndexedPage& before, const IndexedPage& after) {
  (void)context;
  (void)before;
  (void)after;
  return {};
}

}  // namespace onestore
