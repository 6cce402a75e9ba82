// Page colour, rule lines and the title date and time.
#pragma once

#include <map>
#include <set>
#include <span>

#include "onestore/op/lower/lower.hpp"

namespace onestore {

Result<void> lower_page_properties(LoweringContext& context, const Page& before, const Page& after);

}  // namespace onestore
