// Where an open notebook lives; see the header.
#include "quillmere/library/library_place.hpp"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "quillmere/library/open_section.hpp"

namespace quillmere {

namespace library_place_detail {

constexpr std::string_view kServerScheme = "smb://";
constexpr std::string_view kVolumes = "/Volumes";
constexpr std::string_view kLocalDomain = ".local";

// The components of `path` below `folder`, comparing whole components; none when `folder` does not hold
// it. An absolute path lies only under an absolute folder, a relative one only under a relative one.
std::optional<std::vector<std::string_view>> parts_below(std::string_view path, std::string_view folder) {
  if (path.starts_with('/') != folder.starts_with('/')) return std::nullopt;
  std::vector<std::string_view> parts = path_segments(path);
  const std::vector<std::string_view> outer = path_segments(folder);
  if (outer.size() > parts.size() || !std::equal(outer.begin(), outer.end(), parts.begin())) return std::nullopt;
  parts.erase(parts.begin(), parts.begin() + static_cast<std::ptrdiff_t>(outer.size()));
  return parts;
}

std::string joined_parts(std::span<const std::string_view> parts) {
  std::string out;
  for (const std::string_view part : parts) {
    if (!out.empty()) out += '/';
    out += part;
  }
  return out;
}

void append_part_texts(std::vector<std::string>& place, std::span<const std::string_view> parts) {
  for (const std::string_view part : parts) place.push_back(valid_utf8(part));
}

std::vector<std::string> local_place(std::string_view path, const char* home) {
  std::vector<std::string> place;
  // An empty HOME would hold every path of the same kind: it counts as unset.
  if (home != nullptr && *home != '\0') {
    if (const auto rest = parts_below(path, home)) {
      place.emplace_back(kThisComputer);
      append_part_texts(place, *rest);
      return place;
    }
  }
  if (const auto rest = parts_below(path, kVolumes)) {
    append_part_texts(place, *rest);
    return place;
  }
  place.emplace_back(kThisComputer);
  append_part_texts(place, path_segments(path));
  return place;
}

std::vector<std::string> server_place(const SmbLocation& location) {
  std::vector<std::string> place{server_display_name(location.host), location.share};
  for (const std::string_view part : path_segments(location.path)) place.emplace_back(part);
  return place;
}

}  // namespace library_place_detail

using namespace library_place_detail;

std::vector<std::string_view> path_segments(std::string_view path) {
  std::vector<std::string_view> parts;
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    if (!part.empty()) parts.push_back(part);
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return parts;
}

std::string server_display_name(std::string_view host) {
  while (host.ends_with('.')) host.remove_suffix(1);
  if (std::optional<std::string> instance = service_instance_name(host)) return std::move(*instance);
  std::string_view name = split_host_port(host);
  while (name.ends_with(kLocalDomain)) name.remove_suffix(kLocalDomain.size());
  return std::string(name);
}

std::vector<std::string> place_of_path(std::string_view path, const ServerLogin* server, const char* home) {
  std::optional<SmbLocation> parsed;
  if (server == nullptr && path.starts_with(kServerScheme)) parsed = parse_smb_location(path);
  std::vector<std::string> place;
  if (server != nullptr) place = server_place(server->location);
  else if (parsed) place = server_place(*parsed);
  else place = local_place(path, home);
  // The place names where the notebook's folder lies, not the folder itself.
  if (!place.empty()) place.pop_back();
  return place;
}

std::vector<std::string> library_place(const Library& library) {
  return place_of_path(library.path, library.server.get(), std::getenv("HOME"));
}

std::optional<std::string> library_local_folder(const Library& library) {
  if (is_server_location(library.path)) return std::nullopt;
  return library.path;
}

std::optional<std::string> library_local_path(const Library& library, std::string_view path) {
  if (path.starts_with('/')) return std::string(path);
  if (!library.server) return std::nullopt;
  const auto rest = parts_below(path, library.server->location.path);
  if (!rest || is_server_location(library.path)) return std::nullopt;
  if (rest->empty()) return library.path;
  return library.path + (library.path.ends_with('/') ? "" : "/") + joined_parts(*rest);
}

void set_library_offline(const Library& library, bool offline) {
  if (library.background) notebook::set_background_flag(*library.background, offline);
  if (!library.kept) return;
  // A poisoned queue is still a whole list: its sections take the switch all the same, so none of them
  // goes on syncing once the user asked for no network.
  auto kept = library.kept->lock();
  for (KeptSection& entry : *kept) notebook::set_section_flag(entry.section, offline);
}

std::optional<UnlockedSection> change_library_section(const Library& library, std::string_view path,
                                                      const SectionChange& change) {
  if (!std::holds_alternative<library_content::Notebook>(library.content)) return std::nullopt;
  auto changed = with_library_notebook(library, [&](notebook::Notebook& notebook) { return change(notebook, path); });
  if (!changed || !*changed) return std::nullopt;
  remember_unlocked_section(library, path, std::move(**changed));
  return open_section_handle(library, path);
}

std::optional<std::string> real_path(std::string_view path, std::string_view mount_point) {
  std::error_code failed;
  const std::filesystem::path canonical = std::filesystem::canonical(std::filesystem::path(path), failed);
  const std::string resolved = failed ? std::string(path) : canonical.string();
  const auto rest = parts_below(resolved, mount_point);
  if (!rest) return std::nullopt;
  return valid_utf8(joined_parts(*rest));
}

}  // namespace quillmere
