// The identity index of a page model, which the lowering of page changes builds of the page before and
// after a change: which page object, outline or paragraph an identity names, which paragraphs hang under
// an outline, a table cell or a paragraph and in which order, and under what each paragraph hangs.
// Building it checks that no outline, paragraph or cell identity repeats and that a paragraph's parent
// comes before it. The index points into the page, which must outlive it and stay unchanged.
#pragma once

#include <map>
#include <set>
#include <vector>

#include "onestore/page/page.hpp"
#include "onestore/support/error.hpp"

namespace onestore {

struct PageModelIndex {
  std::vector<ExGuid> objects;          // every page object's identity, in page order
  std::vector<ExGuid> outside_parents;  // parents outside the paragraph's container, first met first
  const Page* page = nullptr;
  std::map<ExGuid, const Outline*> outlines;          // title outlines included
  std::set<ExGuid> title_outlines;
  std::map<ExGuid, const PageParagraph*> paragraphs;  // of every outline and cell, at any depth
  std::map<ExGuid, std::vector<ExGuid>> children;     // per outline, cell and paragraph
  std::map<ExGuid, ExGuid> parents;                   // a paragraph's parent, else its container
  bool outside_parents_allowed = false;
};

// With `outside_parents_allowed`, a parent found nowhere before is taken as one outside the container
// (refused only when it is a later paragraph of the same list).
Result<PageModelIndex> index_page_model(const Page& page, bool outside_parents_allowed);

}  // namespace onestore
