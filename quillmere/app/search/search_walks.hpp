// The search's list operations: pages of a section searched one at a time as a walk, the day ranges of
// the search filter menu's date filters (the Tags Summary keeps its notes by them), result rows made of
// ranked hits, and the rows of a result pane that fall in its band, with their tops below the group
// headers.
//
// Dates are local days: an edit time (Time32, seconds since 1980-01-01 UTC) shifted by the local time
// zone's offset at that moment, in whole days since 1970-01-01. Weeks start on Sunday.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "notebook/notebook.hpp"
#include "quillmere/app/search/search_state.hpp"
#include "quillmere/app/walk.hpp"

namespace quillmere {

// The page search's matching that the rows need beyond the index's folded texts: a title's match
// ranges and a body's snippet.
[[nodiscard]] const notebook::SearchTextServices& search_text_services();

// One page that holds every term of a query: its row as the results list shows it and the time it was
// searched with (Time32).
struct SearchHit {
  SearchResult row;
  std::uint32_t edited = 0;
};

// The search filter's date filters, by their numbers in the filter menu (scope_labels).
inline constexpr std::uint8_t kTodayFilter = 5;
inline constexpr std::uint8_t kYesterdayFilter = 6;
inline constexpr std::uint8_t kThisWeekFilter = 7;
inline constexpr std::uint8_t kLastWeekFilter = 8;
inline constexpr std::uint8_t kOlderFilter = 9;

// The local day of a Time32 moment, as the C library's local time conversion places it.
[[nodiscard]] std::int64_t local_day_number(std::uint32_t time32);
// Today's local day; a clock before 1980 counts as 1980-01-01.
[[nodiscard]] std::int64_t local_day_today();
// The Sunday that starts the week of `day`.
[[nodiscard]] std::int64_t week_start_of(std::int64_t day);
// Whether local day `day` passes filter `filter` (5 to 9; any other number passes every day) for `today`.
[[nodiscard]] bool passes_date_filter(std::int64_t day, std::int64_t today, std::uint8_t filter);
// Each hit's page added to the set.
void add_hit_pages(std::span<const SearchHit> hits, std::set<onestore::ExGuid>& pages);

// The query a section's pages are searched for: its terms (folded, as `canvas::search_terms` gives
// them) and the section key its rows carry.
struct PageQuery {
  std::vector<std::string> terms;
  std::string key;
};

// One stored page searched: its hit, with `edited` as the time, or none when a term is missing.
[[nodiscard]] std::optional<SearchHit> search_page(const onestore::ExGuid& id, const onestore::Page& page,
                                                   const PageQuery& query, std::uint32_t edited);

// The pages read from the section one per request and searched at the current time; pages without a hit
// are passed over. A failed read is stored and ends the walk.
[[nodiscard]] Walk<SearchHit, notebook::NotebookError> search_section_pages(
    std::vector<onestore::ExGuid> pages, std::shared_ptr<const notebook::Section> section, PageQuery query,
    std::optional<notebook::NotebookError>& failure);

// A listed page and the time the section list gives it (Time32), if it gives one.
struct ListedPageTime {
  onestore::ExGuid page;
  std::optional<std::uint32_t> time;
};
// As search_section_pages, but each page searched at the time its listed entry gives, when it gives one.
[[nodiscard]] Walk<SearchHit, notebook::NotebookError> search_listed_pages(
    std::vector<onestore::ExGuid> pages, std::shared_ptr<const notebook::Section> section, PageQuery query,
    std::vector<ListedPageTime> listed, std::optional<notebook::NotebookError>& failure);

// The results list of ranked hits: one row each, in the same order.
[[nodiscard]] std::vector<SearchResult> result_rows(std::span<const SearchHit> hits);

// Group headers of a result pane are this high, in points.
inline constexpr float kResultHeaderHeight = 22;

// A result pane's geometry: its height and scroll position, the rows' height, how many rows it lists, and
// the positions of its group headers, ascending.
struct ResultPane {
  float height = 0;
  float scroll = 0;
  float row_height = 0;
  std::size_t rows = 0;
  std::vector<std::size_t> headers;
};
// A row asked about: its index in the list and its offset.
struct PaneRow {
  std::size_t index = 0;
  float offset = 0;
};

// The top of each row that passes the band test: index × row height, 22 for each header at or before it,
// less its offset. The row given apart comes first. A pane without height yields nothing.
[[nodiscard]] Walk<float> find_row_index(ResultPane pane, std::optional<PaneRow> apart, std::vector<PaneRow> rows);
// The index of each row that passes the same tests, in the same order.
[[nodiscard]] Walk<std::size_t> visible_rows(ResultPane pane, std::optional<PaneRow> apart, std::vector<PaneRow> rows);

}  // namespace quillmere
