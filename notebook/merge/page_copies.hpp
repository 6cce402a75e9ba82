// Copies of pages as section operations: a page brought back as a new page under fresh identities
// (`Import`), and a page's competing version kept as a conflict page of it (`Conflict`); the merge's
// conflict copies, the conversion of older caches and the owner's copies of changed pages build them here.
//
// What stays true:
// - A copy never shares an identity with its page: every object identity and the page identity GUID are
//   drawn fresh (onestore/page/copy.hpp); only the creation record of `import_page_op` keeps the page's
//   management identity and creation time, so that a page brought back is the same page again.
// - A new page has a title exactly when the page copied has a title object; the creation makes that
//   object, and the copy's own title objects give way to it when the page is filled.
// - A conflict page given its writer's later version keeps its identities (`conflict_refill_op`).
// - Nothing here changes a section: the operations are applied, or submitted, by the caller.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "notebook/errors/notebook_error.hpp"
#include "onestore/page/op/edit.hpp"
#include "onestore/page/page.hpp"
#include "onestore/support/error.hpp"
#include "onestore/support/identity.hpp"

namespace notebook {

// `Import` of a copy of `page` at the end of the page list: the page's title and `author`, its identity
// and creation time kept when it has both, its title's date and time texts when it shows them. The
// store library's failures (the creation record's, the copy's), unchanged.
onestore::Result<onestore::SectionOp> import_page_op(const onestore::Page& page, std::string author);

// `Import` of a fresh copy of `page` at the end of the page list, titled as the page is, under `author`:
// neither its identity nor its creation time is kept. The store library's failures, unchanged.
onestore::Result<onestore::SectionOp> copy_import_op(const onestore::Page& page, std::string author);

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

// `Conflict` giving the conflict page `copy` of `of` the content of `page` in place: `page` is a model of
// that conflict page in its own identities (so that only what changed is written again), `objects` the
// conflicting objects among them. The store library's failures, unchanged.
onestore::Result<onestore::SectionOp> conflict_refill_op(const onestore::ExGuid& of, const onestore::ExGuid& copy,
                                                       const onestore::Page& page, std::string author,
                                                       std::vector<onestore::ExGuid> objects);

// A creation record for a copy of `page` before `before` (at the end when none), titled when the page has
// a title object, under `author`, with `fixed_guid` as its GUID when one is given. Filling the copy gives
// its title the look of the page's (onestore/op/fill.hpp).
onestore::Result<onestore::PageCreation> page_copy_creation(const std::optional<onestore::ExGuid>& before,
                                                            const onestore::Page& page, std::string author,
                                                            const std::optional<onestore::Guid>& fixed_guid);

// The page without its top-level unsupported objects (no copy could carry them), the others in order.
onestore::Page without_unsupported(onestore::Page page);

}  // namespace notebook
