// Changed levels, styles, lists, recording links and paragraph formats as operations.
#pragma once

#include <map>
#include <set>
#include <span>

#include "onestore/op/lower/lower.hpp"

namespace onestore {

Result<void> lower_paragraph_levels(LoweringContext& context, const IndexedPage& after);
Result<void> lower_paragraph_styles(LoweringContext& context, const std::map<ExGuid, Definition>& definitions,
                                    const IndexedPage& after);
Result<void> lower_paragraph_lists(LoweringContext& context, const std::map<ExGuid, Definition>& definitions,
                                   const IndexedPage& after);
Result<void> lower_paragraph_media(LoweringContext& context, const IndexedPage& after);
Result<void> lower_paragraph_formats(LoweringContext& context, const IndexedPage& after);

}  // namespace onestore
