// The notebook's recycle bin: a section group "OneNote_RecycleBin" in the root folder, with its own table
// of contents and listed in the root's like any other group, which holds deleted sections whole and, in
// its section "OneNote_DeletedPages.one", copies of deleted pages. This module makes sure the bin exists,
// puts pages into the deleted-pages section and takes them out again, empties the bin and purges what has
// lain in it too long; taking pages out of the section they came from and restoring them elsewhere are
// the caller's. Deleting sections and groups into the bin is remove.hpp's.
//
// What stays true:
// - The bin comes into being on first use, in this order: its folder, its table of contents, the folder
//   hidden from the share's other users, the bin listed in the root table of contents; then, when pages
//   are deleted, the deleted-pages section and its entry in the bin's table of contents, and last the
//   pages. A step that fails leaves what came before it; the next call finds what is missing and adds
//   it, since it always checks the listings again.
// - Every file the bin's table of contents lists records that table of contents as its ancestor and the
//   CRC of its own name; the bin's table of contents records the root's and "OneNote_RecycleBin".
// - Emptying and purging never remove the bin's folder, its table of contents or the deleted-pages
//   section, never touch the bin's child groups, and leave the bin's table of contents as it is.
// - Section files are edited directly, outside their caches: one edit opened, applied, committed and
//   written (edit_section_file).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "notebook/commands/notebook.hpp"
#include "notebook/commands/section_edit.hpp"
#include "notebook/errors/notebook_error.hpp"
#include "onestore/page/op/edit.hpp"
#include "onestore/page/page.hpp"
#include "onestore/section/section.hpp"
#include "onestore/support/identity.hpp"

namespace notebook {

// The deleted-pages section's file name in the bin; recognised among the bin's sections ignoring ASCII case.
inline constexpr std::string_view kDeletedPagesFile = "OneNote_DeletedPages.one";
// The colour the deleted-pages section is made with.
inline constexpr std::uint32_t kDeletedPagesColor = 0xE1E1E1;
// A page is purged once it has lain in the bin longer than this many seconds (60 days).
inline constexpr std::uint32_t kRecycleBinKeepSeconds = 5184000;

// Whether a page stamped `stamp` (Time32) is old at `now`: more than kRecycleBinKeepSeconds before it. A
// stamp after `now` counts as now; a page without a stamp is never old.
bool is_expired(std::optional<std::uint32_t> stamp, std::uint32_t now);

// The bin made whole where it is not: its table of contents' path and identity. A bin that discovery
// passed over: Io PermissionDenied with the reason discovery gave, nothing written. The tree is not
// refreshed.
NotebookResult<GroupToc> ensure_recycle_bin(Notebook& notebook);

// Copies of `pages`, in this order and authored by `author`, added at the end of the deleted-pages section,
// which is made and listed first where it is not; then the tree is refreshed. A copy keeps its page's
// identity and is stamped with the time of deletion as its creation time, from which purging ages it. A
// page that cannot be copied fails the whole edit and writes no page.
NotebookResult<void> move_pages_to_deleted_pages(Notebook& notebook, std::span<const onestore::Page> pages,
                                                 std::string_view author);

// The deleted-pages section's pages whose identity is one of `identities`, deleted in one edit. No such
// section or no such page: nothing written, nothing refreshed.
NotebookResult<void> remove_deleted_pages(Notebook& notebook, std::span<const onestore::Guid> identities);

// Every section the bin itself lists removed, except copies, and every page of the deleted-pages section
// deleted; the bin's child groups stay. No bin: nothing to do.
NotebookResult<void> empty_recycle_bin(Notebook& notebook);

// What has lain in the bin too long at `now` (Time32; the caller clamps times outside its range) removed:
// every section of the bin whose pages are all old (one page at least) by the Time32 stamps their nodes
// store, and the old pages of the deleted-pages section, by that stamp or, for pages without one, the
// creation time their copy into the bin was given. A section whose pages cannot be listed is passed over. The number of sections
// removed plus pages deleted; the tree is refreshed only when that is not 0.
NotebookResult<std::uint64_t> purge_recycle_bin(Notebook& notebook, std::uint32_t now);

}  // namespace notebook
