// Pictures: added with their payloads and display rasters, in a paragraph or directly on the page, and
// their layout and alternative text changed.
#pragma once

#include <optional>

#include "onestore/op/apply.hpp"
#include "onestore/page/op/edit.hpp"
#include "onestore/page/page.hpp"

namespace onestore {

// Adds `image` as the only content of `container` (a new paragraph), or at the end of the page's objects.
OpResult add_picture(const PageOpContext& context, const Image& image, const std::optional<ExGuid>& container);

OpResult apply_picture(const PageOpContext& context, const page_op::Picture& op);

}  // namespace onestore
