// Sections and groups deleted into the recycle bin.
#include "notebook/commands/remove.hpp"

#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "notebook/commands/recycle.hpp"
#include "onestore/support/text.hpp"

namespace notebook {

namespace {

std::string in_bin(std::string_view name) { return std::string(kRecycleBinFolder) + "/" + std::string(name); }

// A group of a deletion as it was found, kept apart from the tree, which the end refreshes.
struct DoomedGroup {
  std::string path;
  std::optional<std::string> toc;  // its table of contents' file name, when known
};

struct DoomedSection {
  std::string path;
  TocIdentity entry;
};

}  // namespace

NotebookResult<std::string> free_recycle_bin_name(Notebook& notebook, std::string_view name) {
  auto taken = notebook.storage->exists(in_bin(name));
  if (!taken) return std::unexpected(std::move(taken.error()));
  if (!*taken) return std::string(name);
  const auto dot = name.rfind('.');
  const std::string_view stem = dot == std::string_view::npos ? name : name.substr(0, dot);
  const std::string_view extension = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
  for (std::uint32_t n = 2;; ++n) {
    std::string candidate = std::string(stem) + " (" + std::to_string(n) + ")." + std::string(extension);
    taken = notebook.storage->exists(in_bin(candidate));
    if (!taken) return std::unexpected(std::move(taken.error()));
    if (!*taken) return candidate;
    // Counting on past the largest number would try the names already tried.
    if (n == std::numeric_limits<std::uint32_t>::max()) {
      return notebook_fail(IoErrorKind::AlreadyExists, "The recycle bin has no free name for " + std::string(name));
    }
  }
}

NotebookResult<void> move_section_to_recycle_bin(Notebook& notebook, std::string_view path, const TocIdentity& entry) {
  auto bin = ensure_recycle_bin(notebook);
  if (!bin) return std::unexpected(std::move(bin.error()));
  auto name = free_recycle_bin_name(notebook, entry.name);
  if (!name) return std::unexpected(std::move(name.error()));
  const std::string target = in_bin(*name);
  if (auto moved = notebook.storage->rename(path, target); !moved) return moved;
  // A copy is not the section its identity names: listing it would list that section twice.
  if (entry.copy || !entry.identity) return {};
  if (auto stamped = notebook.storage->set_ancestor(target, bin->identity, *name); !stamped) return stamped;
  const onestore::TocEdit add = onestore::toc_edit::AddEntry{*name, *entry.identity, false};
  return apply_toc_edits(notebook, bin->path, std::span(&add, 1));
}

NotebookResult<void> delete_notebook_item(Notebook& notebook, std::string_view path) {
  const auto slash = path.rfind('/');
  const std::string parent(slash == std::string_view::npos ? std::string_view{} : path.substr(0, slash));
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  auto entry = child_toc_entry(notebook, parent, name);
  if (!entry) return std::unexpected(std::move(entry.error()));
  if (path == kRecycleBinFolder) return notebook_fail(IoErrorKind::InvalidInput, "The recycle bin cannot be deleted");
  // Asked before anything moves: an item the parent does not list has no entry to remove at the end.
  auto folder = find_group(notebook, parent);
  if (!folder) return std::unexpected(std::move(folder.error()));
  auto listed = entry->identity ? group_lists(notebook, **folder, *entry->identity) : NotebookResult<bool>(false);
  if (!listed) return std::unexpected(std::move(listed.error()));

  if (onestore::ends_with_ascii_folded(entry->name, ".one")) {
    if (auto moved = move_section_to_recycle_bin(notebook, path, *entry); !moved) return moved;
  } else {
    auto top = find_group(notebook, path);
    if (!top) return std::unexpected(std::move(top.error()));
    // Visited with a stack, the last-listed child first; what is recorded is copied out, since the tree
    // goes at the refresh and moving sections does not change it before then.
    std::vector<DoomedGroup> groups;
    std::vector<DoomedSection> sections;
    std::vector<const DiscoveredFolder*> stack{*top};
    while (!stack.empty()) {
      const DiscoveredFolder& group = *stack.back();
      stack.pop_back();
      if (!group.skipped.empty()) {
        return notebook_fail(IoErrorKind::PermissionDenied, group.skipped.front().message);
      }
      groups.push_back(DoomedGroup{group.path, group.toc ? std::optional(group.toc->filename) : std::nullopt});
      for (const DiscoveredSection& section : group.sections) {
        sections.push_back(DoomedSection{section.path, toc_entry_of(group, section)});
      }
      for (const DiscoveredFolder& child : group.groups) stack.push_back(&child);
    }
    for (const DoomedSection& section : sections) {
      if (auto moved = move_section_to_recycle_bin(notebook, section.path, section.entry); !moved) return moved;
    }
    for (auto group = groups.rbegin(); group != groups.rend(); ++group) {
      if (group->toc) {
        if (auto removed = notebook.storage->remove(group->path + "/" + *group->toc); !removed) return removed;
      }
      if (auto removed = notebook.storage->remove(group->path); !removed) return removed;
    }
  }

  if (*listed) {
    const onestore::TocEdit remove = onestore::toc_edit::RemoveEntry{*entry->identity};
    if (auto edited = edit_group_toc(notebook, parent, std::span(&remove, 1)); !edited) return edited;
  }
  return refresh_notebook(notebook);
}

}  // namespace notebook
