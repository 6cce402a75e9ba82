// The task pane's state in the application state: which tool it shows, the choices of that tool, the
// selected search result and the spelling finding it holds. Entering a mode resets that mode's choices,
// so nothing chosen survives a close.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "canvas/canvas.hpp"
#include "quillmere/app/pane/pane_order.hpp"

namespace quillmere {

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
