#include "quillmere/app/services/search/search_index.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <thread>
#include <utility>

#include "canvas/canvas.hpp"
#include "quillmere/app/services/library/open_sections.hpp"
#include "quillmere/app/services/profile.hpp"
#include "quillmere/library/open_section.hpp"
#include "quillmere/library/opening.hpp"

namespace quillmere {

namespace search_index_detail {

constexpr auto kBusyPatience = std::chrono::seconds(5);
constexpr std::uint64_t kFiletimePerSecond = 10'000'000;
constexpr std::uint64_t kTime32EpochFiletime = 119'600'064'000'000'000ull;  // 1980-01-01 00:00 UTC

// A page's creation time (FILETIME) as Time32 seconds, clamped to the Time32 range; none before 1980.
std::optional<std::uint64_t> time32_of_filetime(std::optional<std::uint64_t> filetime) {
  if (!filetime || *filetime < kTime32EpochFiletime) return std::nullopt;
  return std::min<std::uint64_t>((*filetime - kTime32EpochFiletime) / kFiletimePerSecond, 0xFFFF'FFFFu);
}

// When the page last changed: the latest time an edit stamped on it, else when it was made, else now.
std::uint64_t modified_time32(const onestore::DatedPage& dated) {
  if (dated.modified) return *dated.modified;
  return time32_of_filetime(dated.page.created).value_or(time32_now());
}

// The pages the section lists now, in its order.
std::expected<std::vector<onestore::ExGuid>, std::string> listed_pages(const notebook::Section& section) {
  auto pages = notebook::list_section_pages(section);
  if (!pages) return std::unexpected(notebook::to_string(pages.error()));
  std::vector<onestore::ExGuid> listed;
  listed.reserve(pages->size());
  for (const onestore::PageListEntry& entry : *pages) listed.push_back(entry.page);
  return listed;
}

// What reading a section (or some of its pages) gave: the pages it lists and the entries of those read.
struct SectionIndexRead {
  std::vector<onestore::ExGuid> listed;
  std::vector<notebook::SearchEntry> entries;
};

// The entries of `wanted`, in that order, each dated by when its page last changed (modified_time32):
// an edit stamps its time on the page, so a page edited in the window just now is dated now. A page that
// cannot be read fails the whole read.
std::expected<std::vector<notebook::SearchEntry>, std::string> read_pages(const SearchIndexService& service,
                                                                         const notebook::Section& section,
                                                                         std::string_view key,
                                                                         std::span<const onestore::ExGuid> wanted) {
  std::vector<notebook::SearchEntry> entries;
  entries.reserve(wanted.size());
  const notebook::SharedText shared_key{std::string(key)};
  notebook::SharedTexts titles;
  for (const onestore::ExGuid& page : wanted) {
    auto dated = notebook::load_dated_page(section, page);
    if (service.pages_read) service.pages_read->fetch_add(1, std::memory_order_relaxed);
    if (!dated) return std::unexpected(notebook::to_string(dated.error()));
    entries.push_back(search_entry_of(shared_key, page, dated->page, modified_time32(*dated), &titles));
  }
  return entries;
}

std::expected<SectionIndexRead, std::string> read_whole(const SearchIndexService& service, const notebook::Section& section,
                                                   std::string_view key) {
  auto listed = listed_pages(section);
  if (!listed) return std::unexpected(std::move(listed.error()));
  auto entries = read_pages(service, section, key, *listed);
  if (!entries) return std::unexpected(std::move(entries.error()));
  return SectionIndexRead{std::move(*listed), std::move(*entries)};
}

// The read merged into the index: entries of the key for pages no longer listed go, the others are
// replaced where they stand, new pages are appended. Entries are looked up by page once, so a section
// of thousands of pages merges in one walk of the index.
void merge_section(SearchIndex& index, std::string_view key, SectionIndexRead read) {
  const std::set<onestore::ExGuid> listed(read.listed.begin(), read.listed.end());
  std::erase_if(index.entries, [&](const notebook::SearchEntry& e) { return e.key == key && !listed.contains(e.page); });
  std::map<onestore::ExGuid, std::size_t> at;
  for (std::size_t i = 0; i < index.entries.size(); ++i)
    if (index.entries[i].key == key) at.emplace(index.entries[i].page, i);
  index.sections.insert_or_assign(std::string(key), std::move(read.listed));
  for (notebook::SearchEntry& fresh : read.entries) {
    if (const auto found = at.find(fresh.page); found != at.end()) {
      index.entries[found->second] = std::move(fresh);
    } else {
      at.emplace(fresh.page, index.entries.size());
      index.entries.push_back(std::move(fresh));
    }
  }
  index.postings.post(index.entries);
}

void store(const SearchIndexService& service, std::string_view key, SectionIndexRead read) {
  {
    auto guard = service.index->lock();  // a poisoned index is still used: the reads that follow mend it
    merge_section(*guard, key, std::move(read));
  }
  service.generation->fetch_add(1, std::memory_order_release);
}

constexpr std::string_view kOpenSectionNotIndexed = "Couldn't index the open section";

void report_failure(std::string_view path, std::string_view error) {
  std::fprintf(stderr, "Cannot index %.*s: %.*s\n", static_cast<int>(path.size()), path.data(),
               static_cast<int>(error.size()), error.data());
}

// The notebook part of a key: up to its first line feed.
std::string_view notebook_of(std::string_view key) { return key.substr(0, key.find('\n')); }

// The file a section of the library is read from.
std::string section_file(const Library& library, std::string_view path) {
  if (!std::holds_alternative<library_content::Notebook>(library.content)) return library.path;
  return (std::filesystem::path(library.path) / std::filesystem::path(path)).string();
}

// A notebook on a server: its files are not looked at here; its engine says when a section changed.
bool on_server(const Library& library) { return library.server != nullptr; }

// The section's file as it is now, through the notebook's storage (a share's connection for a notebook
// on a server), or the library's own file.
std::expected<std::vector<std::uint8_t>, std::string> stored_section_bytes(const Library& library,
                                                                          const std::string& path) {
  if (!std::holds_alternative<library_content::Notebook>(library.content)) {
    std::ifstream in(library.path, std::ios::binary);
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!in.good() && !in.eof()) return std::unexpected("Couldn't read " + library.path);
    return bytes;
  }
  auto bytes = stored_section_file(library, path);
  if (!bytes) return std::unexpected(std::string("The notebook is not open"));
  if (!*bytes) return std::unexpected(notebook::to_string(bytes->error()));
  return std::move(**bytes);
}

// A section's pages read from its file as it stands (not from a replica that its engine brings up to
// date later): what the stamp was taken of is what the index holds.
std::expected<SectionIndexRead, std::string> read_snapshot(const SearchIndexService& service, const Library& library,
                                                           const std::string& path, std::string_view key) {
  auto bytes = stored_section_bytes(library, path);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  auto open = onestore::open_section_image(std::make_shared<onestore::ClearArena>(), std::move(*bytes));
  if (!open) return std::unexpected(onestore::to_string(open.error()));
  auto listed = onestore::list_pages(*open);
  if (!listed) return std::unexpected(onestore::to_string(listed.error()));
  SectionIndexRead read;
  const notebook::SharedText shared_key{std::string(key)};
  notebook::SharedTexts titles;
  for (const onestore::PageListEntry& entry : *listed) {
    auto dated = onestore::open_dated_page_model(*open, entry.page);
    if (service.pages_read) service.pages_read->fetch_add(1, std::memory_order_relaxed);
    if (!dated) return std::unexpected(onestore::to_string(dated.error()));
    read.listed.push_back(entry.page);
    read.entries.push_back(search_entry_of(shared_key, entry.page, dated->page, modified_time32(*dated), &titles));
  }
  return read;
}

// A section of the library read for the index: the shown one through the window's handle (edits not
// yet in the file included), a protected one unlocked in this run through the library (a kept one goes
// back to the kept queue, one opened here is closed again), any other from its file. Whether it was
// read; a section that cannot be read keeps what the index has, and one still locked is not a failure.
bool index_library_section(const SearchIndexService& service, const Library& library, const std::string& path,
                           const std::shared_ptr<notebook::Section>& shown) {
  const std::string key = compose_key(library, path);
  std::expected<SectionIndexRead, std::string> read = std::unexpected(std::string());
  if (shown) {
    read = read_whole(service, *shown, key);
  } else if (!open_section_handle(library, path)) {
    read = read_snapshot(service, library, path, key);
  } else if (std::optional<notebook::Section> kept = take_kept_section(library, path)) {
    read = read_whole(service, *kept, key);
    keep_open_section(library, path, std::move(*kept));
  } else {
    // A section just renamed or moved may still be busy for a moment; the window does not wait for this.
    auto opened = open_library_section_within(library, path, {}, kBusyPatience);
    if (!opened) {
      if (opened.error().kind != OpenSectionErrorKind::Protected) report_failure(path, opened.error().text);
      return false;
    }
    read = read_whole(service, *opened, key);
    std::vector<notebook::Section> done;
    done.push_back(std::move(*opened));
    close_sections(std::move(done));
  }
  if (!read) {
    report_failure(path, read.error());
    return false;
  }
  store(service, key, std::move(*read));
  return true;
}

// The changed pages of one open section, merged over the pass; `whole`: every page read.
struct PendingPages {
  std::weak_ptr<notebook::Section> section;
  std::set<onestore::ExGuid> pages;
  bool whole = false;
};

// What the requests drained in one pass ask for.
struct PassWork {
  std::optional<index_request::Sources> sources;  // the newest
  std::set<std::string, std::less<>> stale;       // of every Sources
  std::map<std::string, PendingPages, std::less<>> pages;
  std::vector<index_request::Section> sections;  // each section once
};

void add_request(PassWork& work, IndexRequest request) {
  std::visit(onestore::overloaded{
                 [&](index_request::Sources& sources) {
                   work.stale.insert(sources.stale_keys.begin(), sources.stale_keys.end());
                   work.sources = std::move(sources);
                 },
                 [&](index_request::Pages& pages) {
                   // The first handle of the pass stays: every one names the same open section.
                   auto [at, fresh] = work.pages.try_emplace(pages.key, PendingPages{pages.section, {}, false});
                   (void)fresh;
                   at->second.whole = at->second.whole || pages.pages.empty();
                   at->second.pages.insert(pages.pages.begin(), pages.pages.end());
                 },
                 [&](index_request::Section& section) {
                   const bool queued = std::ranges::any_of(work.sections, [&](const index_request::Section& s) {
                     return s.library == section.library && s.path == section.path;
                   });
                   if (!queued) work.sections.push_back(std::move(section));
                 },
             },
             request);
}

}  // namespace search_index_detail

bool section_needs_reading(const std::optional<std::optional<SectionStamp>>& stored,
                           const std::optional<SectionStamp>& fresh) {
  if (!stored) return true;
  if (!fresh) return false;
  return *stored != fresh;
}

std::optional<SectionStamp> section_stamp(const std::string& file) {
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) return std::nullopt;
  return SectionStamp{static_cast<std::uint64_t>(info.st_size), static_cast<std::int64_t>(info.st_mtim.tv_sec),
                      static_cast<std::uint32_t>(info.st_mtim.tv_nsec)};
}

void IndexWorker::pass(std::vector<IndexRequest> requests) {
  using namespace search_index_detail;
  PassWork work;
  for (IndexRequest& request : requests) add_request(work, std::move(request));
  const Instant start = Clock::now();

  std::set<std::string, std::less<>> read_now;  // keys read whole in this pass
  if (work.sources) {
    const index_request::Sources& sources = *work.sources;
    const std::shared_ptr<notebook::Section> shown = sources.shown.lock();
    std::set<std::string, std::less<>> live;
    for (const LibraryHandle& library : sources.libraries) {
      if (!library || std::holds_alternative<library_content::Unavailable>(library->content)) continue;
      const bool server = on_server(*library);
      for (const std::string& path : indexed_section_paths(*library)) {
        std::string key = compose_key(*library, path);
        live.insert(key);
        const std::optional<SectionStamp> fresh =
            server ? std::nullopt : section_stamp(section_file(*library, path));
        const auto stored = stamps_.find(key);
        const std::optional<std::optional<SectionStamp>> before =
            stored == stamps_.end() ? std::nullopt : std::optional(stored->second);
        // A section taken out of the index (locked) is read again though its file is the same.
        const bool dropped = !service_.index->lock()->sections.contains(key);
        const bool due = server ? !before || work.stale.contains(key) : section_needs_reading(before, fresh);
        if (!due && !dropped) continue;
        const bool is_shown = shown && key == sources.shown_key;
        if (!index_library_section(service_, *library, path, is_shown ? shown : nullptr)) continue;
        stamps_.insert_or_assign(key, fresh);
        read_now.insert(std::move(key));
      }
    }
    // Closed notebooks, deleted and renamed sections, and locked ones leave the index.
    std::erase_if(stamps_, [&](const auto& stamp) { return !live.contains(stamp.first); });
    {
      auto guard = service_.index->lock();
      const auto gone = [&](std::string_view key) { return !live.contains(key); };
      std::erase_if(guard->entries, [&](const notebook::SearchEntry& e) { return gone(e.key); });
      std::erase_if(guard->sections, [&](const auto& section) { return gone(section.first); });
      guard->postings.post(guard->entries);
    }
    service_.generation->fetch_add(1, std::memory_order_release);
    profile_log("index notebooks", start);
  }

  for (auto& [key, pending] : work.pages) {
    if (const std::shared_ptr<notebook::Section> section = pending.section.lock()) {
      auto listed = listed_pages(*section);
      std::expected<std::vector<notebook::SearchEntry>, std::string> read = std::unexpected(std::string());
      if (listed) {
        std::vector<onestore::ExGuid> wanted;
        {
          // Pages the index has never seen are read as well: a page added, or one whose read failed.
          auto guard = service_.index->lock();
          std::set<onestore::ExGuid> held;
          for (const notebook::SearchEntry& e : guard->entries)
            if (e.key == key) held.insert(e.page);
          for (const onestore::ExGuid& page : *listed)
            if (pending.whole || pending.pages.contains(page) || !held.contains(page)) wanted.push_back(page);
        }
        read = read_pages(service_, *section, key, wanted);
      } else {
        read = std::unexpected(std::move(listed.error()));
      }
      if (read) {
        auto guard = service_.index->lock();
        search_index_detail::merge_section(*guard, key, SectionIndexRead{std::move(*listed), std::move(*read)});
      } else if (told_.insert(read.error()).second) {
        // Search would miss what the user just typed: said once for each failure, as every edit tries
        // again. The sections read in the background stay developer news.
        tell_failure(std::string(kOpenSectionNotIndexed), std::move(read.error()));
      } else {
        std::fprintf(stderr, "%s: %s\n", kOpenSectionNotIndexed.data(), read.error().c_str());
      }
    }  // a section closed since is read whole at its next reading
    service_.generation->fetch_add(1, std::memory_order_release);
  }

  for (const index_request::Section& request : work.sections) {
    if (!request.library) continue;
    const std::string key = compose_key(*request.library, request.path);
    if (read_now.contains(key)) continue;
    const std::optional<SectionStamp> fresh =
        on_server(*request.library) ? std::nullopt : section_stamp(section_file(*request.library, request.path));
    if (index_library_section(service_, *request.library, request.path, nullptr)) stamps_.insert_or_assign(key, fresh);
  }
  profile_log("index", start);
}

std::vector<std::string> indexed_section_paths(const Library& library) {
  std::vector<std::string> paths;
  const LibraryGroup* root = library_root(library);
  if (!root) {
    for (const SectionListing& row : library_sections(library, "")) paths.push_back(row.path);
    return paths;
  }
  for (const LibraryGroup* group : library_groups(*root)) {
    for (const SectionListing& row : library_sections(library, group->path)) {
      // A protected section is covered only while it is unlocked in this run.
      const auto section = std::ranges::find(group->sections, row.path, &LibrarySection::path);
      const bool locked = section != group->sections.end() &&
                          std::holds_alternative<section_state::Locked>(section->state) &&
                          !open_section_handle(library, row.path);
      if (!locked) paths.push_back(row.path);
    }
  }
  return paths;
}

notebook::SearchEntry search_entry_of(const notebook::SharedText& key, const onestore::ExGuid& page,
                                      const onestore::Page& model, std::uint64_t date, notebook::SharedTexts* titles) {
  canvas::PageIndexEntry indexed = canvas::index_page(key, page, model, date).entry;
  std::vector<notebook::TaggedNote> tags;
  tags.reserve(indexed.tags.size());
  for (canvas::TagIndexEntry& tag : indexed.tags)
    tags.push_back({std::move(tag.key), std::move(tag.page_title), std::move(tag.label), std::move(tag.paragraph_text),
                    tag.time, tag.page, tag.paragraph, tag.shape, static_cast<std::uint8_t>(tag.completed ? 1 : 0)});
  notebook::SearchWords words = notebook::search_words(indexed.folded_text);
  notebook::SharedText title = titles ? titles->add(std::move(indexed.title)) : notebook::SharedText(std::move(indexed.title));
  return notebook::SearchEntry{key,                            std::move(title),
                               std::move(indexed.text),        std::move(indexed.folded_title),
                               std::move(indexed.folded_text), indexed.time,
                               indexed.page,                   std::move(tags),
                               std::move(words)};
}

SearchIndexService start_search_index(WakeHandle wake) {
  SearchIndexService service = empty_search_index();
  auto [sender, receiver] = notebook::fifo_channel<IndexRequest>();
  service.sender.emplace(std::move(sender));
  SearchIndexService shared = service;
  shared.sender.reset();  // the thread ends once the window's senders are gone
  auto spawned = notebook::spawn_detached_thread(
      "search-index", [shared = std::move(shared), receiver = std::move(receiver), wake = std::move(wake)]() mutable {
        IndexWorker worker(shared);
        while (std::optional<IndexRequest> first = receiver.receive()) {
          shared.busy->store(true, std::memory_order_release);
          // A burst of edits (typing saved page by page) is gathered into one pass.
          if (std::holds_alternative<index_request::Pages>(*first)) std::this_thread::sleep_for(kEditBurst);
          std::vector<IndexRequest> requests;
          requests.push_back(std::move(*first));
          while (std::optional<IndexRequest> more = receiver.try_receive()) requests.push_back(std::move(*more));
          worker.pass(std::move(requests));
          shared.busy->store(false, std::memory_order_release);
          wake.wake_by_ref();
        }
      });
  if (!spawned) {
    std::fprintf(stderr, "the index thread starts: %s\n", notebook::to_string(spawned.error()).c_str());
    std::abort();
  }
  return service;
}

}  // namespace quillmere
