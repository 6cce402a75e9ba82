// The search's list operations: the texts services its rows are made with and the day ranges of the
// search filter menu's date filters (the Tags Summary keeps its notes by them).
//
// Dates are local days: an edit time (Time32, seconds since 1980-01-01 UTC) shifted by the local time
// zone's offset at that moment, in whole days since 1970-01-01. Weeks start on Sunday.
#pragma once

#include <cstdint>

#include "notebook/notebook.hpp"

namespace quillmere {

// The page search's matching that the rows need beyond the index's folded texts: a title's match
// ranges and a body's snippet.
[[nodiscard]] const notebook::SearchTextServices& search_text_services();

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

}  // namespace quillmere
