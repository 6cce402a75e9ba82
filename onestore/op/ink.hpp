// Ink: drawings added with their strokes, stroke paths and dimension tables, and strokes added and removed.
#pragma once

#include <optional>

#include "onestore/op/apply.hpp"
#include "onestore/page/op/edit.hpp"
#include "onestore/page/page.hpp"

namespace onestore {

// Adds `ink` as the only content of `container` (a new paragraph), or at the end of the page's objects.
OpResult add_ink(const PageOpContext& context, const Ink& ink, const std::optional<ExGuid>& container);

OpResult apply_strokes(const PageOpContext& context, const page_op::Strokes& op);

}  // namespace onestore
