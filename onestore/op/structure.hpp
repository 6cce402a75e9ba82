// Where page content hangs and how it gets there: new paragraphs inserted under a container before an
// anchor or at its end, subtrees moved on the page, and the structural queries the other appliers use
// (whether an identity is on the page, the one stored parent of an object, its content parent seen
// through outline groups).
//
// Levels. A new paragraph's level is an outline level (levels.hpp); the paragraphs that hang on the
// container are placed at theirs relative to the container itself, also when they go into an outline
// group of it in front of an anchor, and nested ones relative to their parent paragraph. A moved
// paragraph keeps its outline level where the destination allows it, else it lies one level below the
// destination. Table cells keep their paragraphs at one level.
#pragma once

#include <optional>
#include <set>
#include <span>

#include "onestore/op/apply.hpp"
#include "onestore/page/op/edit.hpp"
#include "onestore/page/page.hpp"
#include "onestore/section/section.hpp"

namespace onestore {

// The target check: `object` is an object of the page with a decoded form, else NotOnPage of it.
OpResult require_on_page(const WorkingRevision& working, const ExGuid& object);
OpResult require_on_page(const PageOpContext& context, const ExGuid& object);

// The checks of new paragraphs before anything is written, in list order: check_new_paragraph, then every
// identity of the paragraph and of what it holds fresh (not the zero GUID, not on the page, not in
// `seen`, which gains each one), else AlreadyExists of it.
OpResult check_new_paragraphs(const PageOpContext& context, std::span<const PageParagraph> paragraphs,
                              std::set<ExGuid>& seen);

// Inserts `paragraphs` under `container`, before `before` or at the end; a paragraph whose parent is an
// earlier one of the list goes to the end of that paragraph's children. Refusals, before anything is
// written: "Insert at least one paragraph", NotOnPage of the anchor, "The anchor is no child of the
// container", "Page content must have one parent", those of check_new_paragraphs, "An inserted
// paragraph's parent precedes it among them"; then, as the paragraphs go in, "A paragraph lies deeper than
// its parent" and the failures of insert_at_anchor and set_child_levels.
OpResult insert_paragraphs(const PageOpContext& context, const ExGuid& container, const std::optional<ExGuid>& before,
                           std::span<const PageParagraph> paragraphs);

// Moves `object` with its subtree under `parent` (the page when absent), before `before` or at the end,
// every identity kept. Refusals before the tree edit: "Choose a page space holding one page", "Page
// content must have one parent", "The anchor is not on the page", NotOnPage of the parent or the anchor,
// "A subtree cannot move inside itself", "The anchor is no child of the container"; then those of the
// tree edit and of the levels.
OpResult move_content(const PageOpContext& context, const ExGuid& object, const std::optional<ExGuid>& parent,
                      const std::optional<ExGuid>& before);

// The only object whose child list holds `object`: "Page content must have one parent" otherwise.
Expected<ExGuid, OpFailure> single_parent(const PageOpContext& context, const ExGuid& object);

// The nearest ancestor of `object` that is not an outline group; "Page content must have one parent"
// when an object on the way up has no single parent.
Expected<ExGuid, OpFailure> content_parent(const PageOpContext& context, const ExGuid& object);

}  // namespace onestore
