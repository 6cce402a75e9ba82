// Lowering text edits: equations replaced, paragraph texts made equal by replacing their changed middles, then the character formatting made equal run by run.
#pragma once

#include <map>
#include <set>
#include <span>

#include "onestore/op/lower/lower.hpp"

namespace onestore {

Result<void> lower_equations(LoweringContext& context, const IndexedPage& after);
Result<void> lower_text_changes(LoweringContext& context, const IndexedPage& after);
// Also the check that every text edit converged.
Result<void> lower_text_formatting(LoweringContext& context, const IndexedPage& before, const IndexedPage& after);

}  // namespace onestore
