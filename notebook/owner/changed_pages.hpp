// Copies of every page the unpublished queue changed, as edits ready to be submitted before the section
// is given up (page_copies.hpp makes each copy).
#pragma once

#include <string>
#include <vector>

#include "notebook/errors/notebook_error.hpp"
#include "notebook/owner/owner.hpp"
#include "onestore/page/op/edit.hpp"

namespace notebook {

// One page copy to submit: the author it is submitted under and the edit holding its one `Import`.
struct PageCopyEdit {
  std::string author;
  onestore::Edit edit;
  friend bool operator==(const PageCopyEdit&, const PageCopyEdit&) = default;
};

// Every page the queue changed against the cached base, as an edit importing a copy of the page as the
// queue made it (top-level unsupported objects left out), stamped with next_filetime and authored by the
// first queued edit that touched the page; in the order the queue first touched the pages. A page the
// owner cannot answer for (the section space, a page the queue deleted) is passed over; a page equal to
// its base model is not copied. No base: InvalidData "The cache has no base image"; a base that does not
// open: Protected or Document; the queue's failures; a creation record or copy that fails: Document, and
// nothing is returned.
NotebookResult<std::vector<PageCopyEdit>> copy_changed_pages(const SectionCache& cache);

}  // namespace notebook
