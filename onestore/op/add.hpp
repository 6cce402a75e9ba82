// New objects put directly on a page: an outline with its paragraphs and levels, a picture, an attached
// file or ink, then moved before a sibling when one is named.
#pragma once

#include "onestore/op/apply.hpp"
#include "onestore/page/op/edit.hpp"

namespace onestore {

OpResult apply_add(const PageOpContext& context, const page_op::Add& op);

}  // namespace onestore
