// The notebook search index: one entry per page of the open notebooks' sections, its title and text
// folded once, kept behind a mutex that the window's "search-index" thread and the UI thread share. The
// thread takes requests in passes: it waits for one, takes every other one already queued (a pass that
// begins with an edit waits a moment first, so a burst of edits is one pass), then carries them out
// together: the newest notebooks asked for (each section whose file changed since it was last read, the
// shown one through the window's own handle), the pages of the shown section that changed, sections read
// again whole. Each section read moves the generation on; after the pass the busy flag falls and the
// window is woken, and its next frame runs the query again. The UI thread never waits for it.
//
// A section's entries keep their place in the index when the section is read again: pages still there
// are replaced where they stand and new pages go at the end, so results of equal rank stay in order.
#pragma once

#include <atomic>
#include <cstdint>
#include <chrono>
#include <map>
#include <set>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "notebook/notebook.hpp"
#include "quillmere/app/state/section_view.hpp"
#include "quillmere/app/services/jobs/worker.hpp"
#include "quillmere/app/state/search_index_state.hpp"

namespace quillmere {

// What a local section file was when it was last read; none when its size or time could not be read.
struct SectionStamp {
  std::uint64_t size = 0;
  std::int64_t seconds = 0;
  std::uint32_t nanoseconds = 0;
  friend bool operator==(const SectionStamp&, const SectionStamp&) = default;
};
// Whether a section with that stamp (`fresh`) is read again, after `stored` (absent: never read).
[[nodiscard]] bool section_needs_reading(const std::optional<std::optional<SectionStamp>>& stored,
                                         const std::optional<SectionStamp>& fresh);
// The stamp of a file; none when its size or modification time cannot be read.
[[nodiscard]] std::optional<SectionStamp> section_stamp(const std::string& file);

// How long a pass that begins with changed pages waits for more.
inline constexpr std::chrono::milliseconds kEditBurst{400};

// The thread's own state across passes: the stamp of every section it has read, and the failures to
// index the open section already said in the window.
class IndexWorker {
 public:
  explicit IndexWorker(SearchIndexService service) : service_(std::move(service)) {}
  // One pass over the requests drained together, on the calling thread (tests call it directly): only
  // the newest Sources counts, with the stale keys of all of them; pages are merged per section.
  void pass(std::vector<IndexRequest> requests);

 private:
  SearchIndexService service_;
  std::map<std::string, std::optional<SectionStamp>, std::less<>> stamps_;
  std::set<std::string, std::less<>> told_;
};

// Starts the "search-index" thread over a new index; it ends once every sender is gone, without waking
// anyone. `wake` runs after each pass.
SearchIndexService start_search_index(WakeHandle wake);

// Every section the library lists outside the recycle bin, by its path in the library: what the index
// covers of it.
std::vector<std::string> indexed_section_paths(const Library& library);

// The index entry of one stored page; its title kept among `titles` when given (the pages of one read).
notebook::SearchEntry search_entry_of(const notebook::SharedText& key, const onestore::ExGuid& page,
                                      const onestore::Page& model, std::uint64_t date,
                                      notebook::SharedTexts* titles = nullptr);

}  // namespace quillmere
