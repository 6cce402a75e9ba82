#include "quillmere/start/open_target.hpp"

#include <system_error>

#include "quillmere/start/environment.hpp"

namespace quillmere {

namespace open_target_detail {

namespace fs = std::filesystem;

std::string lowered_extension(const fs::path& path) {
  std::string extension = path.filename().extension().string();
  if (!extension.empty()) extension.erase(0, 1);  // the dot
  for (char& c : extension) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return extension;
}

// Whether the folder's listing holds an entry with the extension "onetoc2"; a folder that cannot be
// listed holds none.
bool holds_table_of_contents(const fs::path& folder) {
  if (folder.empty()) return false;
  std::error_code error;
  fs::directory_iterator entries(folder, error);
  if (error) return false;
  for (const fs::directory_entry& entry : entries) {
    if (lowered_extension(entry.path()) == "onetoc2") return true;
  }
  return false;
}

std::optional<OpenTarget> classify_section(const fs::path& path) {
  fs::path notebook;
  for (fs::path folder = path.parent_path(); holds_table_of_contents(folder); folder = folder.parent_path()) {
    notebook = folder;
    if (folder == folder.parent_path()) break;  // the root
  }
  if (notebook.empty()) return open_target::LooseSection{path};
  return open_target::NotebookFolder{notebook, section_path_text(path.lexically_relative(notebook))};
}

}  // namespace open_target_detail

using namespace open_target_detail;

std::optional<OpenTarget> classify_open_path(const std::filesystem::path& path) {
  std::error_code error;
  if (fs::is_directory(path, error)) return open_target::NotebookFolder{path, std::nullopt};
  const std::string extension = lowered_extension(path);
  if (extension == "one") return classify_section(path);
  if (extension == "onetoc2") {
    if (!path.has_filename()) return std::nullopt;
    // A bare file name lies in the current folder.
    fs::path folder = path.parent_path();
    return open_target::NotebookFolder{folder.empty() ? fs::path(".") : folder, std::nullopt};
  }
  if (extension == "onepkg") return open_target::NotebookPackage{path};
  return std::nullopt;
}

std::string section_path_text(const std::filesystem::path& relative) {
  std::string text;
  for (const fs::path& component : relative) {
    if (component.empty()) continue;  // a trailing separator
    if (!text.empty() && !text.ends_with('/')) text += '/';
    text += lossy_path_text(component);
  }
  return text;
}

std::vector<onestore::Paragraph> paragraphs_from_lines(std::string_view text) {
  std::vector<onestore::Paragraph> paragraphs;
  for (;;) {
    const std::size_t end = text.find('\n');
    paragraphs.push_back(onestore::rich_text_with_format(std::string(text.substr(0, end)), onestore::Format{}));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return paragraphs;
}

}  // namespace quillmere
