// Moved pages by a longest increasing run of base positions along the remote order (patience sorting with
// one predecessor link per candidate), and the rule that keeps or drops a queued page deletion.
#include "notebook/merge/order.hpp"

#include <algorithm>
#include <optional>
#include <utility>

#include "onestore/section/pages.hpp"
#include "onestore/section/working.hpp"

namespace notebook {

using onestore::ExGuid;

onestore::Result<PageOrder> page_order(onestore::OpenSection& section) {
  auto pages = onestore::list_pages(section);
  if (!pages) return std::unexpected(pages.error());
  PageOrder order;
  order.reserve(pages->size());
  for (const onestore::PageListEntry& entry : *pages) order.push_back(PageLevel{entry.page, entry.level});
  return order;
}

onestore::Result<PageSeriesMap> page_series_map(onestore::OpenSection& section) {
  auto children = onestore::section_root_children(section);
  if (!children) return std::unexpected(children.error());
  // The section root was found in the working revision, so asking for it again only looks it up.
  auto working = onestore::working_revision(section, section.root);
  if (!working) return std::unexpected(working.error());
  const auto& decoded = (*working)->view.decoded.objects;
  PageSeriesMap series;
  for (const ExGuid& child : *children) {
    const auto found = decoded.find(child);
    if (found == decoded.end()) continue;
    for (const ExGuid& page : found->second.child_spaces) series.emplace(page, child);
  }
  return series;
}

SpaceRevisions space_revisions(const onestore::OpenSection& section) {
  SpaceRevisions revisions;
  for (const auto& [space, state] : section.spaces) {
    if (state.current && !state.current->guid.is_zero()) revisions.emplace_hint(revisions.end(), space, *state.current);
  }
  return revisions;
}

onestore::Result<std::set<ExGuid>> pages_listed_with_metadata(onestore::OpenSection& section) {
  auto listed = onestore::list_pages_with_metadata(section);
  if (!listed) return std::unexpected(listed.error());
  std::set<ExGuid> pages;
  for (const onestore::PageConflicts& page : *listed) {
    for (const onestore::ConflictPage& conflict : page.conflicts) pages.insert(conflict.space);
  }
  return pages;
}

onestore::Result<bool> lists_conflict_page(onestore::OpenSection& section, const ExGuid& page, const ExGuid& copy) {
  auto listed = onestore::list_pages_with_metadata(section);
  if (!listed) return std::unexpected(listed.error());
  const auto of = std::ranges::find(*listed, page, &onestore::PageConflicts::page);
  return of != listed->end() &&
         std::ranges::find(of->conflicts, copy, &onestore::ConflictPage::space) != of->conflicts.end();
}

bool maps_agree(const std::map<ExGuid, ExGuid>& a, const std::map<ExGuid, ExGuid>& b, const ExGuid& key) {
  const auto in_a = a.find(key);
  const auto in_b = b.find(key);
  if (in_a == a.end() || in_b == b.end()) return in_a == a.end() && in_b == b.end();
  return in_a->second == in_b->second;
}

bool order_holds(std::span<const PageLevel> order, const ExGuid& page) {
  return std::ranges::any_of(order, [&](const PageLevel& entry) { return entry.page == page; });
}

std::set<ExGuid> moved_in_order(std::span<const PageLevel> base, std::span<const PageLevel> remote,
                                const PageSeriesMap& base_series, const PageSeriesMap& remote_series) {
  std::map<ExGuid, std::pair<std::size_t, std::uint32_t>> positions;
  for (std::size_t i = 0; i < base.size(); ++i) positions.emplace(base[i].page, std::pair{i, base[i].level});

  struct Candidate {
    ExGuid page;
    std::size_t position = 0;
  };
  std::vector<Candidate> candidates;
  for (const PageLevel& entry : remote) {
    const auto found = positions.find(entry.page);
    if (found == positions.end() || found->second.second != entry.level) continue;
    if (!maps_agree(base_series, remote_series, entry.page)) continue;
    candidates.push_back(Candidate{entry.page, found->second.first});
  }

  std::vector<std::size_t> tails;
  std::vector<std::optional<std::size_t>> links(candidates.size());
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const std::size_t k = candidates[i].position;
    const auto at = std::ranges::partition_point(tails, [&](std::size_t tail) { return candidates[tail].position < k; });
    const auto p = static_cast<std::size_t>(at - tails.begin());
    if (p > 0) links[i] = tails[p - 1];
    if (p == tails.size()) {
      tails.push_back(i);
    } else {
      tails[p] = i;
    }
  }

  std::set<ExGuid> stable;
  if (!tails.empty()) {
    for (std::optional<std::size_t> i = tails.back(); i; i = links[*i]) stable.insert(candidates[*i].page);
  }
  std::set<ExGuid> moved;
  for (const PageLevel& entry : remote) {
    if (positions.contains(entry.page) && !stable.contains(entry.page)) moved.insert(entry.page);
  }
  return moved;
}

onestore::Result<std::set<ExGuid>> moved_pages(onestore::OpenSection& base, onestore::OpenSection& remote) {
  auto base_series = page_series_map(base);
  if (!base_series) return std::unexpected(base_series.error());
  auto remote_series = page_series_map(remote);
  if (!remote_series) return std::unexpected(remote_series.error());
  auto base_order = page_order(base);
  if (!base_order) return std::unexpected(base_order.error());
  auto remote_order = page_order(remote);
  if (!remote_order) return std::unexpected(remote_order.error());
  return moved_in_order(*base_order, *remote_order, *base_series, *remote_series);
}

bool keeps_page_deletion(const ExGuid& page, const DeletionContext& context) {
  if (context.created.contains(page) || order_holds(context.remote_pages, page)) {
    if (maps_agree(context.base_revisions, context.remote_revisions, page)) return true;
  }
  return context.listed_with_metadata.contains(page);
}

}  // namespace notebook
