// Section operations reflected in the local order and rebased onto the remote section. The remote is
// listed afresh for each operation, since the operations applied before it change it; only the listings
// an operation's rule reads are taken, in the order listed-with-metadata pages, page list, page series.
#include "notebook/merge/section_ops.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "notebook/merge/page_copies.hpp"
#include "onestore/section/pages/placement.hpp"
#include "onestore/section/versions/versions.hpp"
#include "onestore/support/overloaded.hpp"

namespace notebook {

using onestore::ExGuid;
namespace so = onestore::section_op;

namespace {

PageOrder::iterator find_page(PageOrder& order, const ExGuid& page) {
  return std::ranges::find_if(order, [&](const PageLevel& entry) { return entry.page == page; });
}

void insert_new_page(PageOrder& order, const onestore::PageCreation& creation) {
  const PageLevel page{ExGuid{creation.guid, 1}, 1};
  const auto before = creation.before ? find_page(order, *creation.before) : order.end();
  order.insert(before, page);
}

// The remote listings a section operation's rule reads.
struct RemoteListings {
  std::set<ExGuid> listed_with_metadata;
  PageOrder pages;
  PageSeriesMap series;
};

NotebookResult<RemoteListings> list_remote(onestore::OpenSection& remote, bool metadata, bool pages, bool series) {
  RemoteListings listings;
  if (metadata) {
    auto listed = pages_listed_with_metadata(remote);
    if (!listed) return notebook_fail(listed.error());
    listings.listed_with_metadata = std::move(*listed);
  }
  if (pages) {
    auto order = page_order(remote);
    if (!order) return notebook_fail(order.error());
    listings.pages = std::move(*order);
  }
  if (series) {
    auto map = page_series_map(remote);
    if (!map) return notebook_fail(map.error());
    listings.series = std::move(*map);
  }
  return listings;
}

// The versions of `page` the remote section stores.
NotebookResult<std::vector<ExGuid>> stored_versions(onestore::OpenSection& remote, const ExGuid& page) {
  auto listed = onestore::section_page_versions(remote);
  if (!listed) return notebook_fail(listed.error());
  std::vector<ExGuid> versions;
  for (const onestore::PageVersions& entry : *listed) {
    if (entry.page != page) continue;
    for (const onestore::PageVersion& version : entry.versions) versions.push_back(version.version);
  }
  return versions;
}

using Rebased = NotebookResult<std::optional<onestore::SectionOp>>;

Rebased kept(onestore::SectionOp op) { return std::optional<onestore::SectionOp>(std::move(op)); }
Rebased dropped() { return std::optional<onestore::SectionOp>(); }

Rebased rebase_creation(onestore::OpenSection& remote, const MergeContext& context,
                        const onestore::PageCreation& creation, const onestore::Page* page) {
  auto listings = list_remote(remote, false, true, true);
  if (!listings) return std::unexpected(listings.error());
  auto rebased = rebase_page_creation(creation, context, listings->pages, listings->series);
  if (!rebased) return notebook_fail(rebased.error());
  if (page) return kept(so::Import{std::move(*rebased), *page});
  return kept(so::Create{std::move(*rebased)});
}

Rebased rebase_placements(onestore::OpenSection& remote, const MergeContext& context, const so::Pages& op) {
  auto listings = list_remote(remote, false, true, false);
  if (!listings) return std::unexpected(listings.error());
  so::Pages rebased;
  for (const onestore::PageEdit& edit : op.edits) {
    if (context.moved.contains(edit.space) || !order_holds(listings->pages, edit.space)) continue;
    const auto* before = std::get_if<onestore::page_position::Before>(&edit.position);
    if (!before) {
      rebased.edits.push_back(edit);
      continue;
    }
    const auto anchor = surviving_anchor(context.local_order, listings->pages, context.moved, edit.space, before->page);
    auto placement = onestore::page_placement_with_anchor(edit, anchor, edit.level);
    if (!placement) return notebook_fail(placement.error());
    rebased.edits.push_back(std::move(*placement));
  }
  if (rebased.edits.empty()) return dropped();
  return kept(std::move(rebased));
}

Rebased rebase_deletion(onestore::OpenSection& remote, const MergeContext& context, const so::Delete& op) {
  auto listings = list_remote(remote, true, false, false);
  if (!listings) return std::unexpected(listings.error());
  const DeletionContext deletion{context.created, context.remote_pages, context.base_revisions,
                                 context.remote_revisions, listings->listed_with_metadata};
  so::Delete rebased;
  for (const ExGuid& page : op.pages) {
    if (keeps_page_deletion(page, deletion)) rebased.pages.push_back(page);
  }
  if (rebased.pages.empty()) return dropped();
  return kept(std::move(rebased));
}

bool still_there(const MergeContext& context, const ExGuid& page) {
  return context.created.contains(page) || order_holds(context.remote_pages, page);
}

// The conflict copy as the remote can take it. A copy its writer typed on into names a page the remote
// may hold no longer as a conflict page of that page (the other writer deleted it, or the page itself);
// its version then goes into a fresh copy instead of being lost.
NotebookResult<so::Conflict> renewed_conflict(onestore::OpenSection& remote, const so::Conflict& conflict) {
  const ExGuid space{conflict.creation.guid, 1};
  if (!remote.spaces.contains(space)) return conflict;
  auto listed = lists_conflict_page(remote, conflict.of, space);
  if (!listed) return notebook_fail(listed.error());
  if (*listed) return conflict;
  auto fresh = conflict_page_op(conflict.of, conflict.page, conflict.creation.author,
                                {conflict.objects.begin(), conflict.objects.end()});
  if (!fresh) return notebook_fail(fresh.error());
  return std::get<so::Conflict>(std::move(*fresh));
}

}  // namespace

void reflect_in_local_order(PageOrder& local_order, const onestore::SectionOp& op) {
  std::visit(onestore::overloaded{
                 [&](const so::Create& create) { insert_new_page(local_order, create.creation); },
                 [&](const so::Import& import) { insert_new_page(local_order, import.creation); },
                 [&](const so::Pages& pages) {
                   for (const onestore::PageEdit& edit : pages.edits) {
                     const auto found = find_page(local_order, edit.space);
                     if (found == local_order.end()) continue;
                     found->level = edit.level;
                     const auto* before = std::get_if<onestore::page_position::Before>(&edit.position);
                     if (!before) continue;
                     const PageLevel page = *found;
                     local_order.erase(found);
                     const auto at = before->page ? find_page(local_order, *before->page) : local_order.end();
                     local_order.insert(at, page);
                   }
                 },
                 [&](const so::Delete& removal) {
                   std::erase_if(local_order, [&](const PageLevel& entry) {
                     return std::ranges::find(removal.pages, entry.page) != removal.pages.end();
                   });
                 },
                 [](const so::Conflict&) {},
                 [](const so::Color&) {},
                 [](const so::RestoreVersion&) {},
                 [](const so::DeleteVersions&) {},
             },
             op);
}

std::optional<ExGuid> surviving_anchor(std::span<const PageLevel> local_order, std::span<const PageLevel> remote_pages,
                                       const std::set<ExGuid>& moved, const ExGuid& page,
                                       const std::optional<ExGuid>& anchor) {
  if (!anchor) return std::nullopt;
  const auto from = std::ranges::find_if(local_order, [&](const PageLevel& entry) { return entry.page == *anchor; });
  for (auto at = from; at != local_order.end(); ++at) {
    if (at->page != page && !moved.contains(at->page) && order_holds(remote_pages, at->page)) return at->page;
  }
  return std::nullopt;
}

std::optional<ExGuid> skip_grouped_pages(std::span<const PageLevel> remote_pages, const PageSeriesMap& series,
                                         const std::optional<ExGuid>& anchor) {
  if (!anchor) return std::nullopt;
  const auto found = std::ranges::find_if(remote_pages, [&](const PageLevel& entry) { return entry.page == *anchor; });
  if (found == remote_pages.end()) return std::nullopt;
  auto k = static_cast<std::size_t>(found - remote_pages.begin());
  if (k == 0) return remote_pages.front().page;
  const auto same_series = [&](const ExGuid& a, const ExGuid& b) {
    const auto in_a = series.find(a);
    const auto in_b = series.find(b);
    if (in_a == series.end() || in_b == series.end()) return in_a == series.end() && in_b == series.end();
    return in_a->second == in_b->second;
  };
  while (same_series(remote_pages[k - 1].page, remote_pages[k].page)) {
    if (++k == remote_pages.size()) return std::nullopt;
  }
  return remote_pages[k].page;
}

onestore::Result<onestore::PageCreation> rebase_page_creation(const onestore::PageCreation& creation,
                                                              const MergeContext& context,
                                                              std::span<const PageLevel> remote_pages,
                                                              const PageSeriesMap& series) {
  const auto anchor =
      surviving_anchor(context.local_order, remote_pages, context.moved, ExGuid{creation.guid, 1}, creation.before);
  return onestore::page_creation_with_anchor(creation, skip_grouped_pages(remote_pages, series, anchor));
}

NotebookResult<std::optional<onestore::SectionOp>> rebase_section_op(onestore::OpenSection& remote,
                                                                     MergeContext& context,
                                                                     const onestore::SectionOp& op) {
  reflect_in_local_order(context.local_order, op);
  return std::visit(
      onestore::overloaded{
          [&](const so::Create& create) { return rebase_creation(remote, context, create.creation, nullptr); },
          [&](const so::Import& import) { return rebase_creation(remote, context, import.creation, &import.page); },
          [&](const so::Conflict& conflict) -> Rebased {
            auto renewed = renewed_conflict(remote, conflict);
            if (!renewed) return std::unexpected(renewed.error());
            if (still_there(context, renewed->of)) return kept(std::move(*renewed));
            // The page it copied is gone: the copy survives as a page of its own.
            return kept(so::Import{std::move(renewed->creation), std::move(renewed->page)});
          },
          [&](const so::Pages& pages) { return rebase_placements(remote, context, pages); },
          [&](const so::Delete& removal) { return rebase_deletion(remote, context, removal); },
          [&](const so::Color& color) { return kept(color); },
          [&](const so::RestoreVersion& restore) -> Rebased {
            if (!still_there(context, restore.page)) return dropped();
            auto versions = stored_versions(remote, restore.page);
            if (!versions) return std::unexpected(versions.error());
            if (std::ranges::find(*versions, restore.version) == versions->end()) return dropped();
            return kept(restore);
          },
          [&](const so::DeleteVersions& removal) -> Rebased {
            auto versions = stored_versions(remote, removal.page);
            if (!versions) return std::unexpected(versions.error());
            so::DeleteVersions rebased{removal.page, {}};
            for (const ExGuid& version : removal.versions) {
              if (std::ranges::find(*versions, version) != versions->end()) rebased.versions.push_back(version);
            }
            if (rebased.versions.empty()) return dropped();
            return kept(std::move(rebased));
          },
      },
      op);
}

}  // namespace notebook
