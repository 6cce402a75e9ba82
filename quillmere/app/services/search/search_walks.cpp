#include "quillmere/app/services/search/search_walks.hpp"

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

#include "canvas/canvas.hpp"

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

}  // namespace quillmere
