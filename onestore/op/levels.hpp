// Outline levels: a paragraph's level is not stored on it but on its parents (each container's child level)
// and on the outline groups that wrap children lying deeper than their siblings.
#pragma once

#include <cstdint>
#include <span>
#include <utility>

#include "onestore/op/apply.hpp"
#include "onestore/page/op/edit.hpp"

namespace onestore {

// The outline level of an object: 0 for anything but a paragraph.
Expected<std::uint32_t, OpFailure> content_level(const PageOpContext& context, const ExGuid& object);

// Rewrites `parent`'s child list and outline groups so that the named children lie at the given relative
// levels; other children keep theirs.
OpResult set_child_levels(const PageOpContext& context, const ExGuid& parent,
                          std::span<const std::pair<ExGuid, std::uint32_t>> levels);

// A paragraph's outline level.
OpResult apply_level(const PageOpContext& context, const page_op::Level& op);

}  // namespace onestore
