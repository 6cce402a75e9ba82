#include "quillmere/app/services/library/path_texts.hpp"

#include <algorithm>

namespace quillmere {

namespace path_texts_detail {

std::string_view last_component(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool same_folded(std::string_view a, std::string_view b) {
  const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return fold(x) == fold(y); });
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

std::string free_entry_name(std::span<const std::string> taken, std::string_view base, bool numbered) {
  for (std::size_t n = 1;; ++n) {
    std::string candidate = n == 1 && !numbered ? std::string(base) : std::string(base) + " " + std::to_string(n);
    const bool used = std::ranges::any_of(
        taken, [&](const std::string& name) { return path_texts_detail::same_folded(name, candidate); });
    // The list is finite, so some number is free.
    if (!used) return candidate;
  }
}

std::string rebase_path(std::string_view path, std::string_view from, std::string_view to) {
  if (path == from) return std::string(to);
  if (path.size() > from.size() && path.starts_with(from) && path[from.size()] == '/')
    return std::string(to) + std::string(path.substr(from.size()));
  return std::string(path);
}

}  // namespace quillmere
