// Local date and time texts of stored FILETIME values (100-nanosecond units since 1601-01-01 UTC), in
// the C library's time locale, which start-up sets from the environment: the page header's date and
// time, and the short date of lists.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <utility>

namespace quillmere {

// Seconds between 1601-01-01 and 1970-01-01, and FILETIME units in a second.
inline constexpr std::int64_t kFiletimeEpochSeconds = 11'644'473'600;
inline constexpr std::uint64_t kFiletimeUnitsPerSecond = 10'000'000;

// strftime of the pattern, read as UTF-8 (invalid bytes as U+FFFD); empty when the result would not fit
// in 256 bytes.
[[nodiscard]] std::string format_time(const std::tm& time, const char* pattern);
// The time of day: "%-I:%M %p" where the locale has an AM string ("2:05 PM"), else "%H:%M" ("14:05").
[[nodiscard]] std::string format_time_of_day(const std::tm& time);
// The FILETIME as local broken-down time; none when the C library cannot convert it.
[[nodiscard]] std::optional<std::tm> filetime_local_tm(std::uint64_t filetime);
// The date text ("Thursday, March 5, 2026") and the time text; both empty when it cannot be converted.
[[nodiscard]] std::pair<std::string, std::string> format_filetime(std::uint64_t filetime);
// The locale's short date ("%x").
[[nodiscard]] std::string format_local_date(std::uint64_t filetime);

}  // namespace quillmere
