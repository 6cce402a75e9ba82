// Queued section operations during a merge: each is first reflected in the local order, then rebased onto
// the remote section as it stands after the operations before it. Anchors are chosen again among the
// pages that still exist remotely and stayed in place, never between two pages of one page series; pages
// the remote moved keep the remote's place; deletions and version references the remote made moot go.
//
// What stays true: a page the remote moved is never an anchor and never placed by the queue; a rebased
// operation only names pages and versions the remote section holds, or pages the queue itself created.
#pragma once

#include <optional>
#include <span>

#include "notebook/errors/notebook_error.hpp"
#include "notebook/merge/context.hpp"
#include "notebook/merge/order.hpp"
#include "onestore/page/op/edit.hpp"
#include "onestore/section/section.hpp"
#include "onestore/support/identity.hpp"

namespace notebook {

// The operation's effect on the local order: new pages (level 1) in front of their anchor or at the end,
// placements and their levels, removals. Pages the order lacks are passed over.
void reflect_in_local_order(PageOrder& local_order, const onestore::SectionOp& op);

// The first page from `anchor` on in the local order that is not `page`, was not moved remotely and is in
// the remote page list; none when there is no anchor or no such page.
std::optional<onestore::ExGuid> surviving_anchor(std::span<const PageLevel> local_order,
                                                 std::span<const PageLevel> remote_pages,
                                                 const std::set<onestore::ExGuid>& moved, const onestore::ExGuid& page,
                                                 const std::optional<onestore::ExGuid>& anchor);
// The anchor moved behind the page series it falls inside, so that nothing lands between two pages of one
// series; none (at the end) when that series ends the list, or when the remote does not list the anchor.
std::optional<onestore::ExGuid> skip_grouped_pages(std::span<const PageLevel> remote_pages,
                                                   const PageSeriesMap& series,
                                                   const std::optional<onestore::ExGuid>& anchor);
// The creation in front of its anchor as the two functions above choose it; the record's validation
// failure.
onestore::Result<onestore::PageCreation> rebase_page_creation(const onestore::PageCreation& creation,
                                                              const MergeContext& context,
                                                              std::span<const PageLevel> remote_pages,
                                                              const PageSeriesMap& series);

// The operation reflected in the context's local order, then rebased onto `remote`: the operation to
// apply, or none to drop it. Listing the remote, its page versions, and rebuilding a creation or a
// placement can fail: Document.
NotebookResult<std::optional<onestore::SectionOp>> rebase_section_op(onestore::OpenSection& remote,
                                                                     MergeContext& context,
                                                                     const onestore::SectionOp& op);

}  // namespace notebook
