#include "quillmere/app/services/library/library.hpp"

#include <algorithm>

#include "notebook/notebook.hpp"
#include "quillmere/app/services/library/open_sections.hpp"
#include "quillmere/app/services/window_title.hpp"

namespace quillmere {

namespace library_detail {

void add_sections(const notebook::DiscoveredFolder& group, std::vector<ShownSection>& into) {
  for (const notebook::DiscoveredSection& entry : group.sections) {
    if (entry.copy) continue;  // the user opens the other file of this identity
    ShownSection section{entry.path, section_display_name(entry.path), std::nullopt, false};
    if (const auto* readable = std::get_if<notebook::section_state::Readable>(&entry.state)) {
      section.name = section_display_name(entry.path, readable->name);
      if (readable->color) section.color = stored_color_to_rgb(*readable->color);
    } else if (std::holds_alternative<notebook::section_state::Locked>(entry.state)) {
      section.password_protected = true;
    }
    into.push_back(std::move(section));
  }
  for (const notebook::DiscoveredFolder& child : group.groups) add_sections(child, into);
}

void add_listed(const Library& library, const LibraryGroup& group, std::vector<ShownSection>& into) {
  for (SectionListing& row : library_sections(library, group.path))
    into.push_back(ShownSection{row.path, std::move(row.name), row.color, section_is_protected(library, row.path)});
  for (const LibraryGroup& child : group.groups) add_listed(library, child, into);
}

}  // namespace library_detail

ShownLibrary shown_library_of(const Library& library, std::string path) {
  if (std::holds_alternative<library_content::SingleSection>(library.content)) return loose_section_library(path);
  ShownLibrary shown{std::move(path), ShownLibraryKind::NotebookFolder, {}, 0, std::nullopt};
  if (const LibraryGroup* root = library_root(library)) library_detail::add_listed(library, *root, shown.sections);
  return shown;
}

std::expected<ShownLibrary, std::string> read_notebook_library(const std::string& folder,
                                                          const std::filesystem::path& cache_dir) {
  std::error_code ignored;
  std::filesystem::create_directories(cache_dir, ignored);
  auto notebook = notebook::list_notebook_folder(folder, cache_dir.string());
  if (!notebook) return std::unexpected(notebook::to_string(notebook.error()));
  ShownLibrary library{folder, ShownLibraryKind::NotebookFolder, {}, 0, std::nullopt};
  library_detail::add_sections(notebook->tree, library.sections);
  return library;
}

ShownLibrary loose_section_library(const std::string& file) {
  return ShownLibrary{file, ShownLibraryKind::LooseSection, {ShownSection{file, section_display_name(file), std::nullopt, false}},
                 0, std::nullopt};
}

std::size_t shown_section_index(const ShownLibrary& library) {
  if (library.pending && *library.pending < library.sections.size()) return *library.pending;
  return library.current;
}

std::optional<std::size_t> section_index(const ShownLibrary& library, std::string_view path) {
  for (std::size_t i = 0; i < library.sections.size(); ++i)
    if (library.sections[i].path == path) return i;
  return std::nullopt;
}

std::string parent_path(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash));
}

std::uint32_t stored_color_to_rgb(std::uint32_t stored) {
  return ((stored & 0xFF) << 16) | (stored & 0xFF00) | ((stored >> 16) & 0xFF);
}

std::optional<std::size_t> first_section_outside_recycle_bin(const ShownLibrary& library) {
  for (std::size_t i = 0; i < library.sections.size(); ++i)
    if (!is_recycle_bin_path(library.sections[i].path)) return i;
  return std::nullopt;
}

std::vector<std::size_t> tab_row_sections(const ShownLibrary& library, std::size_t shown) {
  const bool in_bin = shown < library.sections.size() && is_recycle_bin_path(library.sections[shown].path);
  std::vector<std::size_t> row;
  for (std::size_t i = 0; i < library.sections.size(); ++i)
    if (is_recycle_bin_path(library.sections[i].path) == in_bin) row.push_back(i);
  return row;
}

std::vector<std::size_t> shown_side_sections(const ShownLibrary& library) {
  return tab_row_sections(library, shown_section_index(library));
}

bool rename_library_section(ShownLibrary& library, std::string_view from, std::string_view to) {
  const std::optional<std::size_t> at = section_index(library, from);
  if (!at) return false;
  library.sections[*at].path = std::string(to);
  library.sections[*at].name = section_display_name(to);
  return true;
}

bool move_section(ShownLibrary& library, std::size_t from, std::size_t to) {
  const std::size_t count = library.sections.size();
  if (from == to || from >= count || to >= count) return false;
  const std::string current =
      library.current < count ? library.sections[library.current].path : std::string();
  ShownSection moved = std::move(library.sections[from]);
  library.sections.erase(library.sections.begin() + static_cast<std::ptrdiff_t>(from));
  library.sections.insert(library.sections.begin() + static_cast<std::ptrdiff_t>(to), std::move(moved));
  if (auto at = section_index(library, current)) library.current = *at;
  return true;
}

}  // namespace quillmere
