#include "quillmere/library/library.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <system_error>

#include "onestore/onestore.hpp"
#include "quillmere/library/display_names.hpp"

namespace quillmere {

namespace library_detail {

constexpr std::string_view kRecycleBin = notebook::kRecycleBinFolder;
constexpr std::string_view kDeletedPagesFile = notebook::kDeletedPagesFile;

std::string_view last_component(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool is_recycle_bin(const LibraryGroup& group) { return last_component(group.path) == kRecycleBin; }

LibraryKey key_of(const onestore::Guid& guid) {
  return guid.bytes;
}

SectionState state_of(const notebook::DiscoveredSection& section) {
  if (section.copy) return section_state::Unresolved{};
  return std::visit(
      onestore::overloaded{
          [](const notebook::section_state::Readable& readable) -> SectionState {
            std::optional<std::uint32_t> color;
            // Section files keep 0x00BBGGRR; listings give 0xRRGGBB.
            if (readable.color) {
              const std::uint32_t stored = *readable.color;
              color = ((stored & 0xFF) << 16) | (stored & 0xFF00) | ((stored >> 16) & 0xFF);
            }
            return section_state::Listed{readable.name, color};
          },
          [](const notebook::section_state::Locked&) -> SectionState { return section_state::Locked{}; },
          // Shown under its file name, so that opening it tells the user what is wrong with it.
          [](const notebook::section_state::Unreadable&) -> SectionState { return section_state::Listed{}; },
      },
      section.state);
}

// Breadth first from `root`: each group's children appended in order. With `skip_recycle_bin`, a recycle
// bin group and everything below it are left out (the root is always kept).
std::vector<const LibraryGroup*> walk(const LibraryGroup& root, bool skip_recycle_bin) {
  std::vector<const LibraryGroup*> order{&root};
  for (std::size_t i = 0; i < order.size(); ++i) {
    for (const LibraryGroup& child : order[i]->groups) {
      if (skip_recycle_bin && is_recycle_bin(child)) continue;
      order.push_back(&child);
    }
  }
  return order;
}

const LibrarySection* find_section(const Library& library, std::string_view path) {
  const LibraryGroup* root = library_root(library);
  if (!root) return nullptr;
  for (const LibraryGroup* group : walk(*root, false)) {
    for (const LibrarySection& section : group->sections) {
      if (section.path == path) return &section;
    }
  }
  return nullptr;
}

std::vector<SectionListing> group_rows(const LibraryGroup& group) {
  std::vector<SectionListing> rows;
  for (const LibrarySection& section : group.sections) {
    std::visit(onestore::overloaded{
                   [&](const section_state::Listed& listed) {
                     rows.push_back({section.path, section_display_name(section.path, listed.name), listed.color});
                   },
                   [&](const section_state::Locked&) {
                     rows.push_back({section.path, section_display_name(section.path, std::nullopt), std::nullopt});
                   },
                   [](const section_state::Unresolved&) {},
               },
               section.state);
  }
  return rows;
}

}  // namespace library_detail

using namespace library_detail;

std::string valid_utf8(std::string_view text) {
  if (onestore::is_valid_utf8(text)) return std::string(text);
  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t start = at;
    if (onestore::next_utf8_code_point(text, at)) {
      out.append(text.substr(start, at - start));
    } else {
      out.append("\xEF\xBF\xBD");
    }
  }
  return out;
}

// --- Building ---

Library new_library(std::string path, std::string name, std::string cache_dir) {
  return Library{
      .path = std::move(path),
      .name = std::move(name),
      .cache_dir = std::move(cache_dir),
      .share_problem = std::nullopt,
      .offline = std::nullopt,
      .content = library_content::SingleSection{},
      .unlocked = std::make_shared<UnlockedMap>(),
      .server = nullptr,
      .background = std::nullopt,
      .watcher = nullptr,
      .tag_art = std::make_unique<TagArt>(std::make_shared<const TagArtList>()),
      .kept = std::make_unique<KeptQueue>(),
      .themes_cache = std::make_unique<ThemesCache>(),
      .unsaved_themes = std::make_shared<UnsavedThemes>(),
  };
}

Library library_for_path(std::string_view path, std::string cache_dir) {
  const std::filesystem::path file{std::string(path)};
  const std::filesystem::path parent = file.parent_path();
  const std::string name = folder_display_name(parent.empty() ? path : std::string_view(parent.native()));
  return new_library(std::string(path), name, std::move(cache_dir));
}

std::string folder_display_name(std::string_view folder) {
  std::error_code failed;
  const std::filesystem::path canonical = std::filesystem::canonical(std::filesystem::path(std::string(folder)), failed);
  std::string_view text = failed ? folder : std::string_view(canonical.native());
  while (text.size() > 1 && text.ends_with('/')) text.remove_suffix(1);
  if (text == "/") return {};
  return valid_utf8(last_component(text));
}

LibraryKey group_key(const notebook::DiscoveredFolder& group) {
  if (group.toc) return key_of(group.toc->identity);
  // No table of contents: a fixed derivation of the path, so the key stays the same across readings.
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(group.path.data()),
                                            group.path.size());
  const std::string hex = notebook::sha256_hex_key(bytes, "");
  LibraryKey key{};
  for (std::size_t i = 0; i < key.size(); ++i) {
    key[i] = static_cast<std::uint8_t>(std::stoul(hex.substr(2 * i, 2), nullptr, 16));
  }
  return key;
}

LibraryGroup library_tree(const notebook::DiscoveredFolder& root) {
  LibraryGroup group{root.path, {}, {}, {}, std::nullopt, group_key(root), root.order};
  if (root.toc) group.toc_name = root.toc->filename;
  for (const notebook::DiscoveredSection& section : root.sections) {
    group.sections.push_back(
        LibrarySection{section.path, state_of(section), key_of(section.identity), std::uint8_t{section.copy}});
  }
  for (const notebook::DiscoveredFolder& child : root.groups) group.groups.push_back(library_tree(child));
  for (const notebook::SkippedEntry& skipped : root.skipped) {
    // Placeholders of files kept elsewhere, files this user may not read, and the rest.
    const bool placeholder = std::holds_alternative<notebook::skip_reason::Placeholder>(skipped.reason);
    const bool denied = std::holds_alternative<notebook::skip_reason::Denied>(skipped.reason);
    const bool folder = std::holds_alternative<notebook::skip_reason::CopyOf>(skipped.reason) ||
                        !onestore::ends_with_ascii_folded(skipped.path, ".one");
    group.entries.push_back(GroupEntry{skipped.path, skipped.message, placeholder, denied, folder});
  }
  return group;
}

void spawn_detached(std::move_only_function<void()> body) {
  if (auto spawned = notebook::spawn_detached_thread("quillmere-job", std::move(body)); !spawned) {
    std::fprintf(stderr, "failed to spawn thread: %s\n", notebook::to_string(spawned.error()).c_str());
    std::abort();
  }
}

std::shared_ptr<Library> rebuild_library(const Library& old, LibraryContent content,
                                         const LocalFilesystemTest& is_local, const WatcherStart& start_watcher) {
  if (old.background) {
    if (auto* read = std::get_if<library_content::Notebook>(&content)) {
      notebook::replace_watched_sections(*old.background, notebook::take_watch_list(read->notebook));
    }
  }
  // A local notebook is watched afresh over the tree just read, so that folders the old watcher lost
  // (or a watcher that never started) are watched again; a network folder has no watcher to start.
  std::shared_ptr<Watcher> watcher = old.watcher;
  if (old.background && is_local && is_local(old.path) && start_watcher) {
    if (auto started = start_watcher(old.path, *old.background)) watcher = std::move(started);
  }
  std::string name = stored_display_name(old.cache_dir, old.path).value_or(old.name);
  auto rebuilt = std::make_shared<Library>(new_library(old.path, std::move(name), old.cache_dir));
  rebuilt->content = std::move(content);
  rebuilt->unlocked = old.unlocked;
  rebuilt->server = old.server;
  rebuilt->background = old.background;
  rebuilt->watcher = std::move(watcher);
  rebuilt->share_problem = old.share_problem;
  rebuilt->unsaved_themes = old.unsaved_themes;
  {
    std::shared_ptr<const TagArtList> art = *old.tag_art->lock();  // a poisoned handle is used as it is
    *rebuilt->tag_art->lock() = std::move(art);
  }
  return rebuilt;
}

// --- Queries ---

const LibraryGroup* library_root(const Library& library) {
  const auto* read = std::get_if<library_content::Notebook>(&library.content);
  return read ? &read->root : nullptr;
}

const notebook::Notebook* library_notebook(const Library& library) {
  const auto* read = std::get_if<library_content::Notebook>(&library.content);
  return read ? &read->notebook : nullptr;
}

const std::string* unavailable_text(const Library& library) {
  const auto* failed = std::get_if<library_content::Unavailable>(&library.content);
  return failed ? &failed->text : nullptr;
}

std::vector<SectionListing> library_sections(const Library& library, std::string_view group) {
  if (std::holds_alternative<library_content::SingleSection>(library.content)) {
    return {SectionListing{library.path, section_display_name(library.path, std::nullopt), std::nullopt}};
  }
  const LibraryGroup* root = library_root(library);
  if (!root) return {};
  for (const LibraryGroup* each : walk(*root, false)) {
    if (each->path == group) return group_rows(*each);
  }
  return {};
}

std::optional<std::string> first_listed_section(const Library& library) {
  if (std::holds_alternative<library_content::SingleSection>(library.content)) return library.path;
  const LibraryGroup* root = library_root(library);
  if (!root) return std::nullopt;
  std::optional<SectionListing> first = first_group_section(walk(*root, true));
  if (!first) return std::nullopt;
  return std::move(first->path);
}

std::vector<std::string> sections_outside_recycle_bin(const Library& library) {
  std::vector<std::string> paths;
  const LibraryGroup* root = library_root(library);
  if (!root) return paths;
  for (const LibraryGroup* group : walk(*root, true))
    for (SectionListing& row : group_rows(*group)) paths.push_back(std::move(row.path));
  return paths;
}

std::optional<SectionListing> first_group_section(std::span<const LibraryGroup* const> groups) {
  for (const LibraryGroup* group : groups) {
    std::vector<SectionListing> rows = group_rows(*group);
    if (!rows.empty()) return std::move(rows.front());
  }
  return std::nullopt;
}

std::vector<GroupEntryKey> group_entry_keys(const LibraryGroup& group) {
  std::vector<GroupEntryKey> entries;
  for (const LibrarySection& section : group.sections) entries.push_back({section.key, section.path});
  // A folder without a table of contents is no entry of the group's own; the recycle bin is listed apart.
  for (const LibraryGroup& child : group.groups) {
    if (!child.toc_name || is_recycle_bin(child)) continue;
    entries.push_back({child.key, child.path});
  }
  return entries;
}

std::optional<LibraryKey> find_library_section(const Library& library, std::string_view path) {
  const LibrarySection* found = find_section(library, path);
  if (!found) return std::nullopt;
  return found->key;
}

bool library_has_section(const Library& library, std::string_view path) {
  if (!library_root(library)) return path == library.path;
  return find_section(library, path) != nullptr;
}

bool section_is_protected(const Library& library, std::string_view path) {
  const LibraryGroup* root = library_root(library);
  if (!root) return false;
  for (const LibraryGroup* group : walk(*root, false)) {
    for (const LibrarySection& section : group->sections) {
      if (section.path == path && std::holds_alternative<section_state::Locked>(section.state)) return true;
    }
  }
  return false;
}

bool library_lists_unopened_entries(const Library& library) {
  const LibraryGroup* root = library_root(library);
  if (!root) return false;
  for (const LibraryGroup* group : walk(*root, false)) {
    for (const GroupEntry& entry : group->entries) {
      if (entry.not_downloaded) return true;
    }
  }
  return false;
}

namespace library_detail {

void collect_group_sections(const LibraryGroup& group, std::vector<std::string>& out) {
  std::vector<bool> sections_placed(group.sections.size()), groups_placed(group.groups.size());
  const auto place_section = [&](std::size_t at) {
    sections_placed[at] = true;
    if (!std::holds_alternative<section_state::Unresolved>(group.sections[at].state))
      out.push_back(group.sections[at].path);
  };
  const auto place_group = [&](std::size_t at) {
    groups_placed[at] = true;
    if (!is_recycle_bin(group.groups[at])) collect_group_sections(group.groups[at], out);
  };
  for (const std::string& path : group.order) {
    const auto section = std::ranges::find(group.sections, path, &LibrarySection::path);
    if (section != group.sections.end()) {
      const auto at = static_cast<std::size_t>(section - group.sections.begin());
      if (!sections_placed[at]) place_section(at);
      continue;
    }
    const auto child = std::ranges::find(group.groups, path, &LibraryGroup::path);
    if (child == group.groups.end()) continue;
    const auto at = static_cast<std::size_t>(child - group.groups.begin());
    if (!groups_placed[at]) place_group(at);
  }
  for (std::size_t at = 0; at < group.sections.size(); ++at)
    if (!sections_placed[at]) place_section(at);
  for (std::size_t at = 0; at < group.groups.size(); ++at)
    if (!groups_placed[at]) place_group(at);
}

}  // namespace library_detail

std::vector<std::string> notebook_print_sections(const Library& library) {
  if (std::holds_alternative<library_content::SingleSection>(library.content)) return {library.path};
  std::vector<std::string> out;
  if (const LibraryGroup* root = library_root(library)) collect_group_sections(*root, out);
  return out;
}

std::vector<const LibraryGroup*> library_groups(const LibraryGroup& group) { return walk(group, true); }
std::vector<const LibraryGroup*> all_library_groups(const LibraryGroup& group) { return walk(group, false); }

std::string compose_key(const Library& library, std::string_view section) {
  std::string key;
  key.reserve(library.path.size() + 1 + section.size());
  key.append(library.path).append(1, '\n').append(section);
  return key;
}

std::vector<SyncStatusRow> hide_recycle_bin_status(std::vector<SyncStatusRow> rows) {
  std::erase_if(rows, [](const SyncStatusRow& row) { return !row.problem && is_recycle_bin_path(row.path); });
  return rows;
}

bool is_recycle_bin_path(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string_view::npos) return false;
  return last_component(path.substr(0, slash)) == kRecycleBin;
}

bool wants_recovery_export(const Library&) { return false; }

std::string section_display_name(std::string_view path, const std::optional<std::string>& name) {
  if (name) return *name;
  const std::string_view file = last_component(path);
  if (file == kDeletedPagesFile) {
    const std::string_view folder = path.substr(0, path.size() - file.size());
    if (folder.ends_with('/') && last_component(folder.substr(0, folder.size() - 1)) == kRecycleBin) {
      return "Deleted Pages";
    }
  }
  const std::size_t dot = file.find_last_of('.');
  return std::string(dot == std::string_view::npos || dot == 0 ? file : file.substr(0, dot));
}

std::optional<notebook::NotebookResult<std::vector<std::uint8_t>>> stored_section_file(const Library& library,
                                                                                      std::string_view path) {
  return with_library_notebook(library,
                               [&](notebook::Notebook& notebook) { return notebook::read_section_file(notebook, path); });
}

}  // namespace quillmere
