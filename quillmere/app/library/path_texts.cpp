#include "quillmere/app/library/path_texts.hpp"

#include <algorithm>

#include "onestore/onestore.hpp"

namespace quillmere {

namespace path_texts_detail {

std::string_view last_component(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The bytes as text, each maximal ill-formed subpart one U+FFFD.
std::string valid_utf8(std::string_view bytes) {
  if (onestore::is_valid_utf8(bytes)) return std::string(bytes);
  std::string out;
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t from = at;
    if (onestore::next_utf8_code_point(bytes, at))
      out.append(bytes.substr(from, at - from));
    else
      out += "\uFFFD";
  }
  return out;
}

}  // namespace path_texts_detail

std::vector<std::string> sibling_names(const LibraryGroup& group) {
  using path_texts_detail::last_component;
  std::vector<std::string> names;
  names.reserve(group.groups.size() + group.sections.size());
  for (const LibraryGroup& child : group.groups) names.emplace_back(last_component(child.path));
  for (const LibrarySection& section : group.sections) {
    std::string_view name = last_component(section.path);
    if (name.ends_with(".one")) name.remove_suffix(4);
    names.emplace_back(name);
  }
  return names;
}

std::string rebase_path(std::string_view path, std::string_view from, std::string_view to) {
  if (path == from) return std::string(to);
  if (path.size() > from.size() && path.starts_with(from) && path[from.size()] == '/')
    return std::string(to) + std::string(path.substr(from.size()));
  return std::string(path);
}

std::vector<std::string> path_segments(std::string_view path) {
  std::vector<std::string> out;
  for (std::size_t at = 0; at <= path.size();) {
    const std::size_t slash = std::min(path.find('/', at), path.size());
    if (slash > at) out.emplace_back(path.substr(at, slash - at));
    at = slash + 1;
  }
  return out;
}

std::vector<std::string> path_segments(const std::filesystem::path& path) {
  std::vector<std::string> out;
  for (const std::filesystem::path& component : path.relative_path()) {
    std::string text = path_texts_detail::valid_utf8(component.native());
    if (!text.empty() && text != "/") out.push_back(std::move(text));
  }
  return out;
}

}  // namespace quillmere
