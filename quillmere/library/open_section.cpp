#include "quillmere/library/open_section.hpp"

#include <atomic>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <thread>


namespace quillmere {

namespace open_section_detail {

using Clock = std::chrono::steady_clock;

OpenSectionError notebook_failure(const notebook::NotebookError& error) {
  return OpenSectionError{OpenSectionErrorKind::Notebook, notebook::to_string(error)};
}


std::expected<notebook::Section, OpenSectionError> open_over_share(const Library& library, std::string_view path,
                                                                    const std::optional<UnlockedSection>& key,
                                                                    const std::shared_ptr<const notebook::SectionNotifier>& events,
                                                                    bool& retry) {
  retry = false;
  const std::string remote =
      library.server->location.path.empty() ? std::string(path) : library.server->location.path + "/" + std::string(path);
  auto cache_path = with_library_notebook(library, [&](notebook::Notebook& opened) {
    return notebook::section_cache_path(opened, path);
  });
  if (!cache_path->has_value()) return std::unexpected(notebook_failure(cache_path->error()));
  const std::filesystem::path local(**cache_path);
  std::error_code made;
  std::filesystem::create_directories(local.has_parent_path() ? local.parent_path() : std::filesystem::path(library.cache_dir), made);
  if (made) return std::unexpected(OpenSectionError{OpenSectionErrorKind::Io, made.message()});
  auto reached = server_share_of(*library.server);
  if (!reached) return std::unexpected(OpenSectionError{OpenSectionErrorKind::Io, notebook::to_string(reached.error())});
  auto server = std::make_shared<const notebook::ServerShare>(std::move(*reached));
  retry = true;
  auto cache = notebook::open_section_cache(local.string(), key, server, remote);
  if (!cache) {
    retry = notebook::passing_open_failure(cache.error());
    return std::unexpected(notebook_failure(cache.error()));
  }
  auto section = notebook::resume_smb(remote, std::move(*cache), notebook::kShareSectionLimit, server, events);
  if (!section) {
    retry = notebook::passing_open_failure(section.error());
    return std::unexpected(notebook_failure(section.error()));
  }
  return std::move(*section);
}

// A newly opened section told whether to work offline and, in a notebook with an engine, attached to it.
notebook::Section started(const Library& library, std::string_view path, notebook::Section section) {
  notebook::set_section_flag(section, work_offline());
  if (library.background) notebook::attach_section(*library.background, path, section);
  return section;
}

// One attempt; `retry` says whether its failure may pass.
std::expected<notebook::Section, OpenSectionError> attempt(const Library& library, std::string_view path,
                                                           const std::optional<UnlockedSection>& key,
                                                           const std::shared_ptr<const notebook::SectionNotifier>& events,
                                                           bool& retry) {
  retry = false;
  if (auto kept = take_kept_section(library, path)) return std::move(*kept);
  if (const std::string* text = unavailable_text(library)) {
    return std::unexpected(OpenSectionError{OpenSectionErrorKind::Unavailable, *text});
  }
  const auto* read = std::get_if<library_content::Notebook>(&library.content);
  if (read && library.server) {
    auto section = open_over_share(library, path, key, events, retry);
    if (!section) return section;
    return started(library, path, std::move(*section));
  }
  auto opened = read ? notebook::open_notebook_section(read->notebook, path, key, events)
                     : notebook::open_standalone_section(path, library.cache_dir, key, events);
  if (!opened) {
    retry = notebook::passing_open_failure(opened.error());
    return std::unexpected(notebook_failure(opened.error()));
  }
  return started(library, path, std::move(*opened));
}

}  // namespace open_section_detail

using namespace open_section_detail;

std::expected<notebook::Section, OpenSectionError> open_library_section_within(const Library& library,
                                                                               std::string_view path,
                                                                               SectionEvents events,
                                                                               Clock::duration patience) {
  const Clock::time_point deadline = Clock::now() + patience;
  std::optional<UnlockedSection> key = open_section_handle(library, path);
  touch_library_section(library, path);
  if (!key && section_is_protected(library, path)) {
    return std::unexpected(OpenSectionError{OpenSectionErrorKind::Protected, kSectionProtected});
  }
  auto cell = std::make_shared<const notebook::SectionNotifier>(std::move(events));
  for (;;) {
    bool retry = false;
    auto section = attempt(library, path, key, cell, retry);
    if (section || !retry || Clock::now() >= deadline) return section;
    std::this_thread::sleep_for(notebook::kOpenRetryInterval);
  }
}

namespace {
std::atomic<bool> offline_switch{false};
}  // namespace

void set_work_offline(bool offline) { offline_switch.store(offline, std::memory_order_relaxed); }
bool work_offline() { return offline_switch.load(std::memory_order_relaxed); }

std::expected<notebook::Section, OpenSectionError> open_library_section(const Library& library, std::string_view path,
                                                                        SectionEvents events) {
  return open_library_section_within(library, path, std::move(events), notebook::kOpenRetryLimit);
}

std::expected<void, OpenSectionError> preopen_library_section(const Library& library, std::string_view path,
                                                              SectionEvents events) {
  auto section = open_library_section_within(library, path, std::move(events), Clock::duration::zero());
  if (!section) return std::unexpected(std::move(section.error()));
  keep_open_section(library, std::string(path), std::move(*section));
  return {};
}

// --- Unlocked sections ---

std::optional<UnlockedSection> open_section_handle(const Library& library, std::string_view path) {
  const auto key = find_library_section(library, path);
  if (!key) return std::nullopt;
  auto map = library.unlocked->lock();
  if (map.poisoned()) return std::nullopt;
  const auto found = map->find(*key);
  if (found == map->end()) return std::nullopt;
  return found->second.section;
}

void remember_unlocked_section(const Library& library, std::string_view path, UnlockedSection section) {
  const auto key = find_library_section(library, path);
  if (!key) return;
  auto map = library.unlocked->lock();
  if (map.poisoned()) return;
  map->insert_or_assign(*key, UnlockedEntry{std::move(section), Clock::now()});
}

void touch_library_section(const Library& library, std::string_view path) {
  const auto key = find_library_section(library, path);
  if (!key) return;
  auto map = library.unlocked->lock();
  if (map.poisoned()) return;
  const auto found = map->find(*key);
  if (found != map->end()) found->second.used = Clock::now();
}

bool forget_unlocked_section(const Library& library, std::string_view path) {
  const auto key = find_library_section(library, path);
  if (!key) return false;
  auto map = library.unlocked->lock();
  if (map.poisoned()) return false;
  return map->erase(*key) > 0;
}

// --- Kept sections ---

void keep_open_section(const Library& library, std::string path, notebook::Section section) {
  std::vector<notebook::Section> closing;
  {
    auto kept = library.kept->lock();
    if (kept.poisoned()) {
      closing.push_back(std::move(section));
    } else {
      std::list<KeptSection> rest;
      rest.push_back(KeptSection{std::move(path), std::move(section)});
      for (KeptSection& entry : *kept) {
        if (entry.path == rest.front().path || rest.size() == kKeptSectionLimit) {
          // The same path's older section, or one beyond the limit: the oldest go.
          closing.push_back(std::move(entry.section));
        } else {
          rest.push_back(std::move(entry));
        }
      }
      *kept = std::move(rest);
    }
  }
  if (closing.empty()) return;
  auto held = std::make_shared<std::vector<notebook::Section>>(std::move(closing));
  spawn_detached([held] { close_displaced_sections(std::move(*held)); });
}

std::optional<notebook::Section> take_kept_section(const Library& library, std::string_view path) {
  auto kept = library.kept->lock();
  if (kept.poisoned()) return std::nullopt;
  const auto found = std::ranges::find(*kept, path, &KeptSection::path);
  if (found == kept->end()) return std::nullopt;
  notebook::Section section = std::move(found->section);
  kept->erase(found);
  return section;
}

void close_kept_sections(const Library& library) {
  auto kept = library.kept->lock();
  if (kept.poisoned()) return;
  std::vector<notebook::Section> sections;
  for (KeptSection& entry : *kept) sections.push_back(std::move(entry.section));
  kept->clear();
  close_sections(std::move(sections));
}

void close_section(notebook::Section& section) {
  const auto result = notebook::take_section_result(section);
  if (result && !*result) {
    const std::string line = "Synchronization stopped: " + notebook::to_string(result->error()) + "\n";
    std::fputs(line.c_str(), stderr);
  }
}

void close_sections(std::vector<notebook::Section> sections) {
  for (notebook::Section& section : sections) close_section(section);
}

void close_displaced_sections(std::vector<notebook::Section> sections) { close_sections(std::move(sections)); }

void close_left_sections(std::vector<std::shared_ptr<notebook::Section>> handles) {
  std::erase(handles, nullptr);
  if (handles.empty()) return;
  spawn_detached([handles = std::move(handles)]() mutable {
    for (std::shared_ptr<notebook::Section>& handle : handles) {
      if (handle.use_count() == 1) close_section(*handle);
      handle.reset();
    }
  });
}

}  // namespace quillmere
