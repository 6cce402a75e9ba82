// Not yet lowered: the phase records nothing.
#include "onestore/op/lower/split_join.hpp"

namespace onestore {

Result<void> detect_splits(LoweringContext& context, const IndexedPage& before, const IndexedPage& after,
                           ChildrenMap& children) {
  (void)context;
  (void)before;
  (void)after;
  (void)children;
  return {};
}

Result<void> detect_joins(LoweringContext& context, const IndexedPage& before, const IndexedPage& after,
                          ChildrenMap& children, std::set<ExGuid>& joined) {
  (void)context;
  (void)before;
  (void)after;
  (void)children;
  (void)joined;
  return {};
}

}  // namespace onestore
