// The order and the headed groups of the task pane's two lists: search results sorted by section, title
// or date, and the tagged notes of the index grouped by tag, section, title, date or not at all; which
// tagged notes the "Search:" choice and "Show only unchecked items" let through; the date text of each
// result row. Pure computation on the UI thread: the tagged notes are ordered every frame the pane is
// drawn, so a list that crosses midnight regroups by itself; the search results, whose order and dates
// do not hang on today, are ordered once per search and sort (pane_result_order, task_pane.hpp).
//
// Texts sort by their full Unicode lower-case form compared bytewise, with the input position last, so
// equal texts keep their input order; dates are local days (search_walks.hpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "notebook/notebook.hpp"
#include "quillmere/app/state/pane_state.hpp"
#include "quillmere/app/state/search_state.hpp"

namespace quillmere {

using TaggedNote = notebook::TaggedNote;

// The menu texts, in value order.
[[nodiscard]] std::span<const std::string_view> sort_choice_labels();
[[nodiscard]] std::span<const std::string_view> tag_grouping_labels();

// The section name a key shows: the display name of the part after its first line feed (the whole key
// without one); "Deleted Pages" for the recycle bin's deleted-pages section.
[[nodiscard]] std::string key_section_name(std::string_view key);
// Full Unicode lower and upper case of UTF-8 text (ill-formed bytes read as U+FFFD).
[[nodiscard]] std::string lower_case_text(std::string_view text);
[[nodiscard]] std::string upper_case_text(std::string_view text);
// Whether a text is empty or white space alone.
[[nodiscard]] bool is_blank_text(std::string_view text);

[[nodiscard]] OrderedList order_search_results(std::span<const SearchResult> results, SortChoice sort,
                                               bool descending);
// "March, 2025": the English month and the year of a local day.
[[nodiscard]] std::string month_heading(std::int64_t day);
// "3/5/2025": month, day and year of a result's local date, one text per row in display order.
[[nodiscard]] std::vector<std::string> result_date_texts(std::span<const std::size_t> order,
                                                         std::span<const SearchResult> results);

// The date group of a note's local day for today: always one of Today to Older.
[[nodiscard]] TagScope date_group_of(const TaggedNote& note, std::int64_t today);

struct TagHeadingContext {
  std::span<const TaggedNote> notes;
  TagGrouping grouping = TagGrouping::TagName;
  std::int64_t today = 0;
};
[[nodiscard]] std::string tagged_note_heading(const TagHeadingContext& context, std::size_t row);
// `today` is a local day number (local_day_today()).
[[nodiscard]] OrderedList order_tagged_notes(std::span<const TaggedNote> notes, TagGrouping grouping,
                                             std::int64_t today);

// Where the Tags Summary looks: the scope, the open place for the location scopes and, for This page
// group, the current section's key (none with no notebook open) and the pages of the current group.
struct TagScopeContext {
  TagScope scope = TagScope::Notebook;
  notebook::SearchPlace place;
  std::optional<std::string> section_key;
  std::vector<onestore::ExGuid> page_group;
};

// The current page's group: walking back from it to the nearest page of the list's smallest level, that
// page and the following ones up to the next of that level. Empty when the page is not listed.
[[nodiscard]] std::vector<onestore::ExGuid> current_page_group(std::span<const onestore::PageListEntry> pages,
                                                               const onestore::ExGuid& current);

// Every tagged note of the entries that pass the location test, in index order and each page's own
// order. The caller holds the index's lock.
[[nodiscard]] std::vector<TaggedNote> collect_tagged_notes(std::span<const notebook::SearchEntry> entries,
                                                           const TagScopeContext& context);
[[nodiscard]] bool keep_tagged_note(const TaggedNote& note, TagScope scope, std::int64_t today, bool unchecked_only);
// `keep_tagged_note` applied in place, the order kept.
void filter_tagged_notes(std::vector<TaggedNote>& notes, TagScope scope, std::int64_t today, bool unchecked_only);

}  // namespace quillmere
