// Paragraphs the user split in two or joined into one, recognised and recorded as splits and joins.
#pragma once

#include <map>
#include <set>
#include <span>

#include "onestore/op/lower/lower.hpp"

namespace onestore {

// Records in `children` (the page before's children lists) where each split-off paragraph now stands.
Result<void> detect_splits(LoweringContext& context, const IndexedPage& before, const IndexedPage& after,
                           ChildrenMap& children);
// Removes joined paragraphs from `children` and collects them in `joined`.
Result<void> detect_joins(LoweringContext& context, const IndexedPage& before, const IndexedPage& after,
                          ChildrenMap& children, std::set<ExGuid>& joined);

}  // namespace onestore
