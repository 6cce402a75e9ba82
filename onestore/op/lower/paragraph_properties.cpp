// Not yet lowered: the phase records nothing.
#include "onestore/op/lower/paragraph_properties.hpp"

namespace onestore {

Result<void> lower_paragraph_levels(LoweringContext& context, const IndexedPage& after) {
  (void)context;
  (void)after;
  return {};
}

Result<void> lower_paragraph_styles(LoweringContext& context, const std::map<ExGuid, Definition>& definitions,
                                    const IndexedPage& after) {
  (void)context;
  (void)definitions;
  (void)after;
  return {};
}

Result<void> lower_paragraph_lists(LoweringContext& context, const std::map<ExGuid, Definition>& definitions,
                                   const IndexedPage& after) {
  (void)context;
  (void)definitions;
  (void)after;
  return {};
}

Result<void> lower_paragraph_media(LoweringContext& context, const IndexedPage& after) {
  (void)context;
  (void)after;
  return {};
}

Result<void> lower_paragraph_formats(LoweringContext& context, const IndexedPage& after) {
  (void)context;
  (void)after;
  return {};
}

}  // namespace onestore
