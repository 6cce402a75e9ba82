// Where page content hangs and how it gets there: new paragraphs inserted under a container before an
// anchor or at its end, subtrees moved on the page, and the structural queries the other appliers use
// (the one stored parent of an object, its content parent seen through outline groups).
#pragma once

#include <optional>
#include <span>

#include "onestore/op/apply.hpp"
#include "onestore/page/op/edit.hpp"
#include "onestore/page/page.hpp"

namespace onestore {

// Inserts `paragraphs` under `container`, before `before` or at the end; a paragraph whose parent is an
// earlier one of the list goes to the end of that paragraph's children.
OpResult insert_paragraphs(const PageOpContext& context, const ExGuid& container, const std::optional<ExGuid>& before,
                           std::span<const PageParagraph> paragraphs);

// Moves `object` with its subtree under `parent` (the page when absent), before `before` or at the end.
OpResult move_content(const PageOpContext& context, const ExGuid& object, const std::optional<ExGuid>& parent,
                      const std::optional<ExGuid>& before);

// The only object whose child list holds `object`.
Expected<ExGuid, OpFailure> single_parent(const PageOpContext& context, const ExGuid& object);

// The nearest ancestor of `object` that is not an outline group.
Expected<ExGuid, OpFailure> content_parent(const PageOpContext& context, const ExGuid& object);

}  // namespace onestore
