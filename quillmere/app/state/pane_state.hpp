// The task pane's state in the application state: which tool it shows, the choices of that tool (the
// sort and grouping of its lists, and a list's rows in their order), the selected search result and the
// spelling finding it holds. Entering a mode resets that mode's choices, so nothing chosen survives a
// close.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "canvas/canvas.hpp"
#include "quillmere/app/state/search_state.hpp"

namespace quillmere {

// Rows in display order, cut into groups: `group_starts[g]` is the position in `order` of group g's
// first row, `headings[g]` its heading. An empty input gives three empty lists.
struct OrderedList {
  std::vector<std::size_t> order;
  std::vector<std::size_t> group_starts;
  std::vector<std::string> headings;
  friend bool operator==(const OrderedList&, const OrderedList&) = default;
};

enum class SortChoice : std::uint8_t { Section = 0, Title = 1, DateModified = 2 };
enum class TagGrouping : std::uint8_t { TagName = 0, Section = 1, Title = 2, Date = 3, NoteText = 4 };
// The "Search:" choice of the Tags Summary; 5 to 9 are also the date groups. Its texts are
// `scope_labels` (search/scope_menu.hpp).
enum class TagScope : std::uint8_t {
  PageGroup = 0,
  Section = 1,
  SectionGroup = 2,
  Notebook = 3,
  AllNotebooks = 4,
  Today = 5,
  Yesterday = 6,
  ThisWeek = 7,
  LastWeek = 8,
  Older = 9,
};

enum class PaneMode : std::uint8_t { SearchResults = 0, TagsSummary = 1, Spelling = 2, Closed = 255 };

// A finding of the spelling check as the pane shows it; handed back whole to the canvas when applied.
struct SpellingFinding {
  canvas::FindingContext context;
  bool repeated = false;  // a repeated word rather than a misspelling
  std::vector<std::string> suggestions;
};

// The Search Results rows in the order shown and their date texts, made for one search (its terms,
// scope, index generation and section) and one sort; made again only when one of them changes.
struct PaneResultOrder {
  SearchKey search;
  SortChoice sort = SortChoice::DateModified;
  bool descending = true;
  std::size_t rows = 0;
  OrderedList list;
  std::vector<std::string> dates;
};

struct PaneState {
  PaneMode mode = PaneMode::Closed;
  // Search Results.
  SortChoice sort = SortChoice::DateModified;
  bool descending = true;
  std::optional<std::size_t> selected_result;  // a position in the displayed order
  bool focus_field = false;                    // the pane's search field takes the focus at its next frame
  std::optional<PaneResultOrder> result_order;
  // Tags Summary.
  TagScope tag_scope = TagScope::Notebook;
  TagGrouping grouping = TagGrouping::TagName;
  bool unchecked_only = false;
  // Spelling.
  std::size_t selected_suggestion = 0;
  std::optional<SpellingFinding> finding;
  bool checking = false;  // paragraphs of the page are still with the spelling thread
};

}  // namespace quillmere
