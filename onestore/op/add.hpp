// New objects put directly on a page: an outline with its paragraphs and levels, a picture, an attached
// file or ink, then moved before a sibling when one is named.
//
// A new outline: its first paragraph creates it at its position, each later one goes to the end of its
// parent (an earlier paragraph of the outline, or the outline itself), and the levels follow: those of
// paragraphs under a paragraph at once, those of the outline's own children in one regrouping at the end.
// Then the width, when it is not the default 468 points or the user set it, and the indents, when they are
// not the default 18, 0, 27, 27 points.
#pragma once

#include "onestore/op/apply.hpp"
#include "onestore/page/op/edit.hpp"

namespace onestore {

// Refusals before anything is written: AlreadyExists of the new identity, "Titles and unsupported objects
// cannot be added", "A new page-level picture needs a position"; for an outline "A new outline needs a
// position", "A new outline needs a paragraph", the checks of new paragraphs (structure.hpp), "An
// outline's first paragraph has no parent", "An inserted paragraph's parent precedes it among them" and
// "A paragraph lies deeper than its parent". Then the failures of the content writers, the insertion,
// the levels, the outline edits and the move.
OpResult apply_add(const PageOpContext& context, const page_op::Add& op);

}  // namespace onestore
