// The window's search: the text of the search field, the result rows over the notebook index with the
// inputs they were made for, the query's hits on the open page, and the page (and paragraph) a row asked
// for that is still to be shown. Only the UI thread touches it; the index behind it is shared with the
// "search-index" thread (search_index.hpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "canvas/canvas.hpp"
#include "notebook/notebook.hpp"
#include "quillmere/app/state/search_index_state.hpp"
#include "ui/ui.hpp"

namespace quillmere {

using SearchResult = notebook::SearchResultRow;
// The rows searched with their title ranges and snippets, more than the popup or the pane shows at once;
// the lists give the others theirs as they scroll into view.
inline constexpr std::size_t kResultTextsAhead = 48;
// Gives a row coming into view its title ranges and snippet (see give_result_texts).
using GiveResultTexts = std::function<void(SearchResult&)>;

// The inputs of a search run; a run with equal inputs changes nothing.
struct SearchKey {
  std::vector<std::string> terms;
  notebook::SearchScope scope = notebook::SearchScope::All;
  std::uint64_t generation = 0;
  std::string section;  // the current section's key, empty with none open
  friend bool operator==(const SearchKey&, const SearchKey&) = default;
};

// A place on the open page: an outline and a selection in it.
struct PageHit {
  onestore::ExGuid outline;
  canvas::OutlineSelection selection;
  friend bool operator==(const PageHit&, const PageHit&) = default;
};

enum class TargetState : std::uint8_t { Page = 0, Paragraph = 1, Used = 2 };
// What a result row asked to show once its page is the open one.
struct PendingTarget {
  onestore::ExGuid page;
  TargetState state = TargetState::Used;
  onestore::ExGuid paragraph;  // with TargetState::Paragraph
};

struct SearchState {
  std::string search_query;
  std::vector<SearchResult> search_results;
  std::optional<std::size_t> result_row;
  std::optional<SearchKey> last_search;
  SearchIndexService index = empty_search_index();
  std::vector<PageHit> page_hits;
  std::optional<std::size_t> find_match;
  PendingTarget pending_target;
  bool find_mode = false;
  bool results_open = false;
  notebook::SearchScope search_scope = notebook::SearchScope::All;
  // The scope a passing search returns to, and the one the settings keep.
  notebook::SearchScope default_scope = notebook::SearchScope::All;
  bool focus_find = false;  // the find field takes the focus in the next frame
  ui::Rect scope_anchor{};
  bool scope_button_shown = false;  // the scope button was declared last frame
  // The page the frame last saw shown (section key and page), to tell when a new one became current.
  std::optional<std::pair<std::string, onestore::ExGuid>> followed_page;
  // The notebooks and shown section the index was last asked to cover.
  std::optional<std::pair<std::vector<std::string>, std::string>> sources;
  // The notebooks as they were then: a notebook read again after its sections changed is another.
  std::vector<std::weak_ptr<Library>> source_libraries;
  // The shown section's pages as the frame last saw them listed (section key and pages in order).
  std::optional<std::pair<std::string, std::vector<onestore::ExGuid>>> followed_pages;
};

}  // namespace quillmere
