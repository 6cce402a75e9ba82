#include "quillmere/app/services/library/open_sections.hpp"

#include <algorithm>
#include <iterator>
#include <utility>

#include "notebook/notebook.hpp"

namespace quillmere {

std::string compose_key(std::string_view notebook, std::string_view section) {
  std::string key;
  key.reserve(notebook.size() + 1 + section.size());
  key.append(notebook).push_back('\n');
  key.append(section);
  return key;
}

bool section_is_protected(const ShownLibrary& library, std::string_view path) {
  const std::optional<std::size_t> at = section_index(library, path);
  return at && library.sections[*at].password_protected;
}

std::shared_ptr<notebook::Section> open_section_handle(const ShownLibrary& library, std::string_view path) {
  std::lock_guard lock(library.open->mutex);
  for (const OpenSectionEntry& entry : library.open->entries)
    if (entry.path == path) return entry.handle;
  return nullptr;
}

bool section_is_locked(const ShownLibrary& library, std::string_view path) {
  if (!section_is_protected(library, path)) return false;
  std::lock_guard lock(library.open->mutex);
  return std::none_of(library.open->entries.begin(), library.open->entries.end(),
                      [&](const OpenSectionEntry& entry) { return entry.path == path; });
}

void spawn_unlock_section(ShownLibrary& library, std::string path, std::shared_ptr<notebook::Section> handle,
                          SteadyInstant now, std::optional<std::uint32_t> color) {
  std::shared_ptr<notebook::Section> replaced;  // dropped after the lock is released
  {
    std::lock_guard lock(library.open->mutex);
    for (OpenSectionEntry& entry : library.open->entries)
      if (entry.path == path) {
        replaced = std::exchange(entry.handle, std::move(handle));
        entry.used = now;
        entry.color = color;
        return;
      }
    library.open->entries.push_back({std::move(path), std::move(handle), now, {}, color});
  }
}

std::optional<std::uint32_t> shown_section_colour(OpenSectionTable& table, std::string_view path,
                                                  const std::optional<std::uint32_t>& listed) {
  if (listed) return listed;
  std::lock_guard lock(table.mutex);
  for (const OpenSectionEntry& entry : table.entries)
    if (entry.path == path) return entry.color;
  return std::nullopt;
}

std::vector<ShownSection> sections_as_shown(const ShownLibrary& library) {
  std::vector<ShownSection> shown = library.sections;
  for (ShownSection& section : shown)
    if (section.password_protected) section.color = shown_section_colour(*library.open, section.path, section.color);
  return shown;
}

void touch_library_section(ShownLibrary& library, std::string_view path, SteadyInstant now) {
  std::lock_guard lock(library.open->mutex);
  for (OpenSectionEntry& entry : library.open->entries)
    if (entry.path == path) entry.used = now;
}

std::vector<OpenSectionEntry> close_section_handles(ShownLibrary& library, std::optional<std::string_view> path) {
  return close_section_handles(*library.open, path);
}

std::vector<OpenSectionEntry> close_section_handles(OpenSectionTable& table, std::optional<std::string_view> path) {
  std::vector<OpenSectionEntry> taken;
  std::lock_guard lock(table.mutex);
  std::vector<OpenSectionEntry>& entries = table.entries;
  for (auto it = entries.begin(); it != entries.end();) {
    if (!path || it->path == *path) {
      taken.push_back(std::move(*it));
      it = entries.erase(it);
    } else {
      ++it;
    }
  }
  return taken;
}

void remember_section_pages(ShownLibrary& library, std::string_view path, std::vector<onestore::ExGuid> pages) {
  std::lock_guard lock(library.open->mutex);
  for (OpenSectionEntry& entry : library.open->entries)
    if (entry.path == path) entry.pages = std::move(pages);
}

void forget_open_section(ShownLibrary& library, std::string_view path) { (void)close_section_handles(library, path); }

std::vector<std::string> lock_idle_sections(ShownLibrary& library, std::chrono::steady_clock::duration lock_after,
                                            bool& still_unlocked, SteadyInstant now,
                                            std::vector<OpenSectionEntry>* taken_out) {
  if (library.kind != ShownLibraryKind::NotebookFolder) return {};
  return lock_idle_sections(*library.open, lock_after, still_unlocked, now, taken_out);
}

std::vector<std::string> lock_idle_sections(OpenSectionTable& table, std::chrono::steady_clock::duration lock_after,
                                            bool& still_unlocked, SteadyInstant now,
                                            std::vector<OpenSectionEntry>* taken_out) {
  std::vector<std::string> locked;
  std::vector<OpenSectionEntry> taken;
  {
    std::lock_guard lock(table.mutex);
    std::vector<OpenSectionEntry>& entries = table.entries;
    for (auto it = entries.begin(); it != entries.end();) {
      if (now - it->used < lock_after) {
        still_unlocked = true;
        ++it;
        continue;
      }
      locked.push_back(it->path);
      taken.push_back(std::move(*it));
      it = entries.erase(it);
    }
  }
  if (taken_out != nullptr) std::move(taken.begin(), taken.end(), std::back_inserter(*taken_out));
  return locked;  // otherwise the handles taken close here, outside the table's lock
}

void share_open_table(OpenSectionTables& tables, ShownLibrary& listing) {
  if (listing.kind != ShownLibraryKind::NotebookFolder) return;
  const auto [kept, fresh] = tables.try_emplace(listing.path, listing.open);
  if (!fresh) listing.open = kept->second;
}

void post_to_job_queue(JobQueue& queue, std::string_view key) {
  std::vector<QueuedJob> withdrawn;  // their captures are released outside the lock
  std::lock_guard lock(queue.mutex);
  for (std::vector<QueuedJob>* jobs : {&queue.shared, &queue.local}) {
    auto kept = std::stable_partition(jobs->begin(), jobs->end(), [&](const QueuedJob& job) { return job.key != key; });
    std::move(kept, jobs->end(), std::back_inserter(withdrawn));
    jobs->erase(kept, jobs->end());
  }
}

}  // namespace quillmere
