// Not yet lowered: the phase records nothing.
#include "onestore/op/lower/accept.hpp"

namespace onestore {

Result<void> check_page_change(const Page& before, const Page& after, const IndexedPage& before_index,
                               const IndexedPage& after_index) {
  (void)before;
  (void)after;
  (void)before_index;
  (void)after_index;
  return {};
}

}  // namespace onestore
