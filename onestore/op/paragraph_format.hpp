// Paragraph formats of a rich text: alignment, direction, spacing and language.
#pragma once

#include "onestore/op/apply.hpp"
#include "onestore/page/op/edit.hpp"

namespace onestore {

OpResult apply_paragraph_format(const PageOpContext& context, const page_op::Paragraph& op);

}  // namespace onestore
