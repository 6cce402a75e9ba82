// The files of a notebook package; see the header.
//
// The walk first lays out every file it will read (its package name and where it comes from), so the
// names are checked together before anything is read, then reads them in that order.
#include "quillmere/library/package_files.hpp"

#include <functional>
#include <mutex>
#include <string>
#include <utility>

namespace quillmere {
namespace {

struct PlannedFile {
  std::string name;
  bool toc = false;       // a group's table of contents (read by the group's path)
  std::string source;     // the group's path or the section's path
};

std::string_view last_path_component(std::string_view path) {
  const auto slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::vector<PlannedFile> plan_package(const LibraryGroup& root) {
  std::vector<PlannedFile> plan;
  std::vector<const LibraryGroup*> stack{&root};
  while (!stack.empty()) {
    const LibraryGroup& group = *stack.back();
    stack.pop_back();
    if (!group.toc_name) continue;
    plan.push_back({notebook::package_entry_name(group.path, *group.toc_name), true, group.path});
    for (const LibrarySection& section : group.sections) {
      if (section.package_mark != 1) plan.push_back({section.path, false, section.path});
    }
    // Reversed onto the stack, so the first child is taken next.
    for (auto child = group.groups.rbegin(); child != group.groups.rend(); ++child) {
      if (last_path_component(child->path) != notebook::kRecycleBinFolder) stack.push_back(&*child);
    }
  }
  return plan;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> open_section_image(const notebook::Section& section) {
  if (!section.cache) return std::nullopt;
  auto image = notebook::read_working_section_image(*section.cache);
  if (!image) return std::nullopt;
  return std::move(*image);
}

namespace {

// Reads one planned file from the notebook's storage.
using PlannedRead = std::function<notebook::NotebookResult<std::vector<std::uint8_t>>(const PlannedFile&)>;

notebook::NotebookResult<std::vector<std::uint8_t>> read_planned(notebook::Notebook& notebook, const PlannedFile& file) {
  return file.toc ? notebook::read_group_toc(notebook, file.source) : notebook::read_section_file(notebook, file.source);
}

notebook::NotebookResult<std::vector<notebook::PackageEntry>> collect(const LibraryGroup& root,
                                                                      std::optional<OpenPackageSection> open,
                                                                      const PlannedRead& read_file) {
  const std::vector<PlannedFile> plan = plan_package(root);
  std::vector<std::string> names;
  names.reserve(plan.size());
  for (const PlannedFile& file : plan) names.push_back(file.name);
  if (auto checked = notebook::check_package_names(names); !checked) return std::unexpected(std::move(checked.error()));

  std::vector<notebook::PackageEntry> files;
  files.reserve(plan.size());
  for (const PlannedFile& file : plan) {
    std::optional<std::vector<std::uint8_t>> bytes;
    if (!file.toc && open && open->path == file.source) bytes = open_section_image(open->section);
    if (!bytes) {
      auto read = read_file(file);
      if (!read) return std::unexpected(std::move(read.error()));
      bytes = std::move(*read);
    }
    files.push_back(notebook::PackageEntry{file.name, std::move(*bytes)});
  }
  return files;
}

}  // namespace

notebook::NotebookResult<std::vector<notebook::PackageEntry>> collect_package_files(
    notebook::Notebook& notebook, const LibraryGroup& root, std::optional<OpenPackageSection> open) {
  return collect(root, open, [&](const PlannedFile& file) { return read_planned(notebook, file); });
}

notebook::NotebookResult<std::vector<notebook::PackageEntry>> collect_package_files(
    library_content::Notebook& content, std::optional<OpenPackageSection> open) {
  // The storage lock is held for one read at a time: other threads share it, and the open section's
  // owner is asked without it.
  return collect(content.root, open, [&](const PlannedFile& file) {
    std::lock_guard lock(*content.storage);
    return read_planned(content.notebook, file);
  });
}

}  // namespace quillmere
