// Row, column, width, border and cell changes of tables as table operations.
#pragma once

#include <map>
#include <set>
#include <span>

#include "onestore/op/lower/lower.hpp"

namespace onestore {

Result<void> lower_table_edits(LoweringContext& context, const IndexedPage& before, const IndexedPage& after);

}  // namespace onestore
