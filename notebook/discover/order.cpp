#include "notebook/discover/order.hpp"

#include <algorithm>
#include <optional>
#include <set>
#include <string_view>
#include <tuple>
#include <utility>

#include "onestore/support/text.hpp"

namespace notebook {

namespace {

constexpr std::uint32_t kUnlisted = 0xFFFFFFFF;

std::string_view last_name(std::string_view path) {
  const auto slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::uint64_t modified_of(const FolderListing& snapshot, const std::string& path) {
  auto found = snapshot.find(path);
  return found == snapshot.end() ? 0 : found->second.listed.modified;
}

// Sorts by keys computed once each, since every key needs a map lookup.
template <class T, class KeyOf>
void sort_by_key(std::vector<T>& items, KeyOf key_of) {
  using Key = std::pair<std::uint32_t, std::string>;
  std::vector<std::pair<Key, T>> keyed;
  keyed.reserve(items.size());
  for (T& item : items) {
    Key key = key_of(item);
    keyed.emplace_back(std::move(key), std::move(item));
  }
  std::ranges::stable_sort(keyed, {}, [](const auto& k) -> const Key& { return k.first; });
  items.clear();
  for (auto& [key, item] : keyed) items.push_back(std::move(item));
}

bool winner_first(const IdentityOccurrence& a, const IdentityOccurrence& b, bool by_modified) {
  if (a.in_toc != b.in_toc) return a.in_toc;
  if (by_modified && a.modified != b.modified) return a.modified > b.modified;
  if (a.path.size() != b.path.size()) return a.path.size() < b.path.size();
  return a.path < b.path;
}

const IdentityOccurrence* winner_of(std::vector<const IdentityOccurrence*>& candidates, bool by_modified) {
  std::ranges::stable_sort(candidates, [&](const IdentityOccurrence* a, const IdentityOccurrence* b) {
    return winner_first(*a, *b, by_modified);
  });
  return candidates.front();
}

void drop_copy_groups(DiscoveredFolder& folder, const std::map<std::string, std::string>& copies) {
  std::vector<DiscoveredFolder> kept;
  for (DiscoveredFolder& group : folder.groups) {
    auto copy = copies.find(group.path);
    if (copy == copies.end()) {
      drop_copy_groups(group, copies);
      kept.push_back(std::move(group));
      continue;
    }
    std::string message = "A copy of \u201C";
    message += last_name(copy->second);
    message += "\u201D, which opens instead";
    folder.skipped.push_back(SkippedEntry{group.path, std::move(message), skip_reason::CopyOf{copy->second}});
  }
  folder.groups = std::move(kept);
}

bool outside_removed_groups(std::string_view path, const std::map<std::string, std::string>& copies) {
  return std::ranges::none_of(copies, [&](const auto& copy) {
    return path.size() > copy.first.size() && path.starts_with(copy.first) && path[copy.first.size()] == '/';
  });
}

void mark_copies(DiscoveredFolder& folder, const std::set<std::string>& copies) {
  for (DiscoveredSection& section : folder.sections) section.copy = copies.contains(section.path);
  for (DiscoveredFolder& group : folder.groups) mark_copies(group, copies);
}

}  // namespace

void order_folder(DiscoveredFolder& folder, std::span<const TocReference> references, IdentityMap& identities,
                  const FolderListing& snapshot) {
  std::map<onestore::Guid, std::uint32_t> orders;
  for (const TocReference& reference : references) orders.emplace(reference.file, reference.order);
  const auto order_of = [&](const std::optional<onestore::Guid>& identity) {
    if (!identity) return kUnlisted;
    auto found = orders.find(*identity);
    return found == orders.end() ? kUnlisted : found->second;
  };
  const auto group_identity = [](const DiscoveredFolder& group) -> std::optional<onestore::Guid> {
    if (!group.toc) return std::nullopt;
    return group.toc->identity;
  };

  sort_by_key(folder.sections, [&](const DiscoveredSection& s) { return std::pair(order_of(s.identity), s.path); });
  sort_by_key(folder.groups, [&](const DiscoveredFolder& g) { return std::pair(order_of(group_identity(g)), g.path); });
  std::vector<std::pair<std::uint32_t, std::string>> order;
  for (const auto& s : folder.sections) order.emplace_back(order_of(s.identity), s.path);
  for (const auto& g : folder.groups) order.emplace_back(order_of(group_identity(g)), g.path);
  std::ranges::stable_sort(order);
  folder.order.clear();
  for (auto& [number, path] : order) folder.order.push_back(std::move(path));

  const auto listed_by_name = [&](const onestore::Guid& identity, std::string_view path) {
    const std::string_view name = last_name(path);
    return std::ranges::any_of(references, [&](const TocReference& r) {
      return r.file == identity && r.filename && onestore::ascii_iequal(*r.filename, name);
    });
  };
  std::set<onestore::Guid> present;
  for (const DiscoveredSection& s : folder.sections) {
    present.insert(s.identity);
    identities[s.identity].push_back(
        IdentityOccurrence{s.path, modified_of(snapshot, s.path), false, listed_by_name(s.identity, s.path)});
  }
  for (const DiscoveredFolder& g : folder.groups) {
    if (!g.toc) continue;
    present.insert(g.toc->identity);
    identities[g.toc->identity].push_back(IdentityOccurrence{g.path, modified_of(snapshot, g.path + "/" + g.toc->filename),
                                                             true, listed_by_name(g.toc->identity, g.path)});
  }

  folder.unresolved.clear();
  for (const TocReference& reference : references) {
    if (!present.contains(reference.file)) folder.unresolved.push_back(reference);
  }
}

void resolve_copies(DiscoveredFolder& root, const IdentityMap& identities) {
  std::map<std::string, std::string> copy_groups;  // copy path -> kept path
  for (const auto& [identity, occurrences] : identities) {
    std::vector<const IdentityOccurrence*> groups;
    for (const IdentityOccurrence& o : occurrences) {
      if (o.is_toc) groups.push_back(&o);
    }
    if (groups.size() < 2) continue;
    const IdentityOccurrence* winner = winner_of(groups, true);
    for (const IdentityOccurrence* other : groups) {
      if (other != winner) copy_groups.emplace(other->path, winner->path);
    }
  }
  if (!copy_groups.empty()) drop_copy_groups(root, copy_groups);

  std::set<std::string> copy_sections;
  for (const auto& [identity, occurrences] : identities) {
    std::vector<const IdentityOccurrence*> sections;
    for (const IdentityOccurrence& o : occurrences) {
      if (!o.is_toc && outside_removed_groups(o.path, copy_groups)) sections.push_back(&o);
    }
    if (sections.size() < 2) continue;
    const IdentityOccurrence* winner = winner_of(sections, false);
    for (const IdentityOccurrence* other : sections) {
      if (other != winner) copy_sections.insert(other->path);
    }
  }
  mark_copies(root, copy_sections);
}

}  // namespace notebook
