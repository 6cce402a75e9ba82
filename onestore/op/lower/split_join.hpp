// Paragraphs the user split in two or joined into one, recognised and recorded as splits and joins.
#pragma once

#include <cstdint>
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

// Whether a cut at the UTF-16 offset would fall inside a link: inside a link run, or between two link runs
// unless an object placeholder starts there.
Result<bool> position_in_hyperlink(const Paragraph& text, std::uint32_t offset);

}  // namespace onestore
