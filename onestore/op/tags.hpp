// Note tags with their definitions, list nodes and recording links of paragraphs.
#pragma once

#include "onestore/op/apply.hpp"
#include "onestore/page/op/edit.hpp"

namespace onestore {

OpResult apply_media(const PageOpContext& context, const page_op::Media& op);
OpResult apply_list(const PageOpContext& context, const page_op::List& op);
OpResult apply_tags(const PageOpContext& context, const page_op::Tags& op);

}  // namespace onestore
