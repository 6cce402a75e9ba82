// The differences no page operation can express, refused before any operation is produced.
//
// Margins, the content of paragraph-style definitions, titles and unsupported objects, what an outline
// is and how it indents, and what a kept paragraph holds (its own format, its content kind and the
// content's identity and fixed properties) are never changed by an operation; a page after that differs
// there could not be reached, so the whole change is refused at the first such difference. Floats
// compare as floats: a NaN is always a change.
#pragma once

#include "onestore/op/lower/lower.hpp"

namespace onestore {

// Kept paragraphs are compared as far as `context` tells (compared_paragraphs); the page-wide checks see
// every outline and table.
Result<void> check_page_change(const LoweringContext& context, const Page& before, const Page& after,
                               const IndexedPage& before_index, const IndexedPage& after_index);
Result<void> check_page_change(const Page& before, const Page& after, const IndexedPage& before_index,
                               const IndexedPage& after_index);

}  // namespace onestore
