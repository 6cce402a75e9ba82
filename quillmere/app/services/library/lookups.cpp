// Lookups of the window; see the header.
#include "quillmere/app/services/library/lookups.hpp"

namespace quillmere {

std::optional<LibrarySectionChoice> first_library_section(std::span<const std::shared_ptr<Library>> libraries,
                                                          std::optional<std::string_view> path) {
  const auto first_of = [&](auto wanted) -> std::optional<LibrarySectionChoice> {
    for (const std::shared_ptr<Library>& library : libraries) {
      if (!library || !wanted(*library)) continue;
      if (std::optional<std::string> section = first_listed_section(*library))
        return LibrarySectionChoice{library, std::move(*section)};
    }
    return std::nullopt;
  };
  if (path) {
    if (auto chosen = first_of([&](const Library& library) { return library.path == *path; })) return chosen;
  }
  return first_of([](const Library&) { return true; });
}

bool path_lies_within(std::string_view path, std::string_view folder) {
  return path.starts_with(folder) && (path.size() == folder.size() || path[folder.size()] == '/');
}

std::optional<std::filesystem::path> local_library_path(const Library& library, std::string_view name) {
  if (library.path.size() > 5 && library.path.starts_with("smb://") && parse_smb_location(library.path))
    return std::nullopt;
  return std::filesystem::path(library.path) / name;
}

std::optional<UnreadPlace> next_unread_section(std::span<const std::string> first, std::span<const std::string> then,
                                              const Library& library, const FirstUnreadPage& unread) {
  for (const std::span<const std::string> paths : {first, then}) {
    for (const std::string& path : paths) {
      const std::optional<LibraryKey> key = find_library_section(library, path);
      if (!key) continue;
      if (std::optional<onestore::ExGuid> page = unread(library.path, *key)) return UnreadPlace{path, *page};
    }
  }
  return std::nullopt;
}

}  // namespace quillmere
