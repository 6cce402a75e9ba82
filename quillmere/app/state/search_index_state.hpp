// The notebook search index as the window and its "search-index" thread share it: the entries and
// their postings behind a mutex, the generation each section read moves on, and the channel the window
// sends its requests on. The thread and the passes it runs are in search_index.hpp.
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
#include "quillmere/app/state/section_view.hpp"

namespace quillmere {

struct SearchIndex {
  std::vector<notebook::SearchEntry> entries;
  // Section key → the pages it held when it was last read whole or in part.
  std::map<std::string, std::vector<onestore::ExGuid>, std::less<>> sections;
  // The words of every entry, posted again after each change of `entries`.
  notebook::SearchPostings postings;
};
using SearchIndexHandle = std::shared_ptr<notebook::Poisonable<SearchIndex>>;
using IndexGeneration = std::shared_ptr<std::atomic<std::uint64_t>>;

namespace index_request {
// The notebooks to index: each section of theirs read when its file changed since the index last read
// it (size or modification time), or it was never read; a section of a notebook on a server (no stamp)
// when its key is among `stale_keys`. Entries of notebooks no longer listed, and of sections a listed
// notebook no longer lists (renamed, deleted, moved, locked), dropped. The shown section is read through
// `shown` (its key `shown_key`), which the window holds open already.
struct Sources {
  std::vector<LibraryHandle> libraries;
  std::string shown_key;
  std::weak_ptr<notebook::Section> shown;
  std::vector<std::string> stale_keys;
};
// Pages of one open section read again (none: all its pages), with every page of it the index lacks;
// entries of pages gone dropped.
struct Pages {
  std::string key;
  std::weak_ptr<notebook::Section> section;
  std::vector<onestore::ExGuid> pages;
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
  std::shared_ptr<std::atomic<bool>> busy;  // set while the thread carries out a pass
  // Pages the thread has read from sections since it started (what a test counts).
  std::shared_ptr<std::atomic<std::uint64_t>> pages_read;
};

// An empty index with its generation at 0.
SearchIndexService empty_search_index();

}  // namespace quillmere
