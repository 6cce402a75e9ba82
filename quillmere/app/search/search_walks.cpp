#include "quillmere/app/search/search_walks.hpp"

#include <algorithm>
#include <ctime>
#include <utility>

#include "canvas/canvas.hpp"
#include "quillmere/app/search/search_index.hpp"
#include "quillmere/library/opening.hpp"

namespace quillmere {

namespace search_walks_detail {

constexpr std::int64_t kTime32Epoch = 315'532'800;  // 1980-01-01 in seconds since 1970
constexpr std::int64_t kDaySeconds = 86'400;

// Rounded down, also for moments before 1970 in a zone east of UTC.
std::int64_t floor_div(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0 && (a < 0) != (b < 0)) ? 1 : 0); }

std::int64_t local_day_of_unix(std::int64_t since_1970) {
  const std::time_t moment = static_cast<std::time_t>(since_1970);
  std::tm local{};
  const long offset = ::localtime_r(&moment, &local) != nullptr ? local.tm_gmtoff : 0;
  return floor_div(since_1970 + offset, kDaySeconds);
}

Walk<SearchHit, notebook::NotebookError> search_pages_at(
    std::vector<onestore::ExGuid> pages, std::shared_ptr<const notebook::Section> section, PageQuery query,
    std::function<std::uint32_t(const onestore::ExGuid&)> time_of, std::optional<notebook::NotebookError>& failure) {
  return walk_each(
      std::move(pages),
      [section = std::move(section), query = std::move(query), time_of = std::move(time_of)](
          const onestore::ExGuid& id) -> std::expected<std::optional<SearchHit>, notebook::NotebookError> {
        auto page = notebook::load_page(*section, id);
        if (!page) return std::unexpected(std::move(page.error()));
        return search_page(id, *page, query, time_of(id));
      },
      failure);
}

bool in_band(const ResultPane& pane, const PaneRow& row) {
  return pane.height > 0 && row.offset + pane.scroll > 0 && row.index < pane.rows;
}

// The apart row first, then the others: the order both pane walks take.
std::vector<PaneRow> pane_rows(std::optional<PaneRow> apart, std::vector<PaneRow> rows) {
  if (apart) rows.insert(rows.begin(), *apart);
  return rows;
}

}  // namespace search_walks_detail

using namespace search_walks_detail;

const notebook::SearchTextServices& search_text_services() {
  static const notebook::SearchTextServices services{
      [](std::span<const std::string> terms, std::string_view text) {
        std::vector<notebook::ByteRange> ranges;
        for (const canvas::MatchRange& range : canvas::find_text_matches(terms, text))
          ranges.push_back({range.start, range.end});
        return ranges;
      },
      [](const notebook::SearchEntry& entry, std::span<const std::string> terms) {
        canvas::PageIndexEntry page;
        page.text = entry.body;
        page.folded_text = entry.folded_body;
        canvas::SearchSnippet snippet = canvas::search_snippet(page, terms);
        notebook::SearchSnippet out{std::move(snippet.text), {}};
        for (const canvas::MatchRange& range : snippet.highlights) out.ranges.push_back({range.start, range.end});
        return out;
      },
  };
  return services;
}

std::int64_t week_start_of(std::int64_t today) {
  // Day 0, 1970-01-01, was a Thursday: four days after a Sunday.
  return today - (((today + 4) % 7) + 7) % 7;
}

bool passes_date_filter(std::int64_t day, std::int64_t today, std::uint8_t filter) {
  const std::int64_t week = week_start_of(today);
  switch (filter) {
    case kTodayFilter:
      return day >= today;
    case kYesterdayFilter:
      return day == today - 1;
    case kThisWeekFilter:
      return day >= week;
    case kLastWeekFilter:
      return day >= week - 7 && day < week;
    case kOlderFilter:
      return day < week - 7;
    default:
      return true;
  }
}

std::int64_t local_day_number(std::uint32_t time32) {
  return local_day_of_unix(static_cast<std::int64_t>(time32) + kTime32Epoch);
}

// A clock set before 1980 reads as 1980-01-01, the first moment a stored time can name.
std::int64_t local_day_today() {
  return local_day_of_unix(std::max(static_cast<std::int64_t>(std::time(nullptr)), kTime32Epoch));
}

void add_hit_pages(std::span<const SearchHit> hits, std::set<onestore::ExGuid>& pages) {
  for (const SearchHit& hit : hits) pages.insert(hit.row.page);
}

std::optional<SearchHit> search_page(const onestore::ExGuid& id, const onestore::Page& page, const PageQuery& query,
                                     std::uint32_t edited) {
  if (query.terms.empty()) return std::nullopt;
  const notebook::SearchEntry entry = search_entry_of(query.key, id, page, edited);
  // The index's own test and row, over this one page: a page is a hit here exactly when it would be one
  // in the index.
  std::vector<SearchResult> rows = notebook::collect_search_results(std::span(&entry, 1), query.terms, {},
                                                                    notebook::SearchScope::All, search_text_services());
  if (rows.empty()) return std::nullopt;
  return SearchHit{std::move(rows.front()), edited};
}

Walk<SearchHit, notebook::NotebookError> search_section_pages(std::vector<onestore::ExGuid> pages,
                                                              std::shared_ptr<const notebook::Section> section,
                                                              PageQuery query,
                                                              std::optional<notebook::NotebookError>& failure) {
  return search_pages_at(
      std::move(pages), std::move(section), std::move(query), [](const onestore::ExGuid&) { return time32_now(); },
      failure);
}

Walk<SearchHit, notebook::NotebookError> search_listed_pages(std::vector<onestore::ExGuid> pages,
                                                             std::shared_ptr<const notebook::Section> section,
                                                             PageQuery query, std::vector<ListedPageTime> listed,
                                                             std::optional<notebook::NotebookError>& failure) {
  return search_pages_at(
      std::move(pages), std::move(section), std::move(query),
      [listed = std::move(listed)](const onestore::ExGuid& id) {
        const auto entry = std::ranges::find(listed, id, &ListedPageTime::page);
        return entry != listed.end() && entry->time ? *entry->time : time32_now();
      },
      failure);
}

std::vector<SearchResult> result_rows(std::span<const SearchHit> hits) {
  std::vector<SearchResult> rows;
  rows.reserve(hits.size());
  for (const SearchHit& hit : hits) rows.push_back(hit.row);
  return rows;
}

Walk<float> find_row_index(ResultPane pane, std::optional<PaneRow> apart, std::vector<PaneRow> rows) {
  return walk_each(pane_rows(apart, std::move(rows)), [pane = std::move(pane)](const PaneRow& row) -> std::optional<float> {
    if (!in_band(pane, row)) return std::nullopt;
    // Headers at or before the row push it down by their height each.
    const auto headers = static_cast<float>(std::ranges::upper_bound(pane.headers, row.index) - pane.headers.begin());
    return static_cast<float>(row.index) * pane.row_height + kResultHeaderHeight * headers - row.offset;
  });
}

Walk<std::size_t> visible_rows(ResultPane pane, std::optional<PaneRow> apart, std::vector<PaneRow> rows) {
  return walk_each(pane_rows(apart, std::move(rows)), [pane = std::move(pane)](const PaneRow& row) {
    return in_band(pane, row) ? std::optional<std::size_t>(row.index) : std::nullopt;
  });
}

}  // namespace quillmere
