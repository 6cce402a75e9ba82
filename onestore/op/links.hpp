// Links in paragraph text, stored as hidden field codes just before their labels, and the check every new
// paragraph passes before it is inserted: what has an operation of its own (styles, lists, tags, collapse
// state, recording links, date fields, table tags) is refused on a new paragraph.
#pragma once

#include "onestore/op/apply.hpp"
#include "onestore/page/op/edit.hpp"
#include "onestore/page/page.hpp"

namespace onestore {

// Refuses a new paragraph that carries parts with operations of their own; tables are checked to any depth.
OpResult check_new_paragraph(const PageParagraph& paragraph);

// Adds, retargets or removes the link over a label of a rich text: the selection's paragraph text, the
// Text and Format operations that the page model's link builder (build_link_ops, page/op/resolve.hpp)
// makes of it, each applied as a page operation in order. The first failure ends it; what the earlier
// operations applied stays for the edit applier to take back.
OpResult apply_link(const PageOpContext& context, const page_op::Link& op);

}  // namespace onestore
