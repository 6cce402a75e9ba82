#include "quillmere/app/search/search_index.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <utility>

#include "canvas/canvas.hpp"
#include "quillmere/library/open_section.hpp"

namespace quillmere {

namespace search_index_detail {

constexpr auto kBusyPatience = std::chrono::seconds(5);

// The entries a section read gives, in its page order; none when its pages could not be listed.
struct SectionRead {
  std::vector<onestore::ExGuid> listed;  // every page the section holds now
  std::vector<notebook::SearchEntry> entries;
};

// `wanted` empty: every listed page. A page that cannot be read is left out of `entries` only.
std::optional<SectionRead> read_section(const notebook::Section& section, std::string_view key,
                                        std::span<const onestore::ExGuid> wanted, std::optional<std::uint64_t> changed) {
  auto pages = notebook::list_section_pages(section);
  if (!pages) return std::nullopt;
  SectionRead read;
  for (const onestore::PageListEntry& entry : *pages) {
    read.listed.push_back(entry.page);
    if (!wanted.empty() && std::ranges::find(wanted, entry.page) == wanted.end()) continue;
    auto model = notebook::load_page(section, entry.page);
    if (!model) continue;
    const std::uint64_t date = changed.value_or(model->created.value_or(0));
    read.entries.push_back(search_entry_of(key, entry.page, *model, date));
  }
  return read;
}

// The read merged into the index: entries of the key for pages no longer listed go, the others are
// replaced where they stand, new pages are appended.
void merge_section(SearchIndex& index, std::string_view key, SectionRead read) {
  std::erase_if(index.entries, [&](const notebook::SearchEntry& e) {
    return e.key == key && std::ranges::find(read.listed, e.page) == read.listed.end();
  });
  index.sections.insert_or_assign(std::string(key), read.listed);
  for (notebook::SearchEntry& fresh : read.entries) {
    const auto at = std::ranges::find_if(
        index.entries, [&](const notebook::SearchEntry& e) { return e.key == key && e.page == fresh.page; });
    if (at != index.entries.end()) {
      *at = std::move(fresh);
    } else {
      index.entries.push_back(std::move(fresh));
    }
  }
}

void store(const SearchIndexService& service, std::string_view key, SectionRead read) {
  auto guard = service.index->lock();  // a poisoned index is rebuilt by the reads that follow
  merge_section(*guard, key, std::move(read));
}

// The notebook part of a key: up to its first line feed.
std::string_view notebook_of(std::string_view key) { return key.substr(0, key.find('\n')); }

// A section of the library read for the index: a kept one goes back to the kept queue, one opened here
// is closed again. A section that cannot be opened (locked, unavailable) keeps what the index has.
void index_library_section(const SearchIndexService& service, const Library& library, const std::string& path) {
  const std::string key = compose_key(library, path);
  if (std::optional<notebook::Section> kept = take_kept_section(library, path)) {
    std::optional<SectionRead> read = read_section(*kept, key, {}, std::nullopt);
    keep_open_section(library, path, std::move(*kept));
    if (read) store(service, key, std::move(*read));
    return;
  }
  // A section just renamed or moved may still be busy for a moment; the window does not wait for this.
  auto opened = open_library_section_within(library, path, {}, kBusyPatience);
  if (!opened) return;
  std::optional<SectionRead> read = read_section(*opened, key, {}, std::nullopt);
  std::vector<notebook::Section> done;
  done.push_back(std::move(*opened));
  close_sections(std::move(done));
  if (read) store(service, key, std::move(*read));
}

void index_sources(const SearchIndexService& service, const index_request::Sources& sources) {
  std::set<std::string, std::less<>> notebooks;
  // The keys of every section they list, and the shown one (a section of the recycle bin is listed
  // apart).
  std::set<std::string, std::less<>> listed{sources.shown_key};
  for (const LibraryHandle& library : sources.libraries) {
    if (!library) continue;
    notebooks.insert(library->path);
    for (const std::string& path : indexed_section_paths(*library)) listed.insert(compose_key(*library, path));
  }
  {
    // A section renamed or deleted since leaves no pages behind under its old key.
    const auto kept = [&](std::string_view key) { return notebooks.contains(notebook_of(key)) && listed.contains(key); };
    auto guard = service.index->lock();
    std::erase_if(guard->entries, [&](const notebook::SearchEntry& e) { return !kept(e.key); });
    std::erase_if(guard->sections, [&](const auto& section) { return !kept(section.first); });
  }
  const auto indexed = [&](const std::string& key) { return service.index->lock()->sections.contains(key); };
  for (const LibraryHandle& library : sources.libraries) {
    if (!library) continue;
    for (const std::string& path : indexed_section_paths(*library)) {
      if (compose_key(*library, path) == sources.shown_key) {
        if (const std::shared_ptr<notebook::Section> shown = sources.shown.lock()) {
          if (std::optional<SectionRead> read = read_section(*shown, sources.shown_key, {}, std::nullopt))
            store(service, sources.shown_key, std::move(*read));
          continue;
        }
      }
      if (sources.forced || !indexed(compose_key(*library, path))) index_library_section(service, *library, path);
    }
  }
}

void index_pages(const SearchIndexService& service, const index_request::Pages& request) {
  const std::shared_ptr<notebook::Section> section = request.section.lock();
  if (!section) return;  // the section closed since: its next reading will be whole
  const std::optional<std::uint64_t> changed =
      request.pages.empty() ? std::nullopt : std::optional<std::uint64_t>(request.changed);
  if (std::optional<SectionRead> read = read_section(*section, request.key, request.pages, changed))
    store(service, request.key, std::move(*read));
}

void index_section(const SearchIndexService& service, const index_request::Section& request) {
  if (request.library) index_library_section(service, *request.library, request.path);
}

}  // namespace search_index_detail

std::vector<std::string> indexed_section_paths(const Library& library) {
  std::vector<std::string> paths;
  const LibraryGroup* root = library_root(library);
  if (!root) {
    for (const SectionListing& row : library_sections(library, "")) paths.push_back(row.path);
    return paths;
  }
  for (const LibraryGroup* group : library_groups(*root))
    for (const SectionListing& row : library_sections(library, group->path)) paths.push_back(row.path);
  return paths;
}

notebook::SearchEntry search_entry_of(std::string_view key, const onestore::ExGuid& page, const onestore::Page& model,
                                      std::uint64_t date) {
  canvas::PageIndexEntry indexed = canvas::index_page(key, page, model, date).entry;
  std::vector<notebook::TaggedNote> tags;
  tags.reserve(indexed.tags.size());
  for (canvas::TagIndexEntry& tag : indexed.tags)
    tags.push_back({std::move(tag.key), std::move(tag.page_title), std::move(tag.label), std::move(tag.paragraph_text),
                    tag.time, tag.page, tag.paragraph, tag.shape, static_cast<std::uint8_t>(tag.completed ? 1 : 0)});
  return notebook::SearchEntry{std::move(indexed.key),          std::move(indexed.title),
                               std::move(indexed.text),         std::move(indexed.folded_title),
                               std::move(indexed.folded_text),  indexed.time,
                               indexed.page,                    std::move(tags)};
}

SearchIndexService empty_search_index() {
  return SearchIndexService{std::make_shared<notebook::Poisonable<SearchIndex>>(),
                            std::make_shared<std::atomic<std::uint64_t>>(0), std::nullopt};
}

void carry_out_index_request(const SearchIndexService& service, IndexRequest request) {
  using namespace search_index_detail;
  std::visit(onestore::overloaded{
                 [&](const index_request::Sources& sources) { index_sources(service, sources); },
                 [&](const index_request::Pages& pages) { index_pages(service, pages); },
                 [&](const index_request::Section& section) { index_section(service, section); },
             },
             request);
  service.generation->fetch_add(1, std::memory_order_release);
}

SearchIndexService start_search_index(WakeHandle wake) {
  SearchIndexService service = empty_search_index();
  auto [sender, receiver] = notebook::fifo_channel<IndexRequest>();
  service.sender.emplace(std::move(sender));
  SearchIndexService shared{service.index, service.generation, std::nullopt};
  auto spawned = notebook::spawn_detached_thread(
      "search-index", [shared = std::move(shared), receiver = std::move(receiver), wake = std::move(wake)]() mutable {
        while (std::optional<IndexRequest> request = receiver.receive()) {
          carry_out_index_request(shared, std::move(*request));
          wake.wake_by_ref();
        }
      });
  if (!spawned) {
    std::fprintf(stderr, "failed to spawn thread: %s\n", notebook::to_string(spawned.error()).c_str());
    std::abort();
  }
  return service;
}

}  // namespace quillmere
