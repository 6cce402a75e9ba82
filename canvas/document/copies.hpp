// Copies of paragraphs and page objects: a run of paragraphs re-parented and re-levelled as it moves
// into another list, paragraphs with some parents replaced, and a page's objects with every outline
// reduced to its identity (the editor keeps an outline's content in its editable outline). Each appends
// to the caller's list in input order and leaves its input as it is.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <vector>

#include "canvas/document/document.hpp"

namespace canvas {

struct Rebase {
  std::optional<ExGuid> parent;
  std::int32_t shift = 0;
};

// Each paragraph: an explicit instruction sets its parent and shift; else a parent in `substitutions`
// (unless the paragraph is in `keep_parent`) is replaced with shift 0; else it moves with its parent's
// recorded shift. Levels stay within 1 and 4294967295: an outline's first level is 1, and the layout
// refuses level 0. `shifts` is read and filled, so children in later runs move with their parents.
void rebase_paragraphs(std::span<const PageParagraph> run, const std::map<ExGuid, Rebase>& instructions,
                       const std::set<ExGuid>& keep_parent, const std::map<ExGuid, ExGuid>& substitutions,
                       std::map<ExGuid, std::int32_t>& shifts, std::vector<PageParagraph>& out);

void reparent_paragraphs(std::span<const PageParagraph> run, const std::map<ExGuid, std::optional<ExGuid>>& parents,
                         std::vector<PageParagraph>& out);

// Outlines keep only their identity, a title's outlines too; pictures, files and ink are copied whole.
void object_skeletons(std::span<const onestore::PageObject> objects, std::vector<onestore::PageObject>& out);

}  // namespace canvas
