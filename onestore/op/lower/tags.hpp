// Changed note tags, collapse states, outline positions and widths as operations.
#pragma once

#include <map>
#include <set>
#include <span>

#include "onestore/op/lower/lower.hpp"

namespace onestore {

// The tags of one target (a paragraph, text, table, picture or file) made equal to `after`.
Result<void> lower_tags(LoweringContext& context, const std::map<ExGuid, Definition>& definitions,
                        const ExGuid& target, std::span<const Tag> after, std::span<const Tag> before);
Result<void> lower_paragraph_tags(LoweringContext& context, const std::map<ExGuid, Definition>& definitions,
                                  const IndexedPage& after);
Result<void> lower_outline_states(LoweringContext& context, const std::map<ExGuid, const Outline*>& before,
                                  const IndexedPage& after);

}  // namespace onestore
