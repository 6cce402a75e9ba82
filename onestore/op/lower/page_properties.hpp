// Page colour, rule lines and the title date and time.
//
// The date fields are the text paragraphs of the outline the title shows its date in. A date edit writes
// the page's creation time together with every field, so it is recorded whenever either changed; a page
// that loses its creation time, or that has none while its fields change, cannot be stored that way.
#pragma once

#include <map>
#include <set>
#include <span>

#include "onestore/op/lower/lower.hpp"

namespace onestore {

Result<void> lower_page_properties(LoweringContext& context, const Page& before, const Page& after);

}  // namespace onestore
