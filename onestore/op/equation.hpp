// Equations: a rich text's equation stored with its math runs.
#pragma once

#include "onestore/op/apply.hpp"
#include "onestore/page/op/edit.hpp"
#include "onestore/page/page.hpp"

namespace onestore {

// Writes the equation of `content` into the new rich text `text`.
OpResult add_equation_content(const PageOpContext& context, const ExGuid& text, const TextObject& content);

OpResult apply_equation(const PageOpContext& context, const page_op::Equation& op);

}  // namespace onestore
