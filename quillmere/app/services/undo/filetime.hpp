// The wall clock as a FILETIME: 100-nanosecond steps since 1601-01-01 00:00 UTC, the stamp of every edit
// the application queues and the "now" of the sync texts. A clock set before 1970 stamps 1970-01-01
// itself, so that no stamp wraps around or goes before what the section files take.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <utility>

namespace quillmere {

// 1970-01-01 00:00 UTC as a FILETIME.
inline constexpr std::uint64_t kUnixEpochFiletime = 116'444'736'000'000'000ull;

// `at` as a FILETIME: seconds × 10,000,000 + nanoseconds ÷ 100 + kUnixEpochFiletime; kUnixEpochFiletime
// for a time before 1970.
std::uint64_t filetime_at(std::chrono::system_clock::time_point at);
// The system clock now, as filetime_at gives it; the calling thread's edit-time override when it has one.
std::uint64_t filetime_now();

// The FILETIME in local time, to the second; none when the C library cannot convert it.
std::optional<std::tm> filetime_local_time(std::uint64_t filetime);
// The local time in the strftime pattern.
std::string local_time_text(const std::tm& time, const char* pattern);
// The time of day: twelve hours with AM and PM where the locale has them ("2:07 PM"), else 24 hours.
std::string time_of_day_text(const std::tm& time);
// The date text ("Thursday, March 5, 2026") and time text a page title shows for the FILETIME, in local
// time; both empty when it cannot be converted.
std::pair<std::string, std::string> filetime_date_texts(std::uint64_t filetime);

}  // namespace quillmere
