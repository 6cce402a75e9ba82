#include "quillmere/app/views/pane/pane_order.hpp"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <tuple>

#include "onestore/onestore.hpp"
#include "quillmere/app/services/search/search_walks.hpp"
#include "quillmere/library/library.hpp"

namespace quillmere {

namespace pane_order_detail {

constexpr std::array<std::string_view, 3> kSortLabels = {"Sort by Section", "Sort by Title", "Sort by Date Modified"};
constexpr std::array<std::string_view, 5> kGroupingLabels = {"Tag name", "Section", "Title", "Date", "Note text"};
constexpr std::array<std::string_view, 12> kMonths = {"January", "February", "March",     "April",   "May",      "June",
                                                       "July",    "August",   "September", "October", "November", "December"};
constexpr std::array<std::string_view, 5> kDateGroups = {"Today's notes", "Yesterday's notes", "This week's notes",
                                                          "Last week's notes", "Older notes"};
constexpr std::string_view kUntitled = "Untitled page";

std::string to_utf8(const std::u16string& units) {
  UErrorCode status = U_ZERO_ERROR;
  std::int32_t length = 0;
  const auto size = static_cast<std::int32_t>(units.size());
  u_strToUTF8WithSub(nullptr, 0, &length, units.data(), size, 0xFFFD, nullptr, &status);
  std::string text(static_cast<std::size_t>(length), '\0');
  status = U_ZERO_ERROR;
  u_strToUTF8WithSub(text.data(), length, &length, units.data(), size, 0xFFFD, nullptr, &status);
  return U_FAILURE(status) ? std::string() : text;
}

// The full upper-case form of UTF-8 text (ill-formed bytes read as U+FFFD).
std::string upper_case(std::string_view text) {
  std::u16string units;
  std::int32_t at = 0;
  const auto size = static_cast<std::int32_t>(text.size());
  while (at < size) {
    UChar32 c = 0;
    U8_NEXT(reinterpret_cast<const std::uint8_t*>(text.data()), at, size, c);
    if (c < 0) c = 0xFFFD;
    if (c > 0xFFFF) {
      units.push_back(static_cast<char16_t>(U16_LEAD(c)));
      units.push_back(static_cast<char16_t>(U16_TRAIL(c)));
    } else {
      units.push_back(static_cast<char16_t>(c));
    }
  }
  UErrorCode status = U_ZERO_ERROR;
  const auto length = static_cast<std::int32_t>(units.size());
  const std::int32_t upper_length = u_strToUpper(nullptr, 0, units.data(), length, "", &status);
  std::u16string upper(static_cast<std::size_t>(upper_length), u'\0');
  status = U_ZERO_ERROR;
  u_strToUpper(upper.data(), upper_length, units.data(), length, "", &status);
  return U_FAILURE(status) ? std::string(text) : to_utf8(upper);
}

// The first character of UTF-8 text (an ill-formed lead byte alone).
std::string_view first_character(std::string_view text) {
  if (text.empty()) return text;
  std::int32_t at = 0;
  UChar32 c = 0;
  U8_NEXT(reinterpret_cast<const std::uint8_t*>(text.data()), at, static_cast<std::int32_t>(text.size()), c);
  return text.substr(0, static_cast<std::size_t>(std::max(at, 1)));
}

std::string_view section_path_of(std::string_view key) {
  const std::size_t split = key.find('\n');
  return split == std::string_view::npos ? key : key.substr(split + 1);
}

// The proleptic Gregorian date of a day number (days since 1970-01-01).
struct CivilDate {
  std::int64_t year;
  unsigned month;  // 1 to 12
  unsigned day;
};
CivilDate civil_from_days(std::int64_t z) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  return {static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2 ? 1 : 0), m, d};
}

std::int64_t day_of(std::uint64_t time32) {
  return local_day_number(static_cast<std::uint32_t>(std::min<std::uint64_t>(time32, 0xFFFFFFFFu)));
}

// Groups cut where the heading changes, bytewise, along the final order.
template <typename Heading>
void cut_groups(OrderedList& list, Heading heading) {
  for (std::size_t at = 0; at < list.order.size(); ++at) {
    std::string text = heading(list.order[at]);
    if (list.headings.empty() || list.headings.back() != text) {
      list.group_starts.push_back(at);
      list.headings.push_back(std::move(text));
    }
  }
}

// Sorts the order by a key made once per row; the key ends with the input position, so the sort keeps
// equal rows in input order.
template <typename Key>
void sort_by_key(std::vector<std::size_t>& order, Key key_of) {
  using K = decltype(key_of(std::size_t{0}));
  std::vector<std::pair<K, std::size_t>> keyed;
  keyed.reserve(order.size());
  for (const std::size_t row : order) keyed.emplace_back(key_of(row), row);
  std::ranges::sort(keyed, [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t i = 0; i < keyed.size(); ++i) order[i] = keyed[i].second;
}

std::vector<std::size_t> identity_order(std::size_t count) {
  std::vector<std::size_t> order(count);
  for (std::size_t i = 0; i < count; ++i) order[i] = i;
  return order;
}

std::string_view shown_title(std::string_view title) { return is_blank_text(title) ? kUntitled : title; }

notebook::SearchScope search_scope_of(TagScope scope) {
  switch (scope) {
    case TagScope::Section:
      return notebook::SearchScope::Section;
    case TagScope::SectionGroup:
      return notebook::SearchScope::Group;
    case TagScope::Notebook:
      return notebook::SearchScope::Notebook;
    default:
      return notebook::SearchScope::All;
  }
}

}  // namespace pane_order_detail

using namespace pane_order_detail;

std::span<const std::string_view> sort_choice_labels() { return kSortLabels; }
std::span<const std::string_view> tag_grouping_labels() { return kGroupingLabels; }

std::string key_section_name(std::string_view key) { return section_display_name(section_path_of(key), std::nullopt); }

std::string lower_case_text(std::string_view text) { return to_utf8(onestore::full_lower_case(text)); }
std::string upper_case_text(std::string_view text) { return upper_case(text); }

bool is_blank_text(std::string_view text) {
  std::int32_t at = 0;
  const auto size = static_cast<std::int32_t>(text.size());
  while (at < size) {
    UChar32 c = 0;
    U8_NEXT(reinterpret_cast<const std::uint8_t*>(text.data()), at, size, c);
    if (c < 0 || !u_isUWhiteSpace(c)) return false;
  }
  return true;
}

OrderedList order_search_results(std::span<const SearchResult> results, SortChoice sort, bool descending) {
  OrderedList list;
  list.order = identity_order(results.size());
  if (results.size() >= 2) {
    switch (sort) {
      case SortChoice::Section:
        sort_by_key(list.order, [&](std::size_t row) {
          const SearchResult& result = results[row];
          return std::tuple(lower_case_text(key_section_name(result.key)), result.key, result.position, row);
        });
        break;
      case SortChoice::Title:
        sort_by_key(list.order,
                    [&](std::size_t row) { return std::pair(lower_case_text(shown_title(results[row].title)), row); });
        break;
      case SortChoice::DateModified:
        std::ranges::stable_sort(list.order, [&](std::size_t a, std::size_t b) {
          return results[a].modified < results[b].modified;
        });
        break;
    }
    if (descending) std::ranges::reverse(list.order);
  }
  cut_groups(list, [&](std::size_t row) -> std::string {
    const SearchResult& result = results[row];
    switch (sort) {
      case SortChoice::Section:
        return key_section_name(result.key);
      case SortChoice::Title:
        return upper_case_text(first_character(shown_title(result.title)));
      case SortChoice::DateModified:
        return month_heading(day_of(result.modified));
    }
    return {};
  });
  return list;
}

std::string month_heading(std::int64_t day) {
  const CivilDate date = civil_from_days(day);
  return std::string(kMonths[date.month - 1]) + ", " + std::to_string(date.year);
}

std::vector<std::string> result_date_texts(std::span<const std::size_t> order, std::span<const SearchResult> results) {
  std::vector<std::string> texts;
  texts.reserve(order.size());
  for (const std::size_t row : order) {
    const CivilDate date = civil_from_days(day_of(results[row].modified));
    texts.push_back(std::to_string(date.month) + "/" + std::to_string(date.day) + "/" + std::to_string(date.year));
  }
  return texts;
}

TagScope date_group_of(const TaggedNote& note, std::int64_t today) {
  const std::int64_t day = day_of(note.time);
  const std::int64_t week = week_start_of(today);
  if (day >= today) return TagScope::Today;
  if (day + 1 == today) return TagScope::Yesterday;
  if (day >= week) return TagScope::ThisWeek;
  if (day >= week - 7) return TagScope::LastWeek;
  return TagScope::Older;
}

std::string tagged_note_heading(const TagHeadingContext& context, std::size_t row) {
  const TaggedNote& note = context.notes[row];
  switch (context.grouping) {
    case TagGrouping::TagName:
      return note.tag;
    case TagGrouping::Section:
      return key_section_name(note.key);
    case TagGrouping::Title:
      return std::string(shown_title(note.title));
    case TagGrouping::Date:
      return std::string(
          kDateGroups[static_cast<std::size_t>(date_group_of(note, context.today)) - static_cast<std::size_t>(TagScope::Today)]);
    case TagGrouping::NoteText:
      return "Note text";
  }
  return {};
}

OrderedList order_tagged_notes(std::span<const TaggedNote> notes, TagGrouping grouping, std::int64_t today) {
  const TagHeadingContext context{notes, grouping, today};
  OrderedList list;
  list.order = identity_order(notes.size());
  if (notes.size() >= 2) {
    if (grouping == TagGrouping::Date) {
      std::vector<TagScope> groups;
      groups.reserve(notes.size());
      for (const TaggedNote& note : notes) groups.push_back(date_group_of(note, today));
      std::ranges::stable_sort(list.order, [&](std::size_t a, std::size_t b) { return groups[a] < groups[b]; });
    } else if (grouping == TagGrouping::NoteText) {
      sort_by_key(list.order, [&](std::size_t row) { return std::pair(lower_case_text(notes[row].text), row); });
    } else {
      sort_by_key(list.order,
                  [&](std::size_t row) { return std::pair(lower_case_text(tagged_note_heading(context, row)), row); });
    }
  }
  cut_groups(list, [&](std::size_t row) { return tagged_note_heading(context, row); });
  return list;
}

std::vector<onestore::ExGuid> current_page_group(std::span<const onestore::PageListEntry> pages,
                                                 const onestore::ExGuid& current) {
  const auto at = std::ranges::find(pages, current, &onestore::PageListEntry::page);
  if (at == pages.end()) return {};
  const std::uint32_t top = std::ranges::min(pages, {}, &onestore::PageListEntry::level).level;
  auto start = at;
  while (start->level != top) {
    if (start == pages.begin()) return {};
    --start;
  }
  std::vector<onestore::ExGuid> group{start->page};
  for (auto next = start + 1; next != pages.end() && next->level != top; ++next) group.push_back(next->page);
  return group;
}

std::vector<TaggedNote> collect_tagged_notes(std::span<const notebook::SearchEntry> entries,
                                             const TagScopeContext& context) {
  std::vector<TaggedNote> notes;
  for (const notebook::SearchEntry& entry : entries) {
    const bool passes =
        context.scope == TagScope::PageGroup
            ? context.section_key && entry.key == *context.section_key &&
                  std::ranges::find(context.page_group, entry.page) != context.page_group.end()
            : notebook::search_scope_contains(context.place, search_scope_of(context.scope), entry.key);
    if (passes) notes.insert(notes.end(), entry.tags.begin(), entry.tags.end());
  }
  return notes;
}

bool keep_tagged_note(const TaggedNote& note, TagScope scope, std::int64_t today, bool unchecked_only) {
  if (unchecked_only && note.completed == 1) return false;
  return passes_date_filter(day_of(note.time), today, static_cast<std::uint8_t>(scope));
}

void filter_tagged_notes(std::vector<TaggedNote>& notes, TagScope scope, std::int64_t today, bool unchecked_only) {
  std::erase_if(notes, [&](const TaggedNote& note) { return !keep_tagged_note(note, scope, today, unchecked_only); });
}

}  // namespace quillmere
