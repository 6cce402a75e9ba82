// Changed pictures, files and ink inside paragraphs as operations, and the one way a changed ink drawing
// is lowered, inside a paragraph or on the page.
//
// What an operation can change of a stored object is narrow: a picture's layout and alternative text, a
// file's name, source path and icon size, an ink's position and which strokes it lists (stored strokes
// keep their order, new ones follow). Everything else of a kept object must stay as stored; a change the
// operations cannot carry is refused rather than dropped, so a lowering never reports success for a page
// it does not reach.
#pragma once

#include <map>
#include <set>
#include <span>

#include "onestore/op/lower/lower.hpp"

namespace onestore {

Result<void> lower_paragraph_objects(LoweringContext& context, const IndexedPage& before, const IndexedPage& after);
// Only for two different states of the same ink.
Result<void> lower_ink_strokes(LoweringContext& context, const Ink& before, const Ink& after);

// A kept file's payload, preview icon and recording are as stored: no operation rewrites them.
Result<void> check_stored_file_unchanged(const Attachment& before, const Attachment& after);

}  // namespace onestore
