// The notebook search index: one entry per page of the open notebooks' sections, its title and text
// folded once, kept behind a mutex that the window's "search-index" thread and the UI thread share. The
// thread takes requests in order: the notebooks to index (every section of each, the shown one through
// the window's own handle), or pages of one section read again after they changed. Each request it has
// carried out moves the generation on and wakes the window, which runs the query again at its next
// frame; the UI thread never waits for it.
//
// A section's entries keep their place in the index when the section is read again: pages still there
// are replaced where they stand and new pages go at the end, so results of equal rank stay in order.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "notebook/notebook.hpp"
#include "quillmere/app/jobs/section_view.hpp"
#include "quillmere/app/jobs/worker.hpp"

namespace quillmere {

struct SearchIndex {
  std::vector<notebook::SearchEntry> entries;
  // Section key → the pages it held when it was last read whole or in part.
  std::map<std::string, std::vector<onestore::ExGuid>, std::less<>> sections;
};
using SearchIndexHandle = std::shared_ptr<notebook::Poisonable<SearchIndex>>;
using IndexGeneration = std::shared_ptr<std::atomic<std::uint64_t>>;

namespace index_request {
// The sections of these notebooks that the index has not read yet indexed (`forced`: every one), and
// the shown section read again; entries of notebooks no longer listed, and of sections a listed notebook
// no longer lists (renamed, deleted, moved), dropped. The shown section is read
// through `shown` (its key `shown_key`), which the window holds open already.
struct Sources {
  std::vector<LibraryHandle> libraries;
  std::string shown_key;
  std::weak_ptr<notebook::Section> shown;
  bool forced = false;
};
// Pages of one open section read again (none: all its pages, and entries of pages gone dropped);
// `changed` is the date stamp their entries take, the time of the change that asked for it.
struct Pages {
  std::string key;
  std::weak_ptr<notebook::Section> section;
  std::vector<onestore::ExGuid> pages;
  std::uint64_t changed = 0;
};
// One section of a notebook read again whole, through the notebook (a page moved or copied into a
// section other than the shown one); a section the notebook cannot open keeps its entries.
struct Section {
  LibraryHandle library;
  std::string path;
};
}  // namespace index_request
using IndexRequest = std::variant<index_request::Sources, index_request::Pages, index_request::Section>;
using IndexSender = notebook::FifoSender<IndexRequest>;

struct SearchIndexService {
  SearchIndexHandle index;
  IndexGeneration generation;
  std::optional<IndexSender> sender;
};

// An empty index with its generation at 0.
SearchIndexService empty_search_index();
// Starts the "search-index" thread over a new index; it ends once every sender is gone. `wake` runs after
// each request carried out.
SearchIndexService start_search_index(WakeHandle wake);

// One request carried out on the calling thread: what the thread does for each (tests call it directly).
// Pages that cannot be read keep their old entries; a section that cannot be opened keeps its entries.
void carry_out_index_request(const SearchIndexService& service, IndexRequest request);

// Every section the library lists outside the recycle bin, by its path in the library: what the index
// covers of it.
std::vector<std::string> indexed_section_paths(const Library& library);

// The index entry of one stored page.
notebook::SearchEntry search_entry_of(std::string_view key, const onestore::ExGuid& page,
                                      const onestore::Page& model, std::uint64_t date);

}  // namespace quillmere
