// Changed pictures, files and ink inside paragraphs as operations.
#pragma once

#include <map>
#include <set>
#include <span>

#include "onestore/op/lower/lower.hpp"

namespace onestore {

Result<void> lower_paragraph_objects(LoweringContext& context, const IndexedPage& before, const IndexedPage& after);
// Only for two different states of the same ink.
Result<void> lower_ink_strokes(LoweringContext& context, const Ink& before, const Ink& after);

}  // namespace onestore
