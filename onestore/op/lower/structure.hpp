// New and moved paragraphs of every container as inserts and moves, keeping the longest run of paragraphs in place; then the table and paragraph-object steps.
#pragma once

#include <map>
#include <set>
#include <span>

#include "onestore/op/lower/lower.hpp"

namespace onestore {

Result<void> lower_structural_edits(LoweringContext& context, const IndexedPage& before, const IndexedPage& after,
                                    const ChildrenMap& children);

}  // namespace onestore
