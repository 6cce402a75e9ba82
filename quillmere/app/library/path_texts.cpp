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

std::vector<std::string> path_segments(const std::filesystem::path& path) {
  std::vector<std::string> out;
  for (const std::filesystem::path& component : path.relative_path()) {
    std::string text = path_texts_detail::valid_utf8(component.native());
    if (!text.empty() && text != "/") out.push_back(std::move(text));
  }
  return out;
}

}  // namespace quillmere
