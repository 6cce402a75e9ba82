// Copies of pages as section operations: a page brought back as a new page under fresh identities
// (`Import`), a page's competing version kept as a conflict page of it (`Conflict`), and copies of every
// page the unpublished queue changed, as edits ready to be submitted before the section is given up.
//
// What stays true:
// - A copy never shares an identity with its page: every object identity and the page identity GUID are
//   drawn fresh (onestore/page/copy.hpp); only the creation record of `import_page_op` keeps the page's
//   management identity and creation time, so that a page brought back is the same page again.
// - A new page has a title exactly when the page copied has a title object; the creation makes that
//   object, and the copy's own title objects give way to it when the page is filled.
// - Nothing here changes a section or the cache: the operations are applied, or submitted, by the caller.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "notebook/cache/error.hpp"
#include "notebook/cache/owner.hpp"
#include "onestore/page/op/edit.hpp"
#include "onestore/page/page.hpp"
#include "onestore/support/error.hpp"
#include "onestore/support/identity.hpp"

namespace notebook {

// One page copy to submit: the author it is submitted under and the edit holding its one `Import`.
struct PageCopyEdit {
  std::string author;
  onestore::Edit edit;
  friend bool operator==(const PageCopyEdit&, const PageCopyEdit&) = default;
};

// `Import` of a copy of `page` at the end of the page list: the page's title and `author`, its identity
// and creation time kept when it has both, its title's date and time texts when it shows them. The
// store library's failures (the creation record's, the copy's), unchanged.
onestore::Result<onestore::SectionOp> import_page_op(const onestore::Page& page, std::string author);

// `Conflict` keeping `page` (the competing version of the page of `of`) as a conflict page of it: the
// page without its top-level unsupported objects (no copy could carry them), copied with fresh
// identities, titled as it is, under `author`; its conflicting objects are those of `candidates` that the
// page still holds (any object the merge's page index lists), in ascending order and named as the copy
// names them. The store library's failures, unchanged.
// The new page takes `fixed_guid` as its identity GUID when one is given. The merge's conflict copies and
// the conversion of older caches both build their conflict pages here.
onestore::Result<onestore::SectionOp> conflict_page_op(const onestore::ExGuid& of, const onestore::Page& page,
                                                       std::string author,
                                                       const std::set<onestore::ExGuid>& candidates,
                                                       const std::optional<onestore::Guid>& fixed_guid = std::nullopt);

// A creation record for a copy of `page` before `before` (at the end when none), titled when the page has
// a title object, under `author`, with `fixed_guid` as its GUID when one is given.
onestore::Result<onestore::PageCreation> page_copy_creation(const std::optional<onestore::ExGuid>& before,
                                                            const onestore::Page& page, std::string author,
                                                            const std::optional<onestore::Guid>& fixed_guid);

// The page without its top-level unsupported objects (no copy could carry them), the others in order.
onestore::Page without_unsupported(onestore::Page page);

// Every page the queue changed against the cached base, as an edit importing a copy of the page as the
// queue made it (top-level unsupported objects left out), stamped with next_filetime and authored by the
// first queued edit that touched the page; in the order the queue first touched the pages. A page the
// owner cannot answer for (the section space, a page the queue deleted) is passed over; a page equal to
// its base model is not copied. No base: InvalidData "The cache has no base image"; a base that does not
// open: Protected or Document; the queue's failures; a creation record or copy that fails: Document, and
// nothing is returned.
NotebookResult<std::vector<PageCopyEdit>> copy_changed_pages(const SectionCache& cache);

}  // namespace notebook
