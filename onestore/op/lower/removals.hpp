// Removed paragraphs, objects and outlines as deletions.
#pragma once

#include <map>
#include <set>
#include <span>

#include "onestore/op/lower/lower.hpp"

namespace onestore {

Result<void> lower_removals(LoweringContext& context, const IndexedPage& before, const IndexedPage& after,
                            const std::set<ExGuid>& joined);

}  // namespace onestore
