// Page list edits: reordering pages, changing their indentation levels and removing them, as the stored
// objects that must change. Nothing is written here: the caller applies each object space's changes
// (apply_object_changes) and the next commit writes them.
//
// The page list is the order of the page series under the section root (ElementChildNodes), the page
// spaces of each series in order (ChildGraphSpaceElementNodes), one metadata copy per page in the section's
// own space listed by its series (MetaDataObjectsAboveGraphSpace, 0x24003442), and the level in each page's
// metadata (0x14001DFF, 1 to 3, absent 1). What a result keeps true: the first page has level 1; each series
// starts with its only level-1 page followed by its subpages; every page of a series has exactly one
// metadata copy, listed by that series, carrying the page's identifier (0x1C001C30) and level.
//
// The whole stored page list is checked before anything is computed, so a broken list refuses every
// batch. A group of pages that keeps the first page of a stored series keeps that series; a group whose
// first page was moved, or whose series is gone, gets a new series named (edit guid, 1). A page without a
// copy gets one named by metadata_copy_identity. A removed page's manifest is emptied and its metadata
// marked deleted (0x88001DE9); its series and copy are only no longer listed, and the commit lets go of
// what nothing references.
#pragma once

#include <map>
#include <span>
#include <utility>
#include <vector>

#include "onestore/section/pages/placement.hpp"
#include "onestore/section/section.hpp"
#include "onestore/support/error.hpp"
#include "onestore/support/identity.hpp"
#include "onestore/write/write.hpp"

namespace onestore {

// Per object space, in ascending identity order, the objects to change; empty when nothing changes.
using PageListChanges = std::vector<std::pair<ExGuid, std::map<ExGuid, EditableObject>>>;

// Applies `edits` or `removals` (at most one of them non-empty; both empty only checks the list). Failures,
// all at 0, in the order they are checked: "Section root is unavailable"; "Choose page placement or page
// removal for one operation"; "Choose distinct existing page spaces for removal"; those of check_page_edit;
// "Use distinct page and edit identities within a batch"; "Choose an editable section for page editing"
// (a root that is not a Section, or is read-only); per page "Object space has no active default revision",
// "Each page space must contain one page with a valid level", "Choose ordinary pages with page metadata",
// "Page metadata needs its page identifier", "Pages must have distinct metadata identifiers"; per series
// "A page series must start with its only top-level page", "Page metadata copies must be object
// references", "Each page needs its own ordinary metadata copy", "Metadata copy must identify a page in
// its series"; then "The selected page is no longer in the section", "The movement anchor is no longer in
// the section", "The section's first page must have indentation level 1"; while building "Choose ordinary
// pages for removal", "A new series must start at an edited page", "The new page-series identity already
// exists", "Page metadata identities overlap", "Page-series and metadata identities overlap"; and those of
// working_revision, the decoder and the property editors. The section changes only by the working revision
// of its own space, which may be made.
Result<PageListChanges> edit_page_list(OpenSection& section, std::span<const PageEdit> edits,
                                       std::span<const ExGuid> removals);

}  // namespace onestore
