#include "notebook/commands/notebook_export.hpp"

#include "notebook/package/export.hpp"

namespace notebook {
namespace {

std::string_view folder_name(std::string_view path) {
  const auto slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

NotebookResult<void> add_folder(Notebook& notebook, const DiscoveredFolder& folder, const OpenSectionBytes& open_section,
                                std::vector<PackageEntry>& entries) {
  if (!folder.toc || folder_name(folder.path) == kRecycleBinFolder) return {};
  auto toc = read_group_toc(notebook, folder.path);
  if (!toc) return std::unexpected(std::move(toc.error()));
  entries.push_back(PackageEntry{package_entry_name(folder.path, folder.toc->filename), std::move(*toc)});
  for (const DiscoveredSection& section : folder.sections) {
    if (std::holds_alternative<section_state::Unreadable>(section.state)) continue;
    std::optional<std::vector<std::uint8_t>> bytes;
    if (open_section) bytes = open_section(section.path);
    if (!bytes) {
      auto read = read_section_file(notebook, section.path);
      if (!read) return std::unexpected(std::move(read.error()));
      bytes = std::move(*read);
    }
    entries.push_back(PackageEntry{section.path, std::move(*bytes)});
  }
  for (const DiscoveredFolder& group : folder.groups) {
    if (auto added = add_folder(notebook, group, open_section, entries); !added) return added;
  }
  return {};
}

}  // namespace

NotebookResult<std::vector<PackageEntry>> notebook_package_entries(Notebook& notebook,
                                                                   const OpenSectionBytes& open_section) {
  std::vector<PackageEntry> entries;
  // Reading files leaves the tree as it is, so the walk can hold on to it.
  if (auto added = add_folder(notebook, notebook.tree, open_section, entries); !added) {
    return std::unexpected(added.error());
  }
  return entries;
}

NotebookResult<std::vector<std::uint8_t>> export_notebook_package(Notebook& notebook,
                                                                  const OpenSectionBytes& open_section) {
  auto entries = notebook_package_entries(notebook, open_section);
  if (!entries) return std::unexpected(std::move(entries.error()));
  return build_package(std::move(*entries));
}

}  // namespace notebook
