#include "quillmere/app/state/library_paths.hpp"

#include <filesystem>
#include <system_error>

namespace quillmere {

std::string library_section_path(const ShownLibrary& library, const std::string& shown_file) {
  if (library.kind == ShownLibraryKind::LooseSection) return shown_file;
  return notebook_section_path(library.path, shown_file);
}

std::string notebook_section_path(const std::string& notebook, const std::string& shown_file) {
  const std::string prefix = notebook + "/";
  if (shown_file.starts_with(prefix)) return shown_file.substr(prefix.size());
  // The notebook may have been opened by another spelling of its folder.
  std::error_code ignored;
  const std::filesystem::path relative =
      std::filesystem::relative(shown_file, std::filesystem::weakly_canonical(notebook, ignored), ignored);
  return relative.empty() ? shown_file : relative.generic_string();
}

}  // namespace quillmere
