// Paragraph styles: a style put on a paragraph, taken off, or redefined for every paragraph using it.
#pragma once

#include "onestore/op/apply.hpp"
#include "onestore/page/op/edit.hpp"

namespace onestore {

OpResult apply_style(const PageOpContext& context, const page_op::Style& op);
OpResult apply_unstyle(const PageOpContext& context, const page_op::Unstyle& op);
OpResult apply_restyle(const PageOpContext& context, const page_op::Restyle& op);

}  // namespace onestore
