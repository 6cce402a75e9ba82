// Not yet lowered: the phase records nothing.
#include "onestore/op/lower/tags.hpp"

namespace onestore {

Result<void> lower_tags(LoweringContext& context, const std::map<ExGuid, Definition>& definitions,
                        const ExGuid& target, std::span<const Tag> after, std::span<const Tag> before) {
  (void)context;
  (void)definitions;
  (void)target;
  (void)after;
  (void)before;
  return {};
}

Result<void> lower_paragraph_tags(LoweringContext& context, const std::map<ExGuid, Definition>& definitions,
                                  const IndexedPage& after) {
  (void)context;
  (void)definitions;
  (void)after;
  return {};
}

Result<void> lower_outline_states(LoweringContext& context, const std::map<ExGuid, const Outline*>& before,
                                  const IndexedPage& after) {
  (void)context;
  (void)before;
  (void)after;
  return {};
}

}  // namespace onestore
