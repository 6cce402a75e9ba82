// Page order during a merge of queued edits: which pages the remote side moved in the page list, and
// whether a queued page deletion still stands. Both decisions read page identities and levels only; no
// page model is opened.
//
// A page counts as moved when both sections list it and it is not on one longest run of pages whose base
// positions increase along the remote order; a page whose level or page series differs between the two
// sections never joins that run, so it always counts as moved. Pages only one side lists never count. The
// longest run taken is the one patience sorting ends on, so the result is fixed for given page lists.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <vector>

#include "onestore/section/section.hpp"
#include "onestore/support/error.hpp"
#include "onestore/support/identity.hpp"

namespace notebook {

// A listed page: its identity (that of its object space) and its indentation level.
struct PageLevel {
  onestore::ExGuid page;
  std::uint32_t level = 1;
  friend bool operator==(const PageLevel&, const PageLevel&) = default;
};
using PageOrder = std::vector<PageLevel>;

// Page -> the page series (a child of the section root) that lists it.
using PageSeriesMap = std::map<onestore::ExGuid, onestore::ExGuid>;
// Object space -> its current revision, for the spaces that record one.
using SpaceRevisions = std::map<onestore::ExGuid, onestore::ExGuid>;

// The section's page list reduced to identities and levels, in page order; list_pages' failures.
onestore::Result<PageOrder> page_order(onestore::OpenSection& section);
// Every page each child of the section root lists, mapped to that child; section_root_children's failures
// ("Section root is unavailable").
onestore::Result<PageSeriesMap> page_series_map(onestore::OpenSection& section);
// The current revision of every object space of the section that records one.
SpaceRevisions space_revisions(const onestore::OpenSection& section);
// Every page identity the conflict records of list_pages_with_metadata name; its failures.
onestore::Result<std::set<onestore::ExGuid>> pages_listed_with_metadata(onestore::OpenSection& section);
// Whether the section lists `copy` among the conflict pages of `page`; list_pages_with_metadata's failures.
onestore::Result<bool> lists_conflict_page(onestore::OpenSection& section, const onestore::ExGuid& page,
                                           const onestore::ExGuid& copy);

// Two maps agree on a key when neither holds it, or both hold it with equal values.
bool maps_agree(const std::map<onestore::ExGuid, onestore::ExGuid>& a,
                const std::map<onestore::ExGuid, onestore::ExGuid>& b, const onestore::ExGuid& key);
bool order_holds(std::span<const PageLevel> order, const onestore::ExGuid& page);

// The pages both orders hold that are not on the longest stable run (see above), ascending.
std::set<onestore::ExGuid> moved_in_order(std::span<const PageLevel> base, std::span<const PageLevel> remote,
                                          const PageSeriesMap& base_series, const PageSeriesMap& remote_series);
// The same over two open sections: the page-series maps and page lists are read base first, then remote,
// series before lists; the first failure is returned as it came.
onestore::Result<std::set<onestore::ExGuid>> moved_pages(onestore::OpenSection& base, onestore::OpenSection& remote);

// What the decision on a queued deletion reads of the merge.
struct DeletionContext {
  const std::set<onestore::ExGuid>& created;   // pages the merge's own creations made
  std::span<const PageLevel> remote_pages;     // the remote page list when the merge started
  const SpaceRevisions& base_revisions;
  const SpaceRevisions& remote_revisions;
  const std::set<onestore::ExGuid>& listed_with_metadata;  // of the remote section now
};

// Whether the queued deletion of `page` stays: a page the merge created, or one the remote still lists
// unchanged since the base, is deleted; any page among the listed-with-metadata pages is too.
bool keeps_page_deletion(const onestore::ExGuid& page, const DeletionContext& context);

}  // namespace notebook
