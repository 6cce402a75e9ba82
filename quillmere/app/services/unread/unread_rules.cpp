// The unread rules; see the header.
#include "quillmere/app/services/unread/unread_rules.hpp"

#include <algorithm>

#include "quillmere/app/services/library/lookups.hpp"
#include "quillmere/app/services/window_title.hpp"

namespace quillmere {

namespace unread_detail {

bool same_notebooks(const std::vector<std::weak_ptr<const void>>& seen, std::span<const std::shared_ptr<Library>> open) {
  if (seen.size() != open.size()) return false;
  for (std::size_t i = 0; i < open.size(); ++i)
    if (seen[i].owner_before(open[i]) || std::weak_ptr<const void>(open[i]).owner_before(seen[i])) return false;
  return true;
}

}  // namespace unread_detail

void register_open_notebooks(ReadState& state, std::span<const std::shared_ptr<Library>> open, std::uint32_t now) {
  if (unread_detail::same_notebooks(state.registered, open)) return;
  bool made_any = false;
  for (const std::shared_ptr<Library>& library : open) {
    const LibraryGroup* root = library ? library_root(*library) : nullptr;
    if (!root) continue;
    for (const LibraryGroup* group : all_library_groups(*root)) {
      for (const LibrarySection& section : group->sections) {
        bool made = false;
        (void)section_read_state_mut(state, library->path, section.key, now, &made);
        made_any = made_any || made;
      }
    }
  }
  state.registered.assign(open.begin(), open.end());
  if (made_any) write_read_state(state);
}

void follow_shown_place(ReadState& state, const std::optional<ReadPlace>& shown, std::uint32_t now) {
  if (shown == state.current) return;
  if (state.current) {
    const ReadPlace& left = *state.current;
    ReadSection& section = section_read_state_mut(state, left.notebook, left.section, now);
    bool changed = !state.current_page_unread && mark_page_read(section, left.page);
    // Its notebook's too: two notebooks may hold sections of one key (a copied folder).
    const bool section_left = !shown || shown->section != left.section || shown->notebook != left.notebook;
    if (section_left && now > section.read) {
      section.read = now;
      changed = true;
    }
    if (changed) write_read_state(state);
  }
  state.current = shown;
  state.current_page_unread = false;
}

void see_shown_section(ReadState& state, std::uint32_t now) {
  if (!state.current) return;
  ReadSection& section = section_read_state_mut(state, state.current->notebook, state.current->section, now);
  if (now <= section.read) return;
  section.read = now;
  write_read_state(state);
}

void mark_pages_changed(ReadState& state, const std::string& notebook, const ReadSectionKey& section,
                        std::span<const onestore::ExGuid> pages, std::uint32_t now) {
  if (pages.empty()) return;
  ReadSection& entry = section_read_state_mut(state, notebook, section, now);
  for (const onestore::ExGuid& page : pages) (void)mark_page_unread(entry, page);
  write_read_state(state);
}

void apply_unread_batch(ReadState& state, const UnreadBatch& batch, std::optional<std::uint32_t> now) {
  for (const ScannedSection& scanned : batch.sections) {
    ReadSection& section = section_read_state_mut(state, batch.notebook, scanned.section, now.value_or(0));
    const std::uint32_t old = section.read;
    std::uint32_t seen = now ? std::max(old, *now) : old;
    for (const ScannedPage& page : scanned.pages) {
      if (!page.time) continue;
      if (*page.time > old && (!batch.begun || *page.time < *batch.begun)) (void)mark_page_unread(section, page.page);
      seen = std::max(seen, *page.time);
    }
    section.read = seen;
  }
  write_read_state(state);
}

void toggle_page_read(ReadState& state, std::uint32_t now) {
  if (!state.current) return;
  ReadSection& section = section_read_state_mut(state, state.current->notebook, state.current->section, now);
  if (mark_page_read(section, state.current->page)) {
    state.current_page_unread = false;
  } else {
    (void)mark_page_unread(section, state.current->page);
    state.current_page_unread = true;
  }
  write_read_state(state);
}

bool mark_notebook_read(ReadState& state, const std::string& notebook) {
  const auto entry = state.notebooks.find(notebook);
  if (entry == state.notebooks.end()) return false;
  for (auto& [key, section] : entry->second.sections) section.unread.clear();
  if (state.current) state.current_page_unread = false;
  write_read_state(state);
  return true;
}

bool current_page_unread(const ReadState& state) {
  if (!state.current) return false;
  const ReadSection* section = notebook_read_state(state, state.current->notebook, state.current->section);
  return section != nullptr && page_is_unread(*section, state.current->page);
}

std::set<onestore::ExGuid> section_unread_pages(const ReadState& state, std::string_view notebook,
                                                const std::optional<ReadSectionKey>& section) {
  if (!section) return {};
  const ReadSection* entry = notebook_read_state(state, notebook, *section);
  return entry ? unread_page_set(*entry) : std::set<onestore::ExGuid>{};
}

bool notebook_has_unread(const ReadState& state, const Library& library) {
  const LibraryGroup* root = library_root(library);
  if (!root) return false;
  for (const LibraryGroup* group : all_library_groups(*root))
    for (const LibrarySection& section : group->sections)
      if (const ReadSection* entry = notebook_read_state(state, library.path, section.key); entry && !entry->unread.empty())
        return true;
  return false;
}

std::vector<std::string> notebook_section_paths(const Library& library) {
  std::vector<std::string> paths;
  const LibraryGroup* root = library_root(library);
  if (!root) return paths;
  for (const LibraryGroup* group : all_library_groups(*root))
    for (const LibrarySection& section : group->sections) paths.push_back(section.path);
  return paths;
}

std::optional<UnreadTarget> next_unread_target(const ReadState& state, const Library& library, std::string_view section,
                                               std::span<const onestore::ExGuid> pages,
                                               const std::optional<onestore::ExGuid>& current) {
  const std::optional<ReadSectionKey> key = find_library_section(library, section);
  const std::set<onestore::ExGuid> here = section_unread_pages(state, library.path, key);
  const auto at = current ? std::ranges::find(pages, *current) : pages.end();
  for (auto page = at == pages.end() ? pages.begin() : std::next(at); page != pages.end(); ++page)
    if (here.contains(*page)) return unread_target::Page{*page};

  // The sections after this one, then round to it again, it included.
  const std::vector<std::string> paths = notebook_section_paths(library);
  const auto found = std::ranges::find(paths, section);
  const std::size_t split = found == paths.end() ? 0 : static_cast<std::size_t>(found - paths.begin()) + 1;
  const std::span<const std::string> all(paths);
  const FirstUnreadPage smallest = [&](std::string_view notebook, const LibraryKey& in) -> std::optional<onestore::ExGuid> {
    const std::set<onestore::ExGuid> unread = section_unread_pages(state, notebook, in);
    return unread.empty() ? std::nullopt : std::optional(*unread.begin());
  };
  const std::optional<UnreadPlace> place = next_unread_section(all.subspan(split), all.first(split), library, smallest);
  if (!place) return std::nullopt;
  if (place->section == section) return unread_target::Page{place->page};
  return unread_target::Section{place->section, place->page};
}

std::optional<std::vector<SectionSnapshot>> read_section_snapshots(const Library& library,
                                                                 std::span<const std::string> paths) {
  if (!library_root(library)) return std::nullopt;
  std::vector<SectionSnapshot> snapshots;
  for (const std::string& path : paths) {
    if (is_recycle_bin_path(path)) continue;
    const std::optional<ReadSectionKey> key = find_library_section(library, path);
    if (!key) continue;
    auto bytes = stored_section_file(library, path);
    if (!bytes || !*bytes) continue;
    auto pages = notebook::open_section_snapshot(**bytes);
    if (!pages) continue;
    snapshots.push_back(SectionSnapshot{*key, std::move(*pages)});
  }
  return snapshots;
}

UnreadBatch unread_batch_of(std::string notebook, std::span<const SectionSnapshot> snapshots) {
  UnreadBatch batch{std::move(notebook), {}, std::nullopt};
  for (const SectionSnapshot& snapshot : snapshots) {
    ScannedSection& scanned = batch.sections.emplace_back(ScannedSection{snapshot.section, {}});
    for (const notebook::PageSummary& summary : snapshot.pages)
      scanned.pages.push_back(ScannedPage{summary.space, summary.modified});
  }
  return batch;
}

}  // namespace quillmere
